// WireGuard profile text as the service or a chosen file hands it over.
#include "FuzzCheck.h"
#include "policy/TunnelPolicy.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The machine's interfaces stay out of it: no public IPv6 here.
    TunnelPolicy::setIPv6AddressSource([] { return std::vector<platform::IPv6Address>(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    TunnelPolicy::Profile profile;
    const QString failure = TunnelPolicy::parseProfile(text, profile);
    if (failure.isEmpty()) {
        FUZZ_CHECK(QByteArray::fromBase64(profile.privateKey).size() == 32);
        FUZZ_CHECK(QByteArray::fromBase64(profile.publicKey).size() == 32);
        FUZZ_CHECK(profile.allowedIps == "0.0.0.0/0" || profile.allowedIps == "0.0.0.0/0,::/0");
        FUZZ_CHECK(!profile.endpoint.isEmpty());
    } else {
        FUZZ_CHECK(profile == TunnelPolicy::Profile());
    }
    return 0;
}
