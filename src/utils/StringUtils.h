#pragma once
// Small text operations shared across the engine. They work on bytes: no
// locale, no multi-byte awareness except decodeUtf8. Character classes are
// those of the "C" locale. A null text is treated as absent: pointer results
// are null, predicates false (firstIsNotLast: true, as for a missing char).
#include <string>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL::StringUtils {

// Decodes the UTF-8 sequence starting at `bytes`. Returns the code point and
// stores the sequence's byte count in `length` (when given), or returns -1
// for a malformed sequence (bad lead byte, a 0xC0/0xC1 lead, a missing or
// wrong continuation byte) and leaves `length` alone. Never reads past a
// terminating zero. Overlong three- and four-byte forms and surrogates are
// not rejected.
i32 decodeUtf8(const char* bytes, i32* length = nullptr);

// The first occurrence of `c`, or the terminating zero when there is none.
const char* findChar(const char* text, char c);
char* findChar(char* text, char c);
// The last occurrence of `c`, or null (also for the empty text).
const char* findLastChar(const char* text, char c);
char* findLastChar(char* text, char c);
// False only when the first occurrence of `c` is the text's last character;
// true when `c` does not occur.
bool firstIsNotLast(const char* text, char c);
// Index of the start of the last occurrence of `pattern`, -1 when absent
// (also for a null or empty pattern).
i32 lastIndexOf(const char* text, const char* pattern);

// The first character that is not white space.
const char* skipSpace(const char* text);
char* skipSpace(char* text);
// Skips leading white space and overwrites trailing white space with zero
// bytes in place; returns the first remaining character. The text must be
// the caller's own buffer.
char* trim(char* text);
// A copy without the leading and trailing characters that are neither
// letters nor digits; "" for null, empty or a text without any.
std::string trimToAlnum(const char* text);

// Both non-null and the pattern occurs in the text.
bool contains(const char* text, const char* pattern);
// Both non-null and equal.
bool equals(const char* a, const char* b);
// The symbol is in the list (by identity).
bool containsSymbol(const std::vector<FixedSymbol>& list, FixedSymbol symbol);
// Letters, digits, '_' and '-': the characters of node names.
bool isNameChar(char c);
// A copy that keeps only the bytes below 128.
std::string stripNonAscii(const std::string& text);
// The non-empty pieces between any of the delimiter characters; with `trim`
// set, blanks and tabs around each piece are removed first (a piece that
// becomes empty is dropped). "a,, b ;c" split at ",;" gives "a", "b", "c"
// with trimming and "a", " b ", "c" without.
std::vector<std::string> split(const std::string& text, const std::string& delimiters, bool trim);

} // namespace TUL::StringUtils
