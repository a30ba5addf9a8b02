#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "componentsystem/StartupCallbacks.h"

using namespace TUL;

namespace {

std::string g_trace;

void third() { g_trace += "3"; }
void second() { g_trace += "2"; }
void first() {
    g_trace += "1";
    // Added while the list runs: runs in the same pass, after the others.
    addInitCallback(third);
}
void shutdownA() { g_trace += "a"; }
void shutdownB() { g_trace += "b"; }

} // namespace

TEST(StartupCallbacks, InitListRunsOnceInOrderIncludingLateAdditions) {
    // Whatever the linked files queued before main runs first; ours follow.
    runInitCallbacks();
    g_trace.clear();
    addInitCallback(first);
    addInitCallback(nullptr);
    addInitCallback(second);
    EXPECT_EQ(pendingInitCallbacks(), 2u);
    runInitCallbacks();
    EXPECT_EQ(g_trace, "123");
    EXPECT_EQ(pendingInitCallbacks(), 0u);
    runInitCallbacks();
    EXPECT_EQ(g_trace, "123");
}

// The shutdown list holds the engine's own shutdown work (it deletes the
// enumerations, among others), which the other tests of this program rely
// on: it runs in a forked child.
TEST(StartupCallbacks, ShutdownListRunsOnce) {
    EXPECT_EXIT(
        {
            runShutdownCallbacks();
            g_trace.clear();
            addShutdownCallback(shutdownA);
            addShutdownCallback(shutdownB);
            runShutdownCallbacks();
            runShutdownCallbacks();
            std::exit(g_trace == "ab" && pendingShutdownCallbacks() == 0u ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
