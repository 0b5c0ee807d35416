#pragma once

#include <QString>

namespace TestEnvironment {

// Gives the test program the client's organisation and application names and a settings
// store of its own, so that no test ever touches the real user's settings. Call it first
// thing in initTestCase(). Every call starts from an empty store.
void isolateSettings();

// Removes every key of the isolated settings store.
void clearSettings();

} // namespace TestEnvironment
