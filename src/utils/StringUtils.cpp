/*
 * Byte-wise helpers on zero-terminated text and std::string: decoding, searching, trimming,
 * classifying and splitting. The functions share no state, and pointer results point into the
 * caller's text, so they last no longer than it does. The const overloads hold the loops and the
 * others cast their result back. Of the functions here, trim alone writes into the text it is
 * given.
 */
#include "utils/StringUtils.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace TUL::StringUtils {
namespace {
// std::isspace is defined for unsigned char values; a byte such as 0xE9 is negative in a plain
// char where char is signed, hence the cast.
bool stringUtilsIsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
} // namespace

i32 decodeUtf8(const char* bytes, i32* length) {
    if (!bytes) return -1;
    const unsigned char lead = static_cast<unsigned char>(bytes[0]);
    i32 count;
    i32 value;
    // A terminating zero lands here too and gives 0 with a length of 1, so a loop over a text has
    // to stop at 0 itself.
    if (lead < 0x80) {
        count = 1;
        value = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        count = 4;
        value = lead & 0x07;
    } else {
        // Stray continuation bytes, 0xC0/0xC1 (always overlong) and 0xF8 up.
        return -1;
    }
    for (i32 i = 1; i < count; ++i) {
        // Checked one by one, so a terminating zero ends the sequence
        // before anything past it is read.
        const unsigned char next = static_cast<unsigned char>(bytes[i]);
        if (next < 0x80 || next > 0xBF) return -1;
        // Each continuation byte adds six bits: for 0xC3 0xA9 the lead leaves 3, and 3 * 64 + 0x29
        // gives 233 (U+00E9).
        value = (value << 6) | (next & 0x3F);
    }
    if (length) *length = count;
    return value;
}

const char* findChar(const char* text, char c) {
    if (!text) return nullptr;
    while (*text && *text != c) ++text;
    return text;
}
char* findChar(char* text, char c) { return const_cast<char*>(findChar(static_cast<const char*>(text), c)); }

const char* findLastChar(const char* text, char c) {
    const char* last = nullptr;
    if (!text) return nullptr;
    for (; *text; ++text)
        if (*text == c) last = text;
    return last;
}
char* findLastChar(char* text, char c) { return const_cast<char*>(findLastChar(static_cast<const char*>(text), c)); }

bool firstIsNotLast(const char* text, char c) {
    const char* first = findChar(text, c);
    // first[1] may be read because *first is not the terminating zero. For '.' the text "ab."
    // gives false, while "a.b." gives true, as a 'b' follows the first dot.
    return !(first && *first && first[1] == '\0');
}

i32 lastIndexOf(const char* text, const char* pattern) {
    if (!text || !pattern || !*pattern) return -1;
    const std::size_t textLength = std::strlen(text);
    const std::size_t patternLength = std::strlen(pattern);
    if (patternLength > textLength) return -1;
    // Testing before the decrement lets the unsigned counter reach 0 without wrapping. For "ab" in
    // "abcab" it begins at 5 - 2 + 1 = 4, compares at 3 and returns 3.
    for (std::size_t start = textLength - patternLength + 1; start-- > 0;)
        if (std::memcmp(text + start, pattern, patternLength) == 0) return static_cast<i32>(start);
    return -1;
}

const char* skipSpace(const char* text) {
    if (!text) return nullptr;
    while (stringUtilsIsSpace(*text)) ++text;
    return text;
}
char* skipSpace(char* text) { return const_cast<char*>(skipSpace(static_cast<const char*>(text))); }

char* trim(char* text) {
    if (!text) return nullptr;
    text = skipSpace(text);
    // Measured after the leading space is skipped, so a text of white space alone has length 0
    // here. The result may lie inside the buffer: a caller that frees the buffer needs its
    // original pointer.
    std::size_t length = std::strlen(text);
    while (length > 0 && stringUtilsIsSpace(text[length - 1])) text[--length] = '\0';
    return text;
}

std::string trimToAlnum(const char* text) {
    if (!text) return std::string();
    const std::size_t length = std::strlen(text);
    std::size_t begin = 0;
    while (begin < length && !isAlnum(text[begin])) ++begin;
    std::size_t end = length;
    while (end > begin && !isAlnum(text[end - 1])) --end;
    return std::string(text + begin, end - begin);
}

bool contains(const char* text, const char* pattern) {
    return text && pattern && std::strstr(text, pattern) != nullptr;
}

bool equals(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

bool containsSymbol(const std::vector<FixedSymbol>& list, FixedSymbol symbol) {
    return std::find(list.begin(), list.end(), symbol) != list.end();
}

bool isNameChar(char c) { return isAlnum(c) || c == '_' || c == '-'; }

std::string stripNonAscii(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        if (static_cast<unsigned char>(c) < 128) result.push_back(c);
    return result;
}

std::vector<std::string> split(const std::string& text, const std::string& delimiters, bool trim) {
    std::vector<std::string> pieces;
    std::size_t position = text.find_first_not_of(delimiters);
    while (position != std::string::npos) {
        std::size_t end = text.find_first_of(delimiters, position);
        if (end == std::string::npos) end = text.size();
        std::size_t begin = position;
        std::size_t stop = end;
        if (trim) {
            while (begin < stop && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
            while (stop > begin && (text[stop - 1] == ' ' || text[stop - 1] == '\t')) --stop;
        }
        if (stop > begin) pieces.emplace_back(text, begin, stop - begin);
        // At the end of the text `end` equals its size, the search gives npos and the loop stops.
        position = text.find_first_not_of(delimiters, end);
    }
    return pieces;
}

} // namespace TUL::StringUtils
