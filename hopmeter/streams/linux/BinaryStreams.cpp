#include "streams/BinaryStreams.h"

namespace platform {

void useBinaryStandardStreams()
{
    // Standard streams carry bytes unchanged here already.
}

} // namespace platform
