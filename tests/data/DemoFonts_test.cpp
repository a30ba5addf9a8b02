// The demo's generated fonts through the engine's own font reader and text
// layout: a character the font lacks takes no room, a named glyph is drawn
// by its tag, lines are the font's line height apart, and every glyph's
// texture coordinates stay inside its own rectangle of the page.
#include <gtest/gtest.h>

#include <tinyxml.h>
#include <string>
#include <vector>
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/FontManager.h"
#include "resources/TextureManager.h"
#include "support/TestPaths.h"

namespace {

using namespace TUL;

const std::string fontDataFolder = KestraneTest::sourceDir() + "/data/";

struct Layout {
    u32 glyphs = 0;
    V2f size{0.0f, 0.0f};
    std::vector<f32> vertices;  // x, y, u, v per corner
};

class DemoFonts : public ::testing::Test {
protected:
    void TearDown() override {
        FontManager::instance().clear();
        TextureManager::instance().clear();
    }

    // The font with a page texture of its own name, as large as the font's
    // page (the texture's pixels play no part in the layout).
    static Font* load(const char* name, const std::string& path) {
        TiXmlDocument description;
        if (!description.LoadFile(path.c_str()) || !description.RootElement()) return nullptr;
        const TiXmlElement* common = description.RootElement()->FirstChildElement("common");
        int width = 0, height = 0;
        if (!common || common->QueryIntAttribute("scaleW", &width) != TIXML_SUCCESS ||
            common->QueryIntAttribute("scaleH", &height) != TIXML_SUCCESS)
            return nullptr;
        Texture::Definition page;
        page.width = static_cast<u16>(width);
        page.height = static_cast<u16>(height);
        TextureManager::instance().create(FixedSymbol(name), page);
        Font::Definition definition;
        definition.path = FixedSymbol(path);
        return FontManager::instance().create(FixedSymbol(name), definition);
    }

    static Layout layout(const Font& font, const std::string& text) {
        Layout out;
        out.vertices.assign(4u * 4u * Font::vertexCountFor(text), 0.0f);
        std::vector<u16> indices(Font::indexCountFor(text), 0);
        out.glyphs = font.layoutText(text, out.vertices.data(), indices.data(), 0, out.size, 0.0f, 0, false,
                                     Geometry::Left, false);
        out.vertices.resize(16u * out.glyphs);
        return out;
    }

    GL::RecordingBackend gl;
};

TEST_F(DemoFonts, MissingCharactersTakeNoRoomAndTagsDrawTheirGlyph) {
    struct Case {
        const char* name;
        std::string path;
    };
    for (const Case& c : {Case{"editorFont", fontDataFolder + "global/fonts/editor/editor.fnt"},
                          Case{"title", fontDataFolder + "Kestrane/fonts/title.fnt"}}) {
        SCOPED_TRACE(c.name);
        const Font* font = load(c.name, c.path);
        ASSERT_NE(nullptr, font);
        ASSERT_GT(font->lineHeight, 0);

        // U+4E00 is not in the font: nothing drawn, no room taken.
        const Layout plain = layout(*font, "AB");
        const Layout gap = layout(*font, "A\xE4\xB8\x80" "B");
        EXPECT_EQ(2u, plain.glyphs);
        EXPECT_EQ(2u, gap.glyphs);
        EXPECT_EQ(plain.size.x, gap.size.x);
        EXPECT_EQ(plain.vertices, gap.vertices);

        // A named glyph by its tag: one glyph, the tag's text not drawn.
        const i32 star = font->namedGlyph("star");
        ASSERT_GT(star, 255);
        const Layout tag = layout(*font, "<star>");
        EXPECT_EQ(1u, tag.glyphs);
        EXPECT_EQ(static_cast<f32>(font->glyph(star)->xadvance), tag.size.x);

        // Two lines are two line heights high; the second starts one line
        // height lower.
        const Layout lines = layout(*font, "Ag\nAg");
        EXPECT_EQ(4u, lines.glyphs);
        EXPECT_EQ(2.0f * font->lineHeight, lines.size.y);
        EXPECT_EQ(lines.vertices[1] - font->lineHeight, lines.vertices[2 * 16 + 1]);
    }
}

// With spacing 0 a glyph's quad samples exactly its rectangle: u from x / W
// to (x + width) / W. The page leaves a transparent pixel around each.
TEST_F(DemoFonts, EveryGlyphSamplesItsOwnRectangle) {
    const Font* font = load("title", fontDataFolder + "Kestrane/fonts/title.fnt");
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(0.0f, font->spacingX);
    EXPECT_EQ(0.0f, font->spacingY);
    const f32 w = static_cast<f32>(font->scaleW), h = static_cast<f32>(font->scaleH);
    int checked = 0;
    for (i32 code = 32; code < 256; ++code) {
        const Font::Glyph* glyph = font->glyph(code);
        if (!glyph || glyph->width == 0.0f || code == '\\' || code == '<') continue;
        std::string text;
        if (code < 128) {
            text = std::string(1, static_cast<char>(code));
        } else {
            text = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
        }
        const Layout one = layout(*font, text);
        ASSERT_EQ(1u, one.glyphs) << code;
        EXPECT_EQ(glyph->x / w, one.vertices[2]) << code;
        EXPECT_EQ((glyph->x + glyph->width) / w, one.vertices[6]) << code;
        EXPECT_EQ(glyph->y / h, one.vertices[3]) << code;
        EXPECT_EQ((glyph->y + glyph->height) / h, one.vertices[11]) << code;
        EXPECT_GE(glyph->x, 1.0f);
        EXPECT_GE(glyph->y, 1.0f);
        EXPECT_LE(glyph->x + glyph->width + 1.0f, w);
        EXPECT_LE(glyph->y + glyph->height + 1.0f, h);
        ++checked;
    }
    EXPECT_GT(checked, 150);
}

} // namespace
