// A language table ("languages/<name>.strings": "key" = "text"; lines),
// named by a "language" element of a level's resources file. Its texts are
// printf-style formats that the game fills with numbers and names. Tables
// are only read: every text is formatted with arguments of each kind, the
// table written back in its own form reads to the same table, and the
// language element the editor saves loads the same table again.
#include <cstdlib>
#include "FuzzFiles.h"
#include "FuzzResources.h"

namespace {

using TUL::LanguageManager;

void formatEveryText(const TUL::Language& language) {
    using Argument = LanguageManager::Argument;
    const std::vector<std::vector<Argument>> argumentSets = {
        {},
        {Argument(TUL::i64(3))},
        {Argument(TUL::i64(-9000000000000000000LL)), Argument(2.5), Argument(std::string("name"))},
        {Argument(1e300), Argument(-0.0), Argument(std::string("%s%n%d"))},
    };
    for (const auto& [key, text] : language.strings)
        for (const std::vector<Argument>& arguments : argumentSets) LanguageManager::format(text, arguments);
}

// The table in the file's own form, one entry a line.
std::string written(const TUL::Language& language) {
    std::string text;
    for (const auto& [key, value] : language.strings) text += "\"" + key + "\" = \"" + value + "\";\n";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KestraneFuzz::startResources();
    KestraneFuzz::writeText(KestraneFuzz::resourcesFile(), "<root>\n\t<language name=\"Fuzz\" />\n</root>\n");
    KestraneFuzz::writeInput(KestraneFuzz::languageFile(), data, size);
    KestraneFuzz::loadLevelResources();
    if (TUL::Language* language = LanguageManager::instance().find(TUL::FixedSymbol("Fuzz"))) {
        formatEveryText(*language);
        const std::string text = written(*language);
        TUL::Language again(*language->definition());
        again.parse(text.data(), text.size());
        KestraneFuzz::expectSame("the table written in its own form", text, written(again));
    }
    KestraneFuzz::unloadResources();
    KestraneFuzz::resourcesRoundTrip();
    return 0;
}
