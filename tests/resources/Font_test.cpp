// Bitmap fonts: reading the font file and laying text out into quads.
#include <gtest/gtest.h>
#include "support/Enumerations.h"
#include "platform/MappingManager.h"
#include <memory>
#include <utility>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "core/properties/EnumDescriptor.h"
#include "resources/FontManager.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/TextureManager.h"
#include "support/TempDir.h"
#include "support/XmlText.h"

namespace KestraneTest {
using namespace TUL;

namespace {

// A page of 128 x 64 pixels; line height 33. A and B kern by -2, "heart"
// is a named glyph, 233 is a two-byte character, 10 serves raw line feeds,
// W is 101 wide for the alignment table.
std::string fontText(const char* spacing) {
    // Two entries are there to be awkward. The last char repeats code 65 with another rectangle
    // and the name "late", and the second kerning pair ends in code 300, which has no char
    // element. The page file's name plays no part, because the tests register the page texture
    // under the font's own name.
    return std::string("<?xml version=\"1.0\"?>\n<font>\n") + "  <info face=\"t\" size=\"16\" spacing=\"" +
           spacing + "\"/>\n" +
           "  <common lineHeight=\"33\" base=\"26\" scaleW=\"128\" scaleH=\"64\" pages=\"1\"/>\n"
           "  <pages><page id=\"0\" file=\"ignored.png\"/></pages>\n"
           "  <chars count=\"9\">\n"
           "    <char id=\"65\" x=\"0\" y=\"0\" width=\"10\" height=\"12\" xoffset=\"1\" yoffset=\"2\" xadvance=\"11\" page=\"0\"/>\n"
           "    <char id=\"66\" x=\"16\" y=\"0\" width=\"9\" height=\"12\" xoffset=\"0\" yoffset=\"2\" xadvance=\"10\" page=\"0\"/>\n"
           "    <char id=\"92\" x=\"32\" y=\"0\" width=\"6\" height=\"14\" xoffset=\"0\" yoffset=\"1\" xadvance=\"7\" page=\"0\"/>\n"
           "    <char id=\"60\" x=\"48\" y=\"0\" width=\"8\" height=\"10\" xoffset=\"0\" yoffset=\"4\" xadvance=\"9\" page=\"0\"/>\n"
           "    <char id=\"233\" x=\"64\" y=\"16\" width=\"10\" height=\"14\" xoffset=\"1\" yoffset=\"0\" xadvance=\"11\" page=\"0\"/>\n"
           "    <char id=\"200\" x=\"80\" y=\"16\" width=\"16\" height=\"16\" xoffset=\"0\" yoffset=\"0\" xadvance=\"18\" page=\"0\" name=\"heart\"/>\n"
           "    <char id=\"10\" x=\"100\" y=\"0\" width=\"4\" height=\"4\" xoffset=\"0\" yoffset=\"0\" xadvance=\"5\" page=\"0\"/>\n"
           "    <char id=\"87\" x=\"0\" y=\"32\" width=\"101\" height=\"20\" xoffset=\"0\" yoffset=\"0\" xadvance=\"101\" page=\"0\"/>\n"
           "    <char id=\"65\" x=\"120\" y=\"60\" width=\"1\" height=\"1\" xoffset=\"0\" yoffset=\"0\" xadvance=\"1\" page=\"0\" name=\"late\"/>\n"
           "  </chars>\n"
           "  <kernings count=\"2\">\n"
           "    <kerning first=\"65\" second=\"66\" amount=\"-2\"/>\n"
           "    <kerning first=\"65\" second=\"300\" amount=\"5\"/>\n"
           "  </kernings>\n"
           "</font>\n";
}

// The 16 floats of one quad as the layout writes it (x, y, u, v per corner,
// top-left, top-right, bottom-right, bottom-left).
std::vector<f32> quad(f32 left, f32 top, f32 right, f32 bottom, f32 uLeft, f32 vTop, f32 uRight, f32 vBottom) {
    // Y grows upwards while v grows downwards, so a quad below the baseline origin has a top such
    // as -2 and a bottom such as -14, yet its vTop is smaller than its vBottom.
    return {left, top, uLeft, vTop, right, top, uRight, vTop, right, bottom, uRight, vBottom, left, bottom, uLeft,
            vBottom};
}

// What one layout call produced, trimmed to the glyphs drawn. The size starts at -1 x -1, which no
// layout gives, so a call that left it unwritten fails even the empty text's check for 0 x 33.
struct Layout {
    u32 glyphs = 0;
    V2f size{-1.0f, -1.0f};
    std::vector<f32> vertices;
    std::vector<u16> indices;
};

// Fixture that writes two font files differing only in their spacing, and gives each a page
// texture of the same name. Fonts are created by the tests themselves, so a test can first write
// its own file or change the page.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered afresh, so that the enumerations don't depend on which test ran before;
        // TearDown puts the start-up set back for the next one.
        EnumDescriptor::destroyAll();
        EnumDescriptor::registerEngineEnums();
        writeAll(dir.file("plain.fnt"), fontText("0,0"));
        writeAll(dir.file("spaced.fnt"), fontText("2,2"));
        page("plain", 128, 64);
        page("spaced", 128, 64);
    }
    void TearDown() override {
        // The managers are singletons that outlive the fixture. A font or page left in them would
        // be found under the same name by a later test.
        FontManager::instance().clear();
        TextureManager::instance().clear();
        TestSupport::restoreStartupEnumerations();
    }

