/*
 * Turns the path macros of the build into strings, each built on the first call of its function
 * and returned by reference from then on.
 */
#include "support/TestPaths.h"

namespace KestraneTest {

const std::string& sourceDir() {
    static const std::string path = KESTRANE_SOURCE_DIR;
    return path;
}

const std::string& fixturesDir() {
    static const std::string path = KESTRANE_FIXTURES_DIR;
    return path;
}

const std::string& buildDir() {
    static const std::string path = KESTRANE_BUILD_DIR;
    return path;
}

const std::string& programPath() {
    static const std::string path = KESTRANE_PROGRAM;
    return path;
}

const std::string& datagenPath() {
#ifdef KESTRANE_DATAGEN
    static const std::string path = KESTRANE_DATAGEN;
#else
    // Without the macro the path is empty, so a caller can test for empty().
    static const std::string path;
#endif
    return path;
}

const std::string& displayRefreshPath() {
    static const std::string path = KESTRANE_DISPLAY_REFRESH;
    return path;
}

}  // namespace KestraneTest
