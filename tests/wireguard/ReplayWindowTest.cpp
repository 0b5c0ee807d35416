// The transport counters a keypair accepts: each once, in any order inside the window, none
// from behind it.
#include "wireguard/ReplayWindow.h"
#include "PlainTest.h"

using wireguard::ReplayWindow;

PLAIN_TEST(eachCounterIsAcceptedOnce)
{
    ReplayWindow window;
    CHECK(window.accept(0));
    CHECK(!window.accept(0));
    CHECK(window.accept(1));
    CHECK(window.accept(5));
    CHECK(!window.accept(5));
    CHECK(!window.accept(1));
}

PLAIN_TEST(lateCountersInsideTheWindowAreAcceptedOnce)
{
    ReplayWindow window;
    CHECK(window.accept(100));
    CHECK_WHY(window.accept(37), "63 behind the newest is still inside");
    CHECK(!window.accept(37));
    CHECK_WHY(!window.accept(36), "64 behind the newest is outside");
    CHECK(window.accept(99));
    CHECK(!window.accept(99));
}

PLAIN_TEST(aJumpForwardForgetsWhatFellBehind)
{
    ReplayWindow window;
    CHECK(window.accept(10));
    CHECK(window.accept(11));
    CHECK(window.accept(11 + 64));
    CHECK(!window.accept(11));
    CHECK(window.accept(12));
    // A jump of the whole window and more clears every mark.
    CHECK(window.accept(1000));
    CHECK(window.accept(999));
    CHECK(!window.accept(1000));
    CHECK(!window.accept(75));
}

PLAIN_TEST(theLargestCounterStillWorks)
{
    ReplayWindow window;
    const std::uint64_t last = ~std::uint64_t(0);
    CHECK(window.accept(last - 1));
    CHECK(window.accept(last));
    CHECK(!window.accept(last));
    CHECK(!window.accept(last - 1));
    CHECK(window.accept(last - 2));
}

PLAIN_TEST_MAIN
