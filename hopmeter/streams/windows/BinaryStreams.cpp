#include "streams/BinaryStreams.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace platform {

void useBinaryStandardStreams()
{
    // The C runtime opens the standard streams in text mode, which turns "\n" into "\r\n".
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

} // namespace platform
