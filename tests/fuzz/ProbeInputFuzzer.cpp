// The probe's standard input, through the probe's whole flow with the look-up and the
// handshake stood in for: every configuration the probe builds must be one a device takes.
#include "EndpointResolver.h"
#include "FuzzCheck.h"
#include "Probe.h"
#include "wireguard/Device.h"

#include <cstddef>
#include <cstdint>

namespace {

// IP literals only, as the resolver gives them without a look-up; names find nothing.
std::optional<std::vector<std::string>> literalOnly(const std::string &host,
                                                    const std::string &port)
{
    std::error_code error;
    const auto address = asio::ip::make_address(host, error);
    if (error)
        return std::nullopt;
    return EndpointResolver::endpointTexts({address}, port);
}

std::int64_t configure(const std::string &configuration, const wireguard::Key &)
{
    wireguard::Device device(std::make_unique<wireguard::MemoryTun>(),
                             std::make_unique<wireguard::UdpBind>());
    const auto refused = device.ipcSet(configuration);
    if (refused)
        std::fprintf(stderr, "refused: %s\n", refused->message.c_str());
    FUZZ_CHECK(!refused);
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Probe probe(literalOnly, configure, [](std::chrono::milliseconds) {});
    const auto result = probe.run(std::string_view(reinterpret_cast<const char *>(data), size));
    if (result) {
        FUZZ_CHECK(result->replies == Probe::attempts && result->ms == 1);
        FUZZ_CHECK(Probe::format(*result) == "{\"ms\":1,\"replies\":3}\n");
    }
    return 0;
}