    // A page texture without a file, as the texture of that name.
    static void page(const char* name, u16 width, u16 height) {
        // Unloading first makes a second call with one name a replacement, which is how a test
        // swaps the 128 wide page from SetUp for one of 256.
        TextureManager::instance().unload(FixedSymbol(name));
        Texture::Definition definition;
        definition.width = width;
        definition.height = height;
        TextureManager::instance().create(FixedSymbol(name), definition);
    }

    // Creates the font under the name its file and its page share. The layout looks the page up by
    // that name, so font("plain") needs page("plain") to draw at full scale. The file may be
    // absent; the font is created all the same.
    Font* font(const char* name) {
        Font::Definition definition;
        definition.path = FixedSymbol(dir.file(std::string(name) + ".fnt"));
        return FontManager::instance().create(FixedSymbol(name), definition);
    }

    // Lays text out into buffers sized by the font's own count functions, and checks on each call
    // that the layout kept within the glyphs it reports. It covers vertices of four floats only;
    // those with z need buffers of their own.
    static Layout layout(const Font& font, const std::string& text, i32 tracking = 0, bool raw = false,
                         Geometry::Alignment alignment = Geometry::Left, u16 firstVertex = 0) {
        Layout out;
        // One slot more than asked for, filled with values no layout here yields. If every counted
        // character is drawn, the extra slot is the guard; if some are not, the first unused slot
        // is. One glyph takes 4 vertices of 4 floats, hence 16, and 6 indices.
        out.vertices.assign(4u * Font::vertexCountFor(text) + 1, -999.0f);
        out.indices.assign(Font::indexCountFor(text) + 1, 999);
        out.glyphs = font.layoutText(text, out.vertices.data(), out.indices.data(), firstVertex, out.size, 0.0f,
                                     tracking, raw, alignment, false);
        // Nothing is written past the glyphs' room.
        EXPECT_EQ(-999.0f, out.vertices[16u * out.glyphs]);
        EXPECT_EQ(999, out.indices[6u * out.glyphs]);
        // Cut to the drawn glyphs, so that tests can compare whole vectors without the filler.
        out.vertices.resize(16u * out.glyphs);
        out.indices.resize(6u * out.glyphs);
        return out;
    }

    // The quad of glyph n of a layout.
    static std::vector<f32> quadAt(const Layout& layout, u32 n) {
        // The caller must know that n is below the glyph count, since the range is not checked;
        // the tests assert the count first.
        return std::vector<f32>(layout.vertices.begin() + 16 * n, layout.vertices.begin() + 16 * (n + 1));
    }

    TempDir dir;
    // As a member it exists before SetUp creates the page textures and until after TearDown has
    // cleared them.
    GL::RecordingBackend gl;
};

} // namespace

