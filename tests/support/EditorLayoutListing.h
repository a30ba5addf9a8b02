#pragma once
// The editor's control layout as it logs it with "logControlLayout": the
// lines between "editor layout begin" and "editor layout end", one visible
// named control a line ("<name> <x> <y> <w> <h>[ <text>]", canvas pixels,
// name and text escaped), read back into rectangles an end-to-end test
// clicks into.
#include <cstddef>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace KestraneTest {

struct ListedControl {
    std::string name, text;
    int x = 0, y = 0, w = 0, h = 0;
    int centreX() const { return x + w / 2; }
    int centreY() const { return y + h / 2; }
};

// Undoes the listing's escapes: "\\", "\n", "\r", "\t" and "\xHH".
inline std::string unescapeListed(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'n') out += '\n';
        else if (c == 'r') out += '\r';
        else if (c == 't') out += '\t';
        else if (c == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else out += c;
    }
    return out;
}

// One listing, in the order the editor wrote it (depth first in the control
// tree: a row follows the window it lies in).
struct LayoutListing {
    std::vector<ListedControl> controls;
    bool empty() const { return controls.empty(); }
    // The first control of that name (after `after` controls of it), or none.
    const ListedControl* find(const std::string& name, int skip = 0) const {
        for (const ListedControl& c : controls)
            if (c.name == name && skip-- == 0) return &c;
        return nullptr;
    }
    // The first control of that name that follows a control named
    // `container` in the listing and lies inside its rectangle.
    const ListedControl* findIn(const std::string& container, const std::string& name) const {
        const ListedControl* box = nullptr;
        for (const ListedControl& c : controls) {
            if (c.name == container) box = &c;
            else if (box && c.name == name && c.x >= box->x && c.y >= box->y && c.x < box->x + box->w &&
                     c.y < box->y + box->h)
                return &c;
        }
        return nullptr;
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const ListedControl& c : controls) n += c.name == name;
        return n;
    }
};

// The last complete listing in the log that begins at or after `from`;
// false when there is none yet.
inline bool lastLayoutListing(const std::string& log, std::size_t from, LayoutListing& out) {
    const std::size_t end = log.rfind("editor layout end");
    if (end == std::string::npos || end < from) return false;
    const std::size_t begin = log.rfind("editor layout begin", end);
    if (begin == std::string::npos || begin < from) return false;
    std::istringstream lines(log.substr(begin, end - begin));
    std::string line;
    std::getline(lines, line);
    out.controls.clear();
    while (std::getline(lines, line)) {
        // A logger may put a stamp before the entry: the entry is what
        // follows the last stamp's bracket, if any.
        const std::size_t stamp = line.find("] ");
        if (stamp != std::string::npos && line.compare(0, 1, "[") == 0) line = line.substr(stamp + 2);
        std::istringstream fields(line);
        std::string name;
        ListedControl c;
        if (!(fields >> name >> c.x >> c.y >> c.w >> c.h)) continue;
        c.name = unescapeListed(name);
        std::string rest;
        std::getline(fields, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        c.text = unescapeListed(rest);
        out.controls.push_back(c);
    }
    return true;
}

} // namespace KestraneTest
