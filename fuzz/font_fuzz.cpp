// A bitmap font file (the XML form: info, common, pages, chars, kernings),
// named by a "font" element of a level's resources file. Fonts are only
// read: what loaded lays out text, and the font element the editor saves
// loads the same glyphs again.
#include "FuzzFiles.h"
#include "FuzzResources.h"
#include "resources/Font.h"

namespace {

// Text through every glyph the font has and through none, with and
// without the placeholders of key names, in each alignment.
void layOut() {
    std::string text = "Ab {jump} \xC3\xA9\xE2\x82\xAC|\n\t%";
    for (const auto& entry : TUL::FontManager::instance().resources()) {
        TUL::Font* font = entry.second;
        std::string all;
        for (const auto& [code, glyph] : font->glyphs())
            if (code > 0 && code < 0x80) all += static_cast<char>(code);
        for (const std::string& line : {text, all})
            for (int alignment = 0; alignment < 9; ++alignment)
                font->createTextGeometry(line, 0.0f, 1, alignment % 2 == 0,
                                         static_cast<TUL::Geometry::Alignment>(alignment), alignment % 3 == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KestraneFuzz::startResources();
    KestraneFuzz::writeText(KestraneFuzz::resourcesFile(),
                            "<root>\n\t<font name=\"fuzzFont\" filename=\"fuzz.fnt\" />\n</root>\n");
    KestraneFuzz::writeInput(KestraneFuzz::fontFile(), data, size);
    KestraneFuzz::loadLevelResources();
    layOut();
    KestraneFuzz::unloadResources();
    KestraneFuzz::resourcesRoundTrip();
    return 0;
}
