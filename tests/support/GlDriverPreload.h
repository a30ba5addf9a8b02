#pragma once
// What the program that the end-to-end tests start preloads.
//
// Under AddressSanitizer, the GL driver: the X client
// unloads the GL driver when the window closes, before the leak check at
// exit. The driver's own global lists then look leaked, and their
// allocation stacks end in the unloaded driver ("<unknown module>"), which
// no suppression by library can name. Preloading the driver keeps it
// mapped, so its globals stay roots and its frames keep their library's
// name. Leaks of our own code are reported as before.
//
// The driver preloaded is the one the display tests' own process loaded for
// the same display (support/GlDriverResident.cpp notes it), else Mesa's
// software driver at Debian's path.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include "support/TestPaths.h"

namespace KestraneTest {

// The path of the GL driver this process loaded, if any.
inline std::string& loadedGlDriver() {
    static std::string path;
    return path;
}

// Notes a loaded shared object's path when it is a DRI driver.
inline void noteLoadedGlDriver(const char* path) {
    const std::size_t length = std::strlen(path);
    const char* suffix = "_dri.so";
    const std::size_t suffixLength = std::strlen(suffix);
    if (std::strstr(path, "/dri/") && length > suffixLength && std::strcmp(path + length - suffixLength, suffix) == 0)
        loadedGlDriver() = path;
}

// What the program is started with: the libraries it preloads and the
// sanitizer's options that allow them. Made before the fork; the child
// only sets them.
struct ProgramPreload {
    std::string libraries;    // LD_PRELOAD; empty for none
    std::string asanOptions;  // ASAN_OPTIONS; empty to keep the inherited ones

    void apply() const {
        if (!libraries.empty()) setenv("LD_PRELOAD", libraries.c_str(), 1);
        if (!asanOptions.empty()) setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
    }
};

// The 64-bit program preloads the GL driver (above); a program that runs
// directly (not under the emulator, whose own host process would refuse a
// 32-bit library) also preloads the display's refresh
// (support/DisplayRefresh.cpp).
inline ProgramPreload programPreload(bool emulated) {
    ProgramPreload preload;
    auto add = [&preload](const std::string& library) {
        preload.libraries += (preload.libraries.empty() ? "" : ":") + library;
    };
#if defined(KESTRANE_TEST_ASAN) && (defined(__x86_64__) || defined(__i386__))
#if defined(__x86_64__)
    const char* const debianDriver = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";
#else
    const char* const debianDriver = "/usr/lib/i386-linux-gnu/dri/swrast_dri.so";
#endif
    const std::string driver = loadedGlDriver().empty() ? debianDriver : loadedGlDriver();
    if (access(driver.c_str(), R_OK) == 0) add(driver);
#endif
    if (!emulated && access(displayRefreshPath().c_str(), R_OK) == 0) add(displayRefreshPath());
#if defined(KESTRANE_TEST_ASAN)
    // The sanitizer's runtime then no longer comes first in the load order,
    // which it would refuse; it is linked into the program all the same.
    if (!preload.libraries.empty()) {
        const char* options = std::getenv("ASAN_OPTIONS");
        preload.asanOptions = (options && *options ? std::string(options) + ":" : std::string()) +
                              "verify_asan_link_order=0";
    }
#endif
    return preload;
}

} // namespace KestraneTest
