#include <gtest/gtest.h>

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

TEST(StartupCallbacks, ShutdownListRunsOnce) {
    runShutdownCallbacks();
    g_trace.clear();
    addShutdownCallback(shutdownA);
    addShutdownCallback(shutdownB);
    runShutdownCallbacks();
    runShutdownCallbacks();
    EXPECT_EQ(g_trace, "ab");
}
