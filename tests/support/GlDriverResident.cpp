// Keeps the GL driver loaded for the whole life of a display-test process
// under the leak checker (linked into the display-test binary only).
//
// The X client unloads the driver (Mesa's software rasteriser under Xvfb,
// and the libraries it pulled in) whenever the last display connection that
// used it closes: in these tests, each time a test window closes, long
// before the leak check at exit. The driver's globals then stop being roots,
// so the blocks they held look leaked, and the blocks' allocation stacks end
// in unmapped code ("<unknown module>"): the fast unwinder stops at the
// driver's first frame, which has no frame pointer, and no suppression by
// library can name what is left. Whether that shows depends on the driver's
// version and the machine.
//
// So before the first test the driver is loaded once, through the same GLX
// path the engine's window takes, and every shared object then loaded is
// marked never to be unloaded. The driver's blocks stay reachable from its
// globals and its frames keep their library's name; our own code's leaks
// are found and reported as before. (Taking the full stack for every
// allocation instead would also name the GL libraries, but slows the drawn
// tests, whose shader compiles allocate heavily, by more than ten times.)
#include <gtest/gtest.h>

#if defined(KESTRANE_TEST_ASAN)
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include "support/GlDriverPreload.h"

namespace {

int keepResident(dl_phdr_info* info, std::size_t, void*) {
    const char* path = info->dlpi_name;
    if (!path || !*path)
        return 0;
    // Marks the loaded object; the reference dlopen adds is given back.
    if (void* handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
        dlclose(handle);
    KestraneTest::noteLoadedGlDriver(path);
    return 0;
}

class GlDriverResident : public ::testing::Environment {
public:
    void SetUp() override {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name)
            return;
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        // Any query of the screen's frame-buffer configurations makes the
        // GLX vendor load the screen's driver.
        int count = 0;
        if (GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count))
            XFree(configs);
        dl_iterate_phdr(keepResident, nullptr);
        XCloseDisplay(display);
    }
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new GlDriverResident);

} // namespace
#endif
