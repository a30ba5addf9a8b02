#pragma once
// Where the tests find the checkout, its fixtures and the built programs.
// The paths are compiled into one source file only, so every other test
// object is the same in every checkout and the compiler cache serves a
// fresh clone the objects another clone built.
#include <string>

namespace KestraneTest {

const std::string& sourceDir();    // the checkout, no trailing slash
const std::string& fixturesDir();  // tests/fixtures, no trailing slash
const std::string& buildDir();     // the build folder, no trailing slash
const std::string& programPath();  // the game program
const std::string& datagenPath();  // the data generator; empty where the build has none
const std::string& displayRefreshPath();  // the library the drawn program runs preload

}  // namespace KestraneTest
