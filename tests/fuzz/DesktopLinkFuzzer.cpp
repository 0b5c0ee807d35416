// A link given on the command line, and a line read from the activation channel.
#include "FuzzCheck.h"
#include "app/DesktopLink.h"
#include "loopback/Peers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const QByteArray message = DesktopLink::activationMessage(
        {QStringLiteral("tovrin-desktop"), QString::fromUtf8(bytes)});
    FUZZ_CHECK(message == "show" || loopback::isToken(message));

    if (const auto activation = DesktopLink::activationOf(bytes))
        FUZZ_CHECK(activation->isEmpty() || loopback::isToken(activation->toLatin1()));
    // What a starting copy hands over is read back as the same activation.
    const auto handed = DesktopLink::activationOf(message + '\n');
    FUZZ_CHECK(handed && *handed == (message == "show" ? QString() : QString::fromLatin1(message)));
    return 0;
}
