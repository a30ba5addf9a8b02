#pragma once
// Runs `work` with the standard output and error captured and dropped: for
// set-up and tear-down whose log lines (level loads, pool sizes) would
// bury a test's own report.
#include <gtest/gtest.h>

#include <utility>

namespace KestraneTest {

template <class Work> void quietly(Work&& work) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::forward<Work>(work)();
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
}

} // namespace KestraneTest
