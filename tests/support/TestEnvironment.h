#pragma once

#include <QString>

namespace TestEnvironment {

// Gives the test program the client's organisation and application names and user folders
// of its own (XDG config, data, cache, state and runtime folders under one temporary folder
// that lives as long as the program), so that no test touches the real user's settings and
// test programs running side by side never share a settings store. Call it first thing in
// initTestCase(). Every call starts from an empty store.
void isolateSettings();

// The temporary folder that holds the test program's user folders.
QString userFolder();

// Removes every key of the isolated settings store.
void clearSettings();

} // namespace TestEnvironment
