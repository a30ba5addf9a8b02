// A vertical refresh for the drawn program runs, preloaded into the program
// the end-to-end tests start (support/GlDriverPreload.h).
//
// The program asks for vsync, but the virtual X server has no refresh to
// wait for, so the software GL driver draws frame after frame as fast as
// the processors let it: on two processors of a quiet machine about 40 a
// second, each advancing the game by its own short time. The tests wait on
// the game's progress, which then costs twice the frames it needs. Here a
// buffer swap waits until 48 ms have passed since the last one: just under
// the 0.05 s a frame may advance the game, so game time still runs as fast
// as real time, and no frame is slowed that the machine draws slower
// anyway. Built without the sanitizers: it runs inside the instrumented
// program but checks nothing of its own.
#include <dlfcn.h>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using SwapBuffers = void (*)(void* display, unsigned long drawable);
using Clock = std::chrono::steady_clock;

constexpr auto refresh = std::chrono::milliseconds(48);
// The clock's epoch before the first swap, which then waits for nothing.
Clock::time_point lastSwap;

SwapBuffers nextSwapBuffers() {
    static const SwapBuffers next = [] {
        const auto found = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
        if (!found) std::fprintf(stderr, "display refresh: no glXSwapBuffers after this library\n");
        return found;
    }();
    return next;
}

} // namespace

extern "C" void glXSwapBuffers(void* display, unsigned long drawable) {
    const SwapBuffers next = nextSwapBuffers();
    if (!next) return;
    std::this_thread::sleep_until(lastSwap + refresh);
    lastSwap = Clock::now();
    next(display, drawable);
}
