// The head of a request that reaches the loopback callback of the browser sign-in.
#include "FuzzCheck.h"
#include "account/CallbackRequest.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const quint16 port = quint16(data[0] << 8 | data[1]);
    const QByteArray head(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const CallbackRequest request = CallbackRequest::parse(head, port);
    FUZZ_CHECK(!request.method.contains(' ') && !request.method.contains('\n'));
    if (request.hostMatches)
        FUZZ_CHECK(head.toLower().contains("host: 127.0.0.1:" + QByteArray::number(port)));
    return 0;
}
