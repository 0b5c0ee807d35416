// A status line on the tunnel engine's standard output.
#include "FuzzCheck.h"
#include "provider/EngineStatus.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray line(reinterpret_cast<const char *>(data), qsizetype(size));
    const EngineStatus status = EngineStatus::parse(line);
    // Only a JSON object says anything.
    if (!line.contains('{'))
        FUZZ_CHECK(!status.error && !status.connected && status.rtt == -1 &&
                   status.lossPercent == -1.0);
    // An error text is shown: never longer than the cut and its ellipsis.
    if (status.error)
        FUZZ_CHECK(status.error->size() <= EngineStatus::messageLimit + 1);
    return 0;
}
