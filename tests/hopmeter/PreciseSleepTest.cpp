// The pause between two attempts, on the system the test runs on (Windows under Wine too): it
// lasts at least what was asked (a timer given its time wrongly ends at once).
#include "pause/PreciseSleep.h"
#include "../wireguard/PlainTest.h"

#include <chrono>
#include <string>

PLAIN_TEST(thePauseLastsWhatWasAsked)
{
    using namespace std::chrono;
    for (const milliseconds asked : {milliseconds(1), milliseconds(30), milliseconds(150)}) {
        const auto start = steady_clock::now();
        platform::sleepPrecisely(asked);
        const auto took = steady_clock::now() - start;
        CHECK_WHY(took >= asked, std::to_string(asked.count()) + " ms");
    }
}

PLAIN_TEST_MAIN
