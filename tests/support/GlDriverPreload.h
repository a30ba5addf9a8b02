#pragma once
// For end-to-end runs of the program under AddressSanitizer: the X client
// unloads the GL driver when the window closes, before the leak check at
// exit. The driver's own global lists then look leaked, and their
// allocation stacks end in the unloaded driver ("<unknown module>"), which
// no suppression by library can name. Preloading the driver keeps it
// mapped, so its globals stay roots and its frames keep their library's
// name. Call in the child, just before exec; leaks of our own code are
// reported as before.
//
// The driver preloaded is the one the display tests' own process loaded for
// the same display (support/GlDriverResident.cpp notes it), else Mesa's
// software driver at Debian's path.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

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

inline void keepGlDriverLoaded() {
#if defined(KESTRANE_TEST_ASAN) && (defined(__x86_64__) || defined(__i386__))
#if defined(__x86_64__)
    const char* const debianDriver = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";
#else
    const char* const debianDriver = "/usr/lib/i386-linux-gnu/dri/swrast_dri.so";
#endif
    const char* driver = loadedGlDriver().empty() ? debianDriver : loadedGlDriver().c_str();
    if (access(driver, R_OK) != 0) return;
    setenv("LD_PRELOAD", driver, 1);
    // The sanitizer's runtime then no longer comes first in the load order,
    // which it would refuse; it is linked into the program all the same.
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string merged = options && *options ? std::string(options) + ":" : std::string();
    setenv("ASAN_OPTIONS", (merged + "verify_asan_link_order=0").c_str(), 1);
#endif
}

} // namespace KestraneTest
