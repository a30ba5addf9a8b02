#pragma once
// The names from data that must never become a file name, with the names
// next to them that must: one table that every caller of the path-name
// rules is run against (level collection, packages, animation bundles,
// languages, the store, force-grid files, resource paths).
#include <string>
#include <vector>

namespace KestraneTest {

struct NameCase {
    std::string name;
    // Allowed as one plain file-name component.
    bool plain;
    // Allowed as a relative path below a folder.
    bool relative;
};

inline const std::vector<NameCase>& hostileNames() {
    static const std::vector<NameCase> cases = {
        {".", false, false},
        {"..", false, false},
        {"a/b", false, true},
        {"a\\b", false, false},
        {"/abs", false, false},
        {".hidden", false, false},
        {"..x", false, false},
        {"", false, false},
        {std::string(256, 'n'), false, false},
        {"caf\xC3\xA9", false, false},
        {"a b", false, false},
        {"a/../b", false, false},
        {"a//b", false, false},
        {"a/", false, false},
    };
    return cases;
}

// Names at the edges of the rule that are fine.
inline const std::vector<NameCase>& plainNames() {
    static const std::vector<NameCase> cases = {
        {"cave", true, true},
        {"a..b", true, true},
        {"Level_2-b.v1", true, true},
        {std::string(255, 'n'), true, true},
    };
    return cases;
}

// Both tables, for tests that take every row.
inline std::vector<NameCase> allNameCases() {
    std::vector<NameCase> all = hostileNames();
    all.insert(all.end(), plainNames().begin(), plainNames().end());
    return all;
}

// A name as a test trace shows it: long ones shortened, other bytes escaped.
inline std::string shownName(const std::string& name) {
    if (name.size() > 40)
        return std::string(1, name[0]) + " x " + std::to_string(name.size());
    std::string out = "'";
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out + "'";
}

} // namespace KestraneTest
