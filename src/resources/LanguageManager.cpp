/*
 * Keeps the language tables, fills each from its file, and turns a key with arguments into
 * finished text. Creating a language adds it first and then reads its strings; localizing looks
 * the key up in the current language, if there is one, and passes the result to format. That walks
 * the text and gives a directive and the next unused argument to formatOne, where snprintf sees
 * the directive only after boundedDirective has accepted it. A directive that can't be filled is
 * copied as written, so the rest of the text still appears.
 */
#include "resources/LanguageManager.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <tinyxml.h>
#include "platform/Logger.h"
#include "platform/System.h"
#include "utils/PathNames.h"

namespace TUL {
namespace {

// Widths and precisions past this are not formatted: the directive stands
// as written. snprintf would otherwise fill gigabytes for "%.2147483647f".
constexpr unsigned maxField = 255;

// Whether the directive is '%', flags, a width and a precision of at most
// maxField each, then its conversion: the only forms handed to snprintf.
bool boundedDirective(const std::string& directive) {
    std::size_t at = 1;
    const std::size_t conversion = directive.size() - 1;
    while (at < conversion && std::strchr("-+ #0", directive[at])) ++at;
    // The first round reads the width, the second the precision, and either may be empty. "%5.1f"
    // takes 5, the point and 1 and arrives at the conversion; "%1.2.3f" stops at its second point
    // and is refused. Checking after every digit also keeps value from overflowing on a long
    // number.
    for (int field = 0; field < 2; ++field) {
        unsigned value = 0;
        while (at < conversion && std::isdigit(static_cast<unsigned char>(directive[at]))) {
            value = value * 10 + static_cast<unsigned>(directive[at] - '0');
            if (value > maxField) return false;
            ++at;
        }
        if (field == 0 && at < conversion && directive[at] == '.') ++at;
        else break;
    }
    return at == conversion;
}

// A real given to an integer conversion: truncated towards zero, saturated
// at the ends of the 64-bit range, 0 for NaN.
long long saturatingInteger(f64 real) {
    if (std::isnan(real)) return 0;
    // The bound is 2 to the 63rd, which a double holds exactly and LLONG_MAX does not. It is
    // itself out of range, hence >=, while its negative still fits, hence < below. Converting a
    // real outside the range would be undefined.
    if (real >= 9223372036854775808.0) return LLONG_MAX;
    if (real < -9223372036854775808.0) return LLONG_MIN;
    return static_cast<long long>(real);
}

// Formats in two passes, first to learn the length and then to write. The value's type must be the
// one the directive's conversion expects, since snprintf can't check it. On failure nothing has
// been appended, which lets format put the directive's own text there instead.
template <class Value> bool appendFormatted(std::string& out, const char* directive, Value value) {
    const int length = std::snprintf(nullptr, 0, directive, value);
    if (length < 0) return false;
    // One more character for the terminator that snprintf writes; it is left out of the append.
    std::string piece(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(piece.data(), piece.size(), directive, value);
    out.append(piece.data(), static_cast<std::size_t>(length));
    return true;
}

// One conversion formatted with its own directive and its argument,
// or nothing (false) when the two don't go together.
bool formatOne(std::string& out, const std::string& directive, char conversion, const LanguageManager::Argument& argument) {
    if (!boundedDirective(directive)) {
        return false;
    }
    if (std::strchr("diouxXc", conversion)) {
        // Held as long long, whatever type i64 names, because the "ll" added below promises
        // exactly that to snprintf.
        long long value = 0;
        if (const i64* integer = std::get_if<i64>(&argument)) {
            value = *integer;
        } else if (const f64* real = std::get_if<f64>(&argument)) {
            value = saturatingInteger(*real);
        } else {
            return false;
        }
        if (conversion == 'c') {
            return appendFormatted(out, directive.c_str(), static_cast<int>(value));
        }
        // Every integer goes through the 64-bit form.
        std::string full = directive;
        // The length goes just before the conversion letter: "%5d" becomes "%5lld".
        full.insert(full.size() - 1, "ll");
        return appendFormatted(out, full.c_str(), value);
    }
    if (std::strchr("fFeEgGaA", conversion)) {
        f64 value = 0.0;
        if (const f64* real = std::get_if<f64>(&argument)) {
            value = *real;
        } else if (const i64* integer = std::get_if<i64>(&argument)) {
            value = static_cast<f64>(*integer);
        } else {
            return false;
        }
        return appendFormatted(out, directive.c_str(), value);
    }
    if (conversion == 's') {
        const std::string* text = std::get_if<std::string>(&argument);
        if (!text) {
            return false;
        }
        // Texts are copied whole: a width or precision of their own would be
        // the only reason to format them.
        if (directive == "%s") {
            out += *text;
            return true;
        }
        return appendFormatted(out, directive.c_str(), text->c_str());
    }
    return false;
}

bool isSafeName(const char* name) { return PathNames::isPlainFileName(name); }

} // namespace

LanguageManager& LanguageManager::instance() {
    static LanguageManager manager;
    return manager;
}

Language* LanguageManager::create(FixedSymbol name, const Language::Definition& definition) {
    Language* language = add(name, std::make_unique<Language>(definition));
    if (language) {
        loadStrings(*language);
    }
    return language;
}

void LanguageManager::reload(FixedSymbol name, const Language::Definition& /*definition*/) { get(name); }

LanguageManager::ResourceMap::iterator LanguageManager::unload(FixedSymbol name) {
    // This comes before the base class's unload, because the comparison reads the language's name
    // and current must not be left pointing at a language that has gone.
    if (current && current->name() == name) {
        current = nullptr;
    }
    return ResourceManager<Language>::unload(name);
}

Language::Definition* LanguageManager::parseDefinition(const TiXmlElement& /*element*/) {
    return new Language::Definition;
}

void LanguageManager::saveDefinitions(TiXmlNode& parent, FixedSymbol scope) const {
    for (Language* language : resourcesOfScope(scope)) {
        auto* element = new TiXmlElement("language");
        // Only the name is written, since parseDefinition reads nothing from the element.
        // LinkEndChild then takes ownership of it.
        element->SetAttribute("name", language->name().c_str());
        parent.LinkEndChild(element);
    }
}

void LanguageManager::loadStrings(Language& language) const {
    // Cleared before anything can fail, so a refused name or an unreadable file leaves no old
    // texts behind and lookup returns the keys.
    language.strings.clear();
    const char* name = language.name().c_str();
    if (!isSafeName(name)) {
        TUL_LOG_ERROR("Language '%s' refused: its name must be a plain file name", name);
        return;
    }
    // "languages/" is appended directly, so the game data folder has to end with its own
    // separator.
    const std::string path = std::string(System::getGameDataFolder().c_str()) + "languages/" + name + ".strings";
    char* bytes = nullptr;
    i32 size = 0;
    if (!System::readFile(path.c_str(), bytes, size)) {
        return;
    }
    language.parse(bytes, static_cast<std::size_t>(size));
    delete[] bytes;
}

std::string LanguageManager::localizeWith(const std::string& key, const std::vector<Argument>& arguments) {
    const Language* language = instance().currentLanguage();
    return format(language ? language->lookup(key) : key, arguments);
}

// Copies plain text and expands directives from left to right, with used as the index of the next
// argument. An argument is used up only by a directive that formats it: "%s %d" with the single
// integer 5 gives "%s 5", as the text conversion refuses the integer and leaves it for the next
// one.
std::string LanguageManager::format(const std::string& text, const std::vector<Argument>& arguments) {
    std::string out;
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c != '%') {
            out += c;
            ++at;
            continue;
        }
        if (at + 1 < text.size() && text[at + 1] == '%') {
            out += '%';
            at += 2;
            continue;
        }
        // Flags, width, precision and length, then the conversion.
        std::size_t end = at + 1;
        while (end < text.size() && std::strchr("-+ #0", text[end]) && text[end] != '\0') ++end;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                                     text[end] == '*'))
            ++end;
        std::size_t lengthStart = end;
        while (end < text.size() && std::strchr("hlLqjzt", text[end]) && text[end] != '\0') ++end;
        // The text ended before a conversion letter, as in "50%"; the remainder is kept as it is.
        if (end >= text.size()) {
            out.append(text, at, std::string::npos);
            break;
        }
        const char conversion = text[end];
        // Both forms are needed: for "%5ld" the text to fall back on is "%5ld", while formatOne
        // gets "%5d".
        const std::string stands = text.substr(at, end + 1 - at);
        // The directive without the length: the argument's own type
        // decides that.
        const std::string directive = text.substr(at, lengthStart - at) + conversion;
        const bool formattable = directive.find('*') == std::string::npos && conversion != 'n';
        if (formattable && used < arguments.size() && formatOne(out, directive, conversion, arguments[used])) {
            ++used;
        } else {
            out += stands;
        }
        at = end + 1;
    }
    return out;
}

} // namespace TUL