TEST_F(FontTest, FileIsReadWithFirstCharOfACodeAndFirstName) {
    Font* plain = font("plain");
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(16, plain->size);
    EXPECT_EQ(33, plain->lineHeight);
    EXPECT_EQ(26, plain->base);
    EXPECT_EQ(128, plain->scaleW);
    EXPECT_EQ(64, plain->scaleH);
    EXPECT_EQ(0.0f, plain->spacingX);
    ASSERT_NE(nullptr, plain->glyph('A'));
    EXPECT_EQ(10.0f, plain->glyph('A')->width);
    EXPECT_EQ(200, plain->namedGlyph("heart"));
    // The second char of code 65 keeps the first one's glyph; its name
    // still names the code.
    EXPECT_EQ(0.0f, plain->glyph('A')->x);
    EXPECT_EQ(65, plain->namedGlyph("late"));
    // "hear" is only the beginning of "heart": a name has to match whole, and -1 says that none
    // did.
    EXPECT_EQ(-1, plain->namedGlyph("hear"));
    // A pair is kept with its second glyph, under the code of the first, so B holds -2 for A. The
    // pair ending in 300 adds no glyph for that code.
    ASSERT_EQ(1u, plain->glyph('B')->kerning.size());
    EXPECT_EQ(-2, plain->glyph('B')->kerning.at('A'));
    EXPECT_EQ(nullptr, plain->glyph(300));

    Font* spaced = font("spaced");
    // The file's 2,2 is stored halved, as 1 and 1.
    EXPECT_EQ(1.0f, spaced->spacingX);
    EXPECT_EQ(1.0f, spaced->spacingY);
}

TEST_F(FontTest, SpacingOfOneNumberIsHorizontalAndHalvedDown) {
    writeAll(dir.file("odd.fnt"), fontText("5"));
    Font* odd = font("odd");
    // 5 halves to 2, not 2.5, and the vertical number that is missing counts as 0.
    EXPECT_EQ(2.0f, odd->spacingX);
    EXPECT_EQ(0.0f, odd->spacingY);
}

TEST_F(FontTest, OneGlyphGivesExactQuadIndicesAndSize) {
    Layout a = layout(*font("plain"), "A", 0, false, Geometry::Left, 8);
    ASSERT_EQ(1u, a.glyphs);
    // With the pen at 0, the x offset 1 and width 10 give 1 to 11, and the y offset 2 and height
    // 12 give -2 to -14. Texture coordinates are the file's pixels divided by the page's 128 x 64.
    EXPECT_EQ(quad(1, -2, 11, -14, 0.0f, 0.0f, 10.0f / 128, 12.0f / 64), a.vertices);
    // Two triangles sharing the diagonal from top-left to bottom-right, counted from the first
    // vertex passed in, here 8.
    EXPECT_EQ((std::vector<u16>{8, 9, 10, 8, 11, 10}), a.indices);
    // The width is the pen's advance of 11, which only happens to equal the quad's right edge; the
    // height is the line height, not the glyph's 12.
    EXPECT_EQ(V2f(11, 33), a.size);

    // Spacing 2,2 widens the texture rectangle up and left by 2 pixels.
    Layout spaced = layout(*font("spaced"), "B");
    // B lies at 16,0 in the page, so its texture rectangle starts at 14,-2 and still ends at
    // 25,12. The corners on screen stay those of the unspaced glyph.
    EXPECT_EQ(quad(0, -2, 9, -14, 14.0f / 128, -2.0f / 64, 25.0f / 128, 12.0f / 64), spaced.vertices);
}

TEST_F(FontTest, KerningMovesTheFollowingGlyph) {
    Layout ab = layout(*font("plain"), "AB");
    ASSERT_EQ(2u, ab.glyphs);
    // A advances the pen to 11 and the pair's -2 takes it back to 9, where B starts. B's advance
    // of 10 then makes the block 19 wide.
    EXPECT_EQ(quad(9, -2, 18, -14, 16.0f / 128, 0, 25.0f / 128, 12.0f / 64), quadAt(ab, 1));
    EXPECT_EQ((std::vector<u16>{0, 1, 2, 0, 3, 2, 4, 5, 6, 4, 7, 6}), ab.indices);
    EXPECT_EQ(V2f(19, 33), ab.size);
}

