/*
 * Turns the text of a strings file into a map from key to text and answers lookups from it.
 * Parsing goes line by line: a line is trimmed, split at its equals sign and last semicolon, and
 * stored once both halves have been unwrapped. A line that fails a step is dropped without a
 * report, and reading goes on with the next.
 */
#include "resources/Language.h"

#include <cctype>

namespace TUL {
namespace {

std::string languageTrimmed(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) {
        ++first;
    }
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) {
        --last;
    }
    return text.substr(first, last - first);
}

// Trims the text and takes off its enclosing quotation marks; false when
// there is nothing to take them from.
bool unquoted(const std::string& text, std::string& out) {
    const std::string bare = languageTrimmed(text);
    if (bare.size() < 2) {
        return false;
    }
    out = bare.substr(1, bare.size() - 2);
    return true;
}

} // namespace

std::string Language::lookup(const std::string& key) const {
    auto found = strings.find(key);
    return found == strings.end() ? key : found->second;
}

void Language::parse(const char* bytes, std::size_t length) {
    strings.clear();
    const std::string text(bytes ? bytes : "", bytes ? length : 0);
    std::size_t start = 0;
    // An end at the text's size moves start one past it, which ends the loop; text ending in a
    // newline just gives one more, empty line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = languageTrimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] != '"') {
            // Comments ('/'), blank lines and anything else.
            continue;
        }
        const std::size_t equals = line.find('=');
        // The last semicolon counts, so a value may contain others: "a" = "x; y"; gives x; y.
        const std::size_t semicolon = line.rfind(';');
        if (equals == std::string::npos || semicolon == std::string::npos || semicolon < equals) {
            continue;
        }
        std::string key;
        std::string value;
        if (!unquoted(line.substr(0, equals), key) ||
            !unquoted(line.substr(equals + 1, semicolon - equals - 1), value)) {
            continue;
        }
        strings[key] = value;
    }
}

} // namespace TUL
