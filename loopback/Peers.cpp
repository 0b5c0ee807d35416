/*
 * Checks tokens by a hex round trip, as fromHex() skips invalid characters.
 */
#include "loopback/Peers.h"

namespace loopback {

bool isToken(const QByteArray &text)
{
    return text.size() == 64 && QByteArray::fromHex(text).toHex() == text;
}

} // namespace loopback