TEST_F(FontTest, LineBreaksEscapesAndTags) {
    Font* plain = font("plain");
    const std::vector<f32> a = quad(1, -2, 11, -14, 0, 0, 10.0f / 128, 12.0f / 64);
    // B on the second line at pen x 0, no kerning across the break.
    const std::vector<f32> bBelow = quad(0, -35, 9, -47, 16.0f / 128, 0, 25.0f / 128, 12.0f / 64);
    // Each of these is the first glyph of its text, so its edges are the file's offsets and size
    // from a pen at 0.
    const std::vector<f32> backslash = quad(0, -1, 6, -15, 32.0f / 128, 0, 38.0f / 128, 14.0f / 64);
    const std::vector<f32> less = quad(0, -4, 8, -14, 48.0f / 128, 0, 56.0f / 128, 10.0f / 64);
    const std::vector<f32> heart = quad(0, 0, 16, -16, 80.0f / 128, 16.0f / 64, 96.0f / 128, 32.0f / 64);
    // The bytes C3 A9 decode to 3 * 64 + 41 = 233, the code of this glyph.
    const std::vector<f32> accented = quad(1, 0, 11, -14, 64.0f / 128, 16.0f / 64, 74.0f / 128, 30.0f / 64);
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::vector<f32>> quads;
        V2f size;
    };
    // A block is as wide as its widest line, so A over B is 11, not B's 10, and two lines are 66
    // high. Text that draws nothing still counts as one line of 33. After "<nope>" has drawn its
    // "<", the remaining characters have no glyph and add no width, which leaves 9.
    const Case cases[] = {
        {"line feed", "A\nB", {a, bBelow}, V2f(11, 66)},
        {"backslash n", "A\\nB", {a, bBelow}, V2f(11, 66)},
        {"backslash N", "A\\NB", {a, bBelow}, V2f(11, 66)},
        {"two backslashes draw one", "\\\\", {backslash}, V2f(7, 33)},
        {"backslash before another character", "\\", {backslash}, V2f(7, 33)},
        {"< without >", "<", {less}, V2f(9, 33)},
        {"named tag", "<heart>", {heart}, V2f(18, 33)},
        {"unknown tag draws its <", "<nope>", {less}, V2f(9, 33)},
        {"two-byte character", "\xC3\xA9", {accented}, V2f(11, 33)},
        {"stray continuation byte", "\xA9", {}, V2f(0, 33)},
        {"empty text", "", {}, V2f(0, 33)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Layout out = layout(*plain, c.text);
        // Must end the test on a mismatch, because the loop below indexes both lists by the drawn
        // count.
        ASSERT_EQ(c.quads.size(), out.glyphs);
        for (u32 n = 0; n < out.glyphs; ++n) {
            EXPECT_EQ(c.quads[n], quadAt(out, n)) << "glyph " << n;
        }
        EXPECT_EQ(c.size, out.size);
    }
}

TEST_F(FontTest, StrayByteBeforeAGlyphLeavesThePenWhereItWas) {
    // The literal is split because a hex escape takes in every hex digit after it; joined, the A
    // would become part of the escape.
    Layout out = layout(*font("plain"), "\xA9" "A");
    ASSERT_EQ(1u, out.glyphs);
    // 1 is A's own x offset, so the pen was still at 0.
    EXPECT_EQ(1.0f, out.vertices[0]);
}

TEST_F(FontTest, TrackingMovesTheNthGlyphByTwiceN) {
    Font* plain = font("plain");
    Layout loose = layout(*plain, "AAA", 2);
    Layout tight = layout(*plain, "AAA", 0);
    ASSERT_EQ(3u, loose.glyphs);
    for (u32 n = 0; n < 3; ++n) {
        // The first glyph is moved too: A starts at 1, 12 and 23 without tracking and at 3, 16 and
        // 29 with a tracking of 2.
        EXPECT_EQ(tight.vertices[16 * n] + 2.0f * static_cast<f32>(n + 1), loose.vertices[16 * n]) << n;
    }
    EXPECT_EQ(33.0f, tight.size.x);
    // Each of the three glyphs adds 2 to the width, the last one included.
    EXPECT_EQ(39.0f, loose.size.x);
}

