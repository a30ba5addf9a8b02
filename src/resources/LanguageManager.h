#pragma once
// The language tables by name, and the current one that localize reads.
// The scene load makes "English" current; nothing else chooses a language.
//
//   std::string title = LanguageManager::localize("title");
//   std::string lives = LanguageManager::localize("livesLeft", 3);   // "%d lives left"
#include <string>
#include <type_traits>
#include <variant>
#include <vector>
#include "core/Types.h"
#include "resources/Language.h"
#include "resources/ResourceManager.h"

class TiXmlElement;
class TiXmlNode;

namespace TUL {

class LanguageManager : public ResourceManager<Language> {
public:
    static LanguageManager& instance();

    // A new language, its table read from its ".strings" file.
    Language* create(FixedSymbol name, const Language::Definition& definition) override;
    // A language that stays declared is not read again.
    void reload(FixedSymbol name, const Language::Definition& definition) override;
    // Forgets the current language when it goes.
    ResourceMap::iterator unload(FixedSymbol name) override;

    static Language::Definition* parseDefinition(const TiXmlElement& element);
    // One "language" element per loaded language of the scope, in name order.
    void saveDefinitions(TiXmlNode& parent, FixedSymbol scope) const;
    // Empties the table and reads "<game data>/languages/<name>.strings"
    // into it; a missing file leaves it empty. A name that isn't one plain
    // file name is refused with a log line.
    void loadStrings(Language& language) const;

    Language* currentLanguage() const { return current; }
    void setCurrentLanguage(Language* language) { current = language; }

    // One argument of localize.
    using Argument = std::variant<i64, f64, std::string>;
    // The current language's text of the key (the key itself without one),
    // formatted printf-style with the arguments. Only as many conversions
    // are expanded as there are arguments: further ones, conversions that
    // would write or read elsewhere ("%n", "*") and widths or precisions
    // above 255 stay as they stand; "%%" is one percent sign. A real given
    // to an integer conversion is truncated towards zero and saturated at
    // the 64-bit range (NaN gives 0).
    template <class... Args> static std::string localize(const std::string& key, const Args&... args) {
        return localizeWith(key, {toArgument(args)...});
    }
    static std::string localizeWith(const std::string& key, const std::vector<Argument>& arguments);
    // Formats as localize does, without the lookup.
    static std::string format(const std::string& format, const std::vector<Argument>& arguments);

private:
    LanguageManager() = default;

    template <class T> static Argument toArgument(const T& value) {
        if constexpr (std::is_floating_point_v<T>) {
            return Argument(static_cast<f64>(value));
        } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
            return Argument(static_cast<i64>(value));
        } else {
            return Argument(std::string(value));
        }
    }

    Language* current = nullptr;
};

} // namespace TUL
