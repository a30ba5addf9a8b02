#pragma once
// What the tests of values from data share: the lines a step writes to
// standard error (where a component's report of a value it can't use goes),
// and whether exactly one of them names the component, the property and
// the node.
#include <gtest/gtest.h>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace KestraneTest {

inline std::vector<std::string> errorLinesOf(const std::function<void()>& step) {
    testing::internal::CaptureStderr();
    step();
    std::istringstream text(testing::internal::GetCapturedStderr());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The report "<type> on node '<node>': <property> ..." among the lines,
// once; an empty `type` asks for no report at all.
inline testing::AssertionResult reportedOnce(const std::vector<std::string>& lines, const std::string& type,
                                             const std::string& node, const std::string& property) {
    const std::string head = type + " on node '" + node + "': " + property + " ";
    std::size_t found = 0;
    for (const std::string& line : lines)
        if (line.find(head) != std::string::npos) ++found;
    std::string all;
    for (const std::string& line : lines) all += "\n  " + line;
    if (type.empty())
        return lines.empty() ? testing::AssertionSuccess() : testing::AssertionFailure() << "lines:" << all;
    if (found == 1) return testing::AssertionSuccess();
    return testing::AssertionFailure() << found << " reports of '" << head << "'; lines:" << all;
}

} // namespace KestraneTest
