#pragma once
// The first line of a log that complains about the data or a component's
// set-up in it; "" when there is none. Shared by the drawn demo tests and
// the headless level tests that check a level loads without complaint.
#include <string>

namespace KestraneTest {

inline std::string dataComplaintIn(const std::string& text) {
    for (const char* sign : {": no ", " has no ", "not found", "unknown", "missing key", "missing template",
                             "is ignored", "refused", "does not exist", " lacks ", "cant find", "can't find"}) {
        const std::size_t at = text.find(sign);
        if (at == std::string::npos) continue;
        const std::size_t begin = text.rfind('\n', at);
        return text.substr(begin == std::string::npos ? 0 : begin + 1, text.find('\n', at) - begin);
    }
    return "";
}

} // namespace KestraneTest
