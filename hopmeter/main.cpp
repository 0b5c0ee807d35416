// tovrin-hopmeter: reads one node description as JSON on standard input, measures the
// WireGuard handshake time to the node three times and prints the median as one JSON line.
// It writes nothing else, on any stream.
#include "Probe.h"
#include "streams/BinaryStreams.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string readInput()
{
    std::string text(ProbeInput::inputLimit, '\0');
    std::size_t length = 0;
    while (length < text.size()) {
        const std::size_t got = std::fread(text.data() + length, 1, text.size() - length, stdin);
        if (got == 0)
            break;
        length += got;
    }
    text.resize(length);
    return text;
}

} // namespace

int main()
{
    platform::useBinaryStandardStreams();
    const auto result = Probe::standard().run(readInput());
    if (!result) {
        // A name look-up may still be running on its own thread: end without waiting for it.
        std::fflush(stdout);
        std::_Exit(1);
    }
    const std::string line = Probe::format(*result);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    return 0;
}
