/*
 * Routes the process's heap allocations through one atomic counter on their way to malloc, and
 * reads the calling thread's processor clock. Both readings are running totals, so a caller takes
 * one before and one after the work and subtracts. The engine start follows a fixed order: symbols
 * and the load state come first, then the init callbacks, then the component manager, and the
 * pools last.
 */
#include "BenchSupport.h"
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <new>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/StartupCallbacks.h"
#include "componentsystem/UpdatePhase.h"
#include "core/SceneState.h"
#include "core/Symbol.h"

// Every allocation of the process, counted so a frame's or a load's can be
// read. The compiler can't see that these replace the library's pair and
// warns about every inlined delete of this file.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Threads may allocate at the same time, so the count is atomic. Its constant initial value is in
// place before dynamic initialisation runs, so allocations made by other sources' static
// constructors are counted too.
std::atomic<unsigned long long> allocations{0};
}
void* operator new(std::size_t size) {
    ++allocations;
    // malloc(0) may return null, which would be taken for a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, which does the counting; an increment here would count each
// array twice.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t align) {
    ++allocations;
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc wants a multiple of the alignment, so the size is rounded up: 100 bytes at 64
    // become (100 + 63) / 64 * 64 = 128.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
// free takes blocks from malloc and aligned_alloc alike, so the sized and aligned forms below can
// ignore their extra arguments.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace KestraneBench {

TUL_REGISTER_COMPONENT(BenchClock, TUL::UpdatePhase::FixedLogic)
void BenchClock::registerProperties() {}

unsigned long long allocationCount() { return allocations.load(); }

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void startEngineCore() {
    TUL::registerPredefinedSymbols();
    TUL::SceneState::setLoadState(TUL::SceneState::Loading);
    TUL::runInitCallbacks();
    TUL::ComponentManager::init();
    TUL::ComponentManager::initPools();
}

} // namespace KestraneBench
