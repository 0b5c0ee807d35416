#pragma once

namespace platform {

// Makes standard input and output pass bytes unchanged, so the probe counts the input bytes it
// reads exactly and its result line ends in a bare "\n" on every system.
void useBinaryStandardStreams();

} // namespace platform