TEST_F(FontTest, AlignmentMovesTheBlock) {
    Font* plain = font("plain");
    // W over a line break: a block 101 wide and 66 high; W alone: 101 x 33.
    struct Case {
        Geometry::Alignment alignment;
        const char* text;
        // Offset from where the quad lies without alignment.
        V2f move;
    };
    // The odd width shows the rounding: half of 101 moves the block by 50, and half of 33 by 16.
    // Centring uses the whole block, so the empty second line of "W\n" raises the move to 33. Left
    // and the three Bottom alignments leave the block where it is.
    const Case cases[] = {
        {Geometry::Center, "W", V2f(-50, 16)},     {Geometry::Center, "W\n", V2f(-50, 33)},
        {Geometry::Top, "W", V2f(0, 33)},          {Geometry::TopLeft, "W\n", V2f(0, 66)},
        {Geometry::TopRight, "W", V2f(-101, 33)},  {Geometry::Right, "W", V2f(-101, 0)},
        {Geometry::Left, "W", V2f(0, 0)},          {Geometry::Bottom, "W", V2f(0, 0)},
        {Geometry::BottomLeft, "W", V2f(0, 0)},    {Geometry::BottomRight, "W", V2f(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << " text " << c.text);
        Layout out = layout(*plain, c.text, 0, false, c.alignment);
        ASSERT_EQ(1u, out.glyphs);
        // Unaligned, W spans 0 to 101 and 0 to -20. Both edges move by the same amount, and the
        // texture rectangle, from row 32 to row 52 of the page, stays as it was.
        EXPECT_EQ(quad(c.move.x, c.move.y, 101 + c.move.x, c.move.y - 20, 0, 0.5f, 101.0f / 128, 52.0f / 64),
                  out.vertices);
    }
    // The size stays the block's size.
    EXPECT_EQ(V2f(101, 66), layout(*plain, "W\n", 0, false, Geometry::Center).size);
}

TEST_F(FontTest, RawModeDrawsEscapesAndKeepsOneLine) {
    Layout out = layout(*font("plain"), "A\nB\\n<heart>", 0, true);
    // A, the line-feed glyph, B, a backslash and "<"; n, e, a, r, t and ">" have none.
    ASSERT_EQ(5u, out.glyphs);
    // A's advance of 11 and the line-feed glyph's 5 put B at 16. It gets no kerning, since the
    // character before it is the line feed and not A.
    EXPECT_EQ(quad(16, -2, 25, -14, 16.0f / 128, 0, 25.0f / 128, 12.0f / 64), quadAt(out, 2));
    EXPECT_EQ(33.0f, out.size.y);
    // The advances of the five drawn glyphs: 11 + 5 + 10 + 7 + 9. Characters without a glyph add
    // nothing.
    EXPECT_EQ(V2f(42, 33), out.size);
}

TEST_F(FontTest, VerticesWithZCarryItBetweenYAndU) {
    Font* plain = font("plain");
    // Five floats per vertex here, for x, y, z, u and v.
    std::vector<f32> vertices(4 * 5, 0.0f);
    std::vector<u16> indices(6, 0);
    V2f size;
    ASSERT_EQ(1u, plain->layoutText("A", vertices.data(), indices.data(), 0, size, 0.5f, 0, false, Geometry::Left,
                                    true));
    EXPECT_EQ((std::vector<f32>{1, -2, 0.5f, 0, 0, 11, -2, 0.5f, 10.0f / 128, 0, 11, -14, 0.5f, 10.0f / 128,
                                12.0f / 64, 1, -14, 0.5f, 0, 12.0f / 64}),
              vertices);
}

TEST_F(FontTest, PageTextureIsTakenByNameAtEachLayout) {
    Font* plain = font("plain");
    // Float 6 is u of the top-right corner: A's right edge at pixel 10, divided by the page's
    // width.
    EXPECT_EQ(10.0f / 128, layout(*plain, "A").vertices[6]);
    // The scene replaces the texture of the font's name with a larger one.
    page("plain", 256, 64);
    // The divisor is the width of the texture found now, not the scaleW of 128 that the file
    // states, and the font needn't be loaded again.
    EXPECT_EQ(10.0f / 256, layout(*plain, "A").vertices[6]);
    // Without it the font draws from the default texture.
    TextureManager& textures = TextureManager::instance();
    textures.unload(FixedSymbol("plain"));
    textures.setDefaultName(FixedSymbol("defaultTexture"));
    page("defaultTexture", 64, 32);
    EXPECT_EQ(10.0f / 64, layout(*plain, "A").vertices[6]);
    // And with no texture at all it draws nothing, without dividing by zero.
    textures.unload(FixedSymbol("defaultTexture"));
    // The size is that of an empty text, so a caller still gets one line's height.
    Layout none = layout(*plain, "AB");
    EXPECT_EQ(0u, none.glyphs);
    EXPECT_EQ(V2f(0, 33), none.size);
}

TEST_F(FontTest, BrokenOrMissingFileGivesARegisteredFontWithoutGlyphs) {
    // One file ends inside an element and the other is well-formed but has a root other than
    // "font"; nothing is written for "missing".
    writeAll(dir.file("broken.fnt"), "<font><chars><char id=\"65\"");
    writeAll(dir.file("foreign.fnt"), "<root><chars><char id=\"65\" width=\"3\"/></chars></root>");
    for (const char* name : {"missing", "broken", "foreign"}) {
        SCOPED_TRACE(name);
        // With a page in place, a layout that draws nothing can only be due to the font having no
        // glyphs.
        page(name, 128, 64);
        Font* loaded = font(name);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(loaded, FontManager::instance().find(FixedSymbol(name)));
        EXPECT_TRUE(loaded->glyphs().empty());
        EXPECT_EQ(0u, layout(*loaded, "A").glyphs);
    }
}

TEST_F(FontTest, GeometryExpandsPlaceholdersAndCountsDrawnGlyphs) {
    Font* plain = font("plain");
    // No action is mapped: "{a}" becomes its own name in capitals.
    Font::TextGeometry geometry = plain->createTextGeometry("{a}B", 0.0f, 0, false, Geometry::Left, false);
    // Two glyphs at 4 vertices and 6 indices each. The counts are of what is drawn, not of the
    // four characters passed in.
    EXPECT_EQ(8u, geometry.vertexCount);
    EXPECT_EQ(12u, geometry.indexCount);
    EXPECT_EQ(V2f(19, 33), geometry.size);
    // Float 16 is the left edge of the second quad. It is 9 as in plain "AB", so kerning applies
    // between expanded text and what follows it.
    EXPECT_EQ(9.0f, geometry.vertices[16]);
}

TEST_F(FontTest, PlaceholderDisplayNames) {
    struct Case {
        const char* label;
        Font::InputBinding binding;
        const char* display;
    };
    // A pad button wins over the key only while a pad is connected, and a mouse button wins over
    // the key. A key that counts as unbound, such as 305, gives the action's name in capitals,
    // whereas a bound value with no name, such as 200, gives an empty text.
    const Case cases[] = {
        {"pad button with a pad connected", {14, 5, 32, true}, "CROSS"},
        {"pad button without a pad: the key", {14, 5, 32, false}, "SPACE"},
        {"mouse button before the key", {17, 1, 97, true}, "RIGHT"},
        {"letter key", {17, 5, 97, false}, "A"},
        {"nothing bound: the action", {17, 5, 305, true}, "JUMP"},
        {"value without a name", {17, 5, 200, false}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.display, Font::displayNameOf("jump", c.binding));
    }
}

// A placeholder names what the player mapped the action to.
TEST_F(FontTest, PlaceholdersReadTheMappings) {
    // Only the key is mapped, so the name shown has to come from it.
    MappingManager::instance().setMapping("flap", 0, MappingManager::noButton, MappingManager::noAxis, 32,
                                          MappingManager::noMouseButton);
    EXPECT_EQ("press SPACE", Font::expandPlaceholders("press {flap}"));
    EXPECT_EQ("press DIVE", Font::expandPlaceholders("press {dive}"));
    // TearDown doesn't clear the mappings. One left for "flap" would turn up in other tests that
    // expand {flap} and expect FLAP.
    MappingManager::instance().clear();
}

TEST_F(FontTest, PlaceholderScanning) {
    // A brace that is never closed, or never opened, stays in the text as it is. In the last case
    // the second "{" is copied as plain text, so "jump}" after it opens no placeholder.
    const std::pair<const char*, const char*> cases[] = {
        {"press {Jump} now", "press JUMP now"},
        {"{jump}{flap}", "JUMPFLAP"},
        {"open {jump", "open {jump"},
        {"end {", "end {"},
        {"} {x}", "} X"},
        // An empty name gives an empty text, and the byte after its "}" is
        // not looked at.
        {"{}{jump}", "{jump}"},
    };
    for (const auto& [text, expanded] : cases) {
        EXPECT_EQ(expanded, Font::expandPlaceholders(text)) << text;
    }
}

TEST_F(FontTest, ManagerReadsAndWritesFontElements) {
    // The package folder holds plain.fnt, the base folder the rest.
    const std::string packageFolder = dir.path();
    const std::string baseFolder = dir.path() + "data/fonts/";
    // A file found in the package folder is taken from there; any other name resolves into the
    // base folder. This test writes no file there, so the path is built without the file having to
    // exist.
    for (const auto& [file, path] : {std::pair<std::string, std::string>{"plain.fnt", dir.file("plain.fnt")},
                                     {"menu/menu.fnt", baseFolder + "menu/menu.fnt"}}) {
        TiXmlElement element("font");
        element.SetAttribute("name", "menuFont");
        element.SetAttribute("filename", file.c_str());
        // The caller owns the definition that parsing returns.
        std::unique_ptr<Font::Definition> definition(
            FontManager::parseDefinition(element, packageFolder.c_str(), baseFolder.c_str()));
        EXPECT_EQ(path, definition->path.c_str());
        // The element carries no scope, and parsing leaves it empty.
        EXPECT_TRUE(definition->scope.empty());
    }

    FontManager& manager = FontManager::instance();
    auto define = [&](const char* name, const char* path, const char* scope) {
        auto def = std::make_unique<Font::Definition>();
        def->path = FixedSymbol(path);
        def->scope = FixedSymbol(scope);
        manager.addDefinition(FixedSymbol(name), std::move(def));
    };
    // Added out of alphabetical order and with one foreign scope, to show that a save sorts by
    // name and writes only the scope asked for. File names are written relative to the fonts
    // folder, with "sub/" kept.
    define("zeta", "/x/data/fonts/z.fnt", "level");
    define("alpha", "/x/data/fonts/sub/a.fnt", "level");
    define("other", "/x/data/fonts/o.fnt", "project");
    manager.refresh();
    TiXmlElement parent("root");
    manager.saveDefinitions(parent, FixedSymbol("level"));
    EXPECT_EQ("<root><font name=\"alpha\" filename=\"sub/a.fnt\" /><font name=\"zeta\" filename=\"z.fnt\" /></root>",
              xmlText(parent, false));
}

TEST_F(FontTest, InitBuildsThePersistentEditorFont) {
    // The page has to be there under the font's name before init runs. It is created without being
    // persistent, so the flag checked at the end was set by the calls that follow.
    page("editorFont", 64, 64);
    FontManager& manager = FontManager::instance();
    manager.init();
    EXPECT_EQ(FixedSymbol("defaultFont"), manager.defaultName());
    Font* editor = manager.find(FixedSymbol("editorFont"));
    ASSERT_NE(nullptr, editor);
    EXPECT_TRUE(editor->isPersistent());
    manager.refresh();
    // The same object, not one loaded anew: pointers held to the editor's font stay valid over a
    // refresh.
    EXPECT_EQ(editor, manager.find(FixedSymbol("editorFont")));
    // Its page texture is kept with it.
    TextureManager::instance().refresh();
    ASSERT_NE(nullptr, TextureManager::instance().find(FixedSymbol("editorFont")));
    EXPECT_TRUE(TextureManager::instance().find(FixedSymbol("editorFont"))->isPersistent());
}

} // namespace KestraneTest
