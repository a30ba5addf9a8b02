#pragma once
// A language table: translated texts by key, read from
// "<game data>/languages/<name>.strings". Lines hold one entry each,
//   "key" = "translated text";
// and empty lines and lines starting with '/' are comments. Values are
// printf-style formats for LanguageManager::localize.
#include <map>
#include <string>
#include "resources/Resource.h"

namespace TUL {

class Language : public Resource {
public:
    // A language is defined by its name alone.
    using Definition = Resource::Definition;

    explicit Language(const Definition& definition) : ownDefinition(definition) {}

    Definition* definition() override { return &ownDefinition; }

    // The text of exactly that key, or the key itself.
    std::string lookup(const std::string& key) const;

    // Replaces the table with the entries of a ".strings" text. Lines that
    // don't fit are passed over; a repeated key keeps its last value.
    void parse(const char* bytes, std::size_t length);

    std::map<std::string, std::string> strings;

private:
    Definition ownDefinition;
};

} // namespace TUL
