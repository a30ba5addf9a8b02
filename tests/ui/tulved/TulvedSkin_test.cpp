/*
 * Checks what the editor skin draws without a screen: the skin is given a renderer that records
 * its calls, and the tests compare the recorded rectangles, colours and texture coordinates with
 * expected numbers. The real skin image is decoded for each test, so that its size gives the
 * coordinates and its pixels can be examined. The drawing tests call the skin's Draw methods on
 * one bare control and read the result back through drawn(). The record grows until it is cleared,
 * so a test that draws in several rounds clears it before each round.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>
#include "resources/TextureImage.h"
#include "support/TestPaths.h"
#include "ui/tulved/KitRecordingRenderer.h"
#include "ui/tulved/window/TulvedSkin.h"
#include "ui/tulved/gwen/Controls/Base.h"

namespace {

using TulvedKitTest::KitDrawCall;
using Gwen::Skin::Texturing::TextureRegion;

class TulvedSkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = KestraneTest::sourceDir() + "/data/global/textures/editor/DarkSkin2.png";
        ASSERT_TRUE(TUL::TextureImage::decode(path.c_str(), image)) << path;
        // The transparency check in the last test steps four bytes a pixel and reads the fourth,
        // so another channel count would make it look at the wrong bytes.
        ASSERT_EQ(image.channels, 4);
        // The size is entered under the name that Init gets, and before Init, so that it is there
        // when the skin turns pixel rectangles into fractions of the texture.
        renderer.textureSizes["defaultSkin"] = Gwen::Point(static_cast<int>(image.width), static_cast<int>(image.height));
        skin.SetRender(&renderer);
        skin.Init("defaultSkin");
        control.SetBounds(10, 20, 100, 60);
        // Drops whatever the setup recorded, so that a test's call indices count from its own
        // first draw.
        renderer.calls.clear();
    }

    // This and the overload below give left, top, right, bottom in the same order, so a recorded
    // call can be compared directly with a region of the skin.
    static std::vector<float> uvOf(const KitDrawCall& call) {
        return {call.uv[0], call.uv[1], call.uv[2], call.uv[3]};
    }
    static std::vector<float> uvOf(const TextureRegion& r) { return {r.uLeft, r.vTop, r.uRight, r.vBottom}; }
    static std::vector<int> rgba(Gwen::Color c) { return {c.r, c.g, c.b, c.a}; }
    static std::vector<int> rectOf(const Gwen::Rect& r) { return {r.x, r.y, r.w, r.h}; }
    // Keeps the three operations that put something on the screen, in recorded order, so that
    // other recorded operations between them do not shift the indices the tests rely on. The
    // result is a copy and outlives a clearing of the record.
    std::vector<KitDrawCall> drawn() const {
        std::vector<KitDrawCall> out;
        for (const KitDrawCall& c : renderer.calls)
            if (c.op == "rect" || c.op == "textured" || c.op == "material") out.push_back(c);
        return out;
    }

    TUL::TextureImage::Image image;
    // Declared before the skin, which is given its address, and so destroyed after it.
    TulvedKitTest::KitRecordingRenderer renderer;
    Gwen::Skin::TulvedSkin skin;
    Gwen::Controls::Base control{nullptr};
};

TEST_F(TulvedSkinTest, APressedHoveredButtonDrawsThePressedPictureThenTheHoveredOne) {
    skin.DrawButton(&control, true, true);
    const std::vector<KitDrawCall> calls = drawn();
    // A bordered picture is drawn as nine parts, so 18 calls are two whole pictures: the pressed
    // one at indices 0 to 8 and the hovered one over it from index 9.
    ASSERT_EQ(calls.size(), 18u);
    EXPECT_EQ(uvOf(calls[0]), uvOf(skin.Textures.ButtonPressed.part(0)));
    EXPECT_EQ(uvOf(calls[9]), uvOf(skin.Textures.ButtonHovered.part(0)));
    EXPECT_EQ(rgba(calls[9].color), (std::vector<int>{255, 255, 255, 255}));
}

// A window that can be closed shows its close button: a box, lit while
// the pointer is over it, with a cross in another colour along both its
// diagonals, all inside the button's own rectangle.
TEST_F(TulvedSkinTest, AWindowsCloseButtonDrawsACrossInsideItself) {
    control.SetBounds(200, 10, 24, 24);
    std::vector<std::vector<int>> boxColours;
    // The plain state comes first, so boxColours[0] is the unlit box and boxColours[1] the lit
    // one.
    for (bool hovered : {false, true}) {
        SCOPED_TRACE(hovered ? "hovered" : "not hovered");
        renderer.calls.clear();
        skin.DrawWindowCloseButton(&control, false, hovered, false);
        const std::vector<KitDrawCall> calls = drawn();
        ASSERT_GT(calls.size(), 4u);
        for (const KitDrawCall& c : calls) {
            // The control sits at 200, 10, yet the limits are 0 and 24, because the skin draws in
            // the control's own coordinates.
            EXPECT_GE(c.rect.x, 0);
            EXPECT_GE(c.rect.y, 0);
            EXPECT_LE(c.rect.x + c.rect.w, 24);
            EXPECT_LE(c.rect.y + c.rect.h, 24);
        }
        const Gwen::Rect box = calls[0].rect;
        boxColours.push_back(rgba(calls[0].color));
        int falling = 0, rising = 0;
        for (std::size_t i = 1; i < calls.size(); ++i) {
            const KitDrawCall& mark = calls[i];
            EXPECT_NE(rgba(mark.color), boxColours.back()) << "a mark of the cross in the box's colour";
            // Offsets are taken from the box's corner. In a box 12 wide, a mark at 3,3 lies on the
            // falling diagonal and one at 7,3 on the rising one, since 7 + 3 = 12 - 2. A mark at
            // 5,5, where the two meet, counts as falling only.
            const int dx = mark.rect.x - box.x, dy = mark.rect.y - box.y;
            if (dx == dy) ++falling;
            else if (dx + dy == box.w - 2) ++rising;
            else ADD_FAILURE() << "a mark off the box's diagonals at " << dx << "," << dy;
        }
        // Each diagonal needs more marks than half the box's width, so a short stub of a cross
        // does not pass.
        EXPECT_GT(falling, box.w / 2);
        EXPECT_GT(rising, box.w / 2);
    }
    EXPECT_NE(boxColours[0], boxColours[1]) << "the box does not light under the pointer";
}

TEST_F(TulvedSkinTest, ASliderOfTwelveNotchesMarksEveryFifthLongAndEveryTenthWide) {
    control.SetBounds(0, 0, 240, 20);
    skin.DrawSlider(&control, true, 12, 10);
    const std::vector<KitDrawCall> calls = drawn();
    ASSERT_EQ(calls.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        const bool tenth = i % 10 == 0, fifth = i % 5 == 0;
        // Notches are 20 pixels apart. Notch 1 is one pixel wide at x 24; notch 10 is three wide
        // at 5 + 200 - 1 - 1 = 203, so its middle column is 204, where a narrow notch would stand.
        // The extra pixel to the left keeps wide notches centred.
        const int x = 5 + 20 * i - 1 - (tenth ? 1 : 0);
        EXPECT_EQ(rectOf(calls[i].rect), (std::vector<int>{x, 5, tenth ? 3 : 1, fifth ? 10 : 5})) << "notch " << i;
        EXPECT_EQ(rgba(calls[i].color), rgba(skin.m_colDim));
    }
    // A count of zero is accepted and leaves no marks.
    renderer.calls.clear();
    skin.DrawSlider(&control, true, 0, 10);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(TulvedSkinTest, ScrollBarAlphaScalesTheBarTo128AndTheHandleTo255) {
    for (const auto& [alpha, bar, handle] : {std::tuple{0.0f, 0, 0}, std::tuple{1.0f, 128, 255}}) {
        renderer.calls.clear();
        skin.DrawScrollBar(&control, false, false, alpha);
        skin.DrawScrollBarBar(&control, false, false, false, alpha);
        const std::vector<KitDrawCall> calls = drawn();
        // One plain rectangle for the bar and nine parts for the handle. The calls are made even
        // at alpha 0, and the fade changes only the alpha, never the red, green and blue.
        ASSERT_EQ(calls.size(), 10u);
        EXPECT_EQ(rgba(calls[0].color), (std::vector<int>{33, 33, 33, bar}));
        EXPECT_EQ(rgba(calls[1].color), (std::vector<int>{255, 255, 255, handle}));
        EXPECT_EQ(uvOf(calls[1]), uvOf(skin.EditorTextures.ScrollBarHandle.part(0)));
    }
}

TEST_F(TulvedSkinTest, APopUpDrawsItsArrowOnlyOnTheTopOrLeftAndAlwaysInsetsItsBody) {
    struct Case {
        int side;
        std::vector<int> arrow;  // empty: no arrow
    };
    // The arrow is centred along its edge of the 100 by 60 control: (100 - 24) / 2 = 38 across for
    // side 8, and (60 - 24) / 2 = 18 down for side 2.
    for (const Case& c : {Case{8, {38, 0, 24, 13}}, Case{2, {0, 18, 13, 24}}, Case{4, {}}, Case{16, {}}}) {
        renderer.calls.clear();
        skin.DrawPopUpWindow(&control, 20, c.side, true);
        const std::vector<KitDrawCall> calls = drawn();
        // Nine calls make the body. The arrow, if there is one, is recorded before them, which
        // moves the body's first part to index 1.
        ASSERT_EQ(calls.size(), c.arrow.empty() ? 9u : 10u) << c.side;
        if (!c.arrow.empty()) {
            EXPECT_EQ(rectOf(calls[0].rect), c.arrow) << c.side;
            const auto& arrow = c.side == 8 ? skin.EditorTextures.PopUpArrowTop : skin.EditorTextures.PopUpArrowLeft;
            EXPECT_EQ(uvOf(calls[0]), uvOf(arrow.region()));
        }
        // The body's top-left corner sits 13 pixels in.
        const KitDrawCall& corner = calls[c.arrow.empty() ? 0 : 1];
        // The inset equals the arrow's depth of 13, so the arrow fills the gap between the
        // control's edge and the body. Sides without an arrow keep the same gap.
        EXPECT_EQ(corner.rect.x, 13) << c.side;
        EXPECT_EQ(corner.rect.y, 13) << c.side;
        EXPECT_EQ(uvOf(corner), uvOf(skin.Textures.WindowFocused.part(0)));
    }
}

TEST_F(TulvedSkinTest, AHoveredPillIsWhiteWhateverItsColour) {
    const Gwen::Color red(200, 0, 0, 255);
    struct Case {
        bool depressed, hovered;
        const Gwen::Skin::Texturing::Bordered* region;
        std::vector<int> tint;
    };
    // The first row sets both flags to show that hovering wins over being pressed, for the picture
    // as well as for the tint.
    for (const Case& c : {Case{true, true, &skin.EditorTextures.PillHovered, {255, 255, 255, 255}},
                          Case{true, false, &skin.EditorTextures.PillPressed, {200, 0, 0, 255}},
                          Case{false, false, &skin.EditorTextures.PillNormal, {200, 0, 0, 255}}}) {
        renderer.calls.clear();
        skin.DrawPill(&control, c.depressed, c.hovered, red);
        const std::vector<KitDrawCall> calls = drawn();
        ASSERT_EQ(calls.size(), 9u);
        EXPECT_EQ(uvOf(calls[0]), uvOf(c.region->part(0)));
        EXPECT_EQ(rgba(calls[0].color), c.tint);
    }
}

TEST_F(TulvedSkinTest, ListBoxesTreesAndTreeNodesDrawNothing) {
    skin.DrawListBox(&control);
    skin.DrawTreeControl(&control);
    skin.DrawTreeNode(&control, true, true, 16, 40, 8, 30, true);
    skin.DrawPropertyTreeNode(&control, 4, 4);
    // The four calls share one record, so a single rectangle from any of them fails here.
    EXPECT_TRUE(drawn().empty());
}

TEST_F(TulvedSkinTest, AnIconIndexOutsideItsTableDrawsNothing) {
    // 16 and 32 are the first indices past the button and menu tables, and -1 lies below both, so
    // the range check is tried at its edges.
    for (int index : {-1, 16, 1000}) skin.DrawImageButton(&control, false, false, index);
    for (int index : {-1, 32, 1000}) skin.DrawImageMenuItem(&control, false, false, index);
    EXPECT_TRUE(drawn().empty());

    // The last valid index of each table. Button icon 15 is the tenth in the second column, at 85,
    // 13 * 9 = 117. Menu icon 31 is found at 32 * 15 + 16 = 496, the place of menuIcons[63], so
    // menu indices count from entry 32 of that array.
    skin.DrawImageButton(&control, false, true, 15);
    skin.DrawImageMenuItem(&control, true, false, 31);
    const std::vector<KitDrawCall> calls = drawn();
    ASSERT_EQ(calls.size(), 2u);
    const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
    EXPECT_EQ(uvOf(calls[0]), (std::vector<float>{85 / w, 117 / h, 98 / w, 130 / h}));
    EXPECT_EQ(rgba(calls[0].color), rgba(skin.m_colAccent));
    EXPECT_EQ(uvOf(calls[1]), (std::vector<float>{496 / w, 232 / h, 512 / w, 248 / h}));
    EXPECT_EQ(rgba(calls[1].color), rgba(skin.m_colAccent));
}

TEST_F(TulvedSkinTest, EveryRegionIsCutFromItsPixelsAndShowsSomethingInTheImage) {
    struct Region {
        std::string name;
        TextureRegion uv;  // the whole region
        int x, y, w, h;
    };
    std::vector<Region> regions;
    // Rebuilds the whole region from two opposite corners: left and top of part 0, right and
    // bottom of part 8.
    auto bordered = [&](const char* name, const Gwen::Skin::Texturing::Bordered& b, int x, int y, int w, int h) {
        regions.push_back({name, {b.part(0).uLeft, b.part(0).vTop, b.part(8).uRight, b.part(8).vBottom}, x, y, w, h});
    };
    auto single = [&](const std::string& name, const Gwen::Skin::Texturing::Single& s, int x, int y, int w, int h) {
        regions.push_back({name, s.region(), x, y, w, h});
    };
    const auto& t = skin.Textures;
    const auto& e = skin.EditorTextures;
    bordered("ButtonNormal", t.ButtonNormal, 194, 0, 24, 24);
    bordered("ButtonHovered", t.ButtonHovered, 194, 25, 24, 24);
    bordered("ButtonPressed", t.ButtonPressed, 194, 50, 24, 24);
    bordered("MenuStrip", t.MenuStrip, 194, 75, 62, 21);
    bordered("MenuPadded", t.MenuPadded, 194, 97, 62, 32);
    bordered("MenuPlain", t.MenuPlain, 194, 130, 62, 32);
    bordered("Shadow", t.Shadow, 223, 0, 32, 32);
    bordered("TextBoxNormal", t.TextBoxNormal, 0, 122, 24, 24);
    bordered("TextBoxFocus", t.TextBoxFocus, 25, 122, 24, 24);
    bordered("WindowFocused", t.WindowFocused, 0, 0, 32, 40);
    bordered("WindowUnfocused", t.WindowUnfocused, 32, 0, 32, 40);
    single("CheckBoxOff", t.CheckBoxOff, 80, 100, 10, 10);
    single("CheckBoxOn", t.CheckBoxOn, 92, 100, 10, 10);
    single("RadioOff", t.RadioOff, 110, 97, 16, 16);
    single("RadioOn", t.RadioOn, 127, 97, 16, 16);
    single("TreeOpen", t.TreeOpen, 159, 99, 11, 11);
    single("TreeClosed", t.TreeClosed, 169, 99, 11, 11);
    bordered("ScrollBarHandle", e.ScrollBarHandle, 203, 187, 10, 10);
    bordered("PillNormal", e.PillNormal, 136, 0, 24, 16);
    bordered("PillPressed", e.PillPressed, 136, 16, 24, 16);
    bordered("PillHovered", e.PillHovered, 136, 32, 24, 16);
    single("KeyframeMark", e.KeyframeMark, 180, 98, 13, 13);
    single("PopUpArrowTop", e.PopUpArrowTop, 64, 122, 24, 13);
    single("PopUpArrowLeft", e.PopUpArrowLeft, 88, 122, 13, 24);
    single("MaterialPreview", e.MaterialPreview, 0, 49, 32, 32);
    single("ColorLerpOverlay", e.ColorLerpOverlay, 128, 162, 64, 64);
    single("SliderKnob", e.SliderKnob, 176, 128, 9, 8);
    single("TreeOpenAlt", e.TreeOpenAlt, 159, 90, 9, 9);
    single("TreeClosedAlt", e.TreeClosedAlt, 169, 90, 9, 9);
    // Icons 0 to 15 take the even 16-pixel columns and 16 to 31 the odd ones between them: icon 1
    // is at x 32, icon 17 at 32 + 16 = 48.
    for (int i = 0; i < 32; ++i)
        single("menuIcons " + std::to_string(32 + i), skin.menuIcons[32 + i], 32 * (i % 16) + 16 * (i / 16), 232, 16, 16);
    // Six icons go down the first column and ten down the second: icon 5 is at 72,65 and icon 6 at
    // 85,0.
    for (int j = 0; j < 16; ++j)
        single("buttonIcons " + std::to_string(j), skin.buttonIcons[j], j < 6 ? 72 : 85, 13 * (j < 6 ? j : j - 6), 13, 13);

    const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
    // Both sizes are powers of two, so dividing whole pixel numbers by them is exact in a float
    // and the regions can be compared without a tolerance.
    EXPECT_EQ(w, 512.0f);
    EXPECT_EQ(h, 256.0f);
    for (const Region& r : regions) {
        const TextureRegion expected{r.x / w, r.y / h, (r.x + r.w) / w, (r.y + r.h) / h};
        EXPECT_EQ(uvOf(r.uv), uvOf(expected)) << r.name;
        // These two stop the test before the pixel loop can index past the image.
        ASSERT_LE(r.x + r.w, static_cast<int>(image.width)) << r.name;
        ASSERT_LE(r.y + r.h, static_cast<int>(image.height)) << r.name;
        bool shows = false;
        // One pixel that is not fully transparent is enough, so both loops end at the first. Alpha
        // is the fourth byte of a pixel: for x 2, y 1 in an image 512 wide it is byte (512 + 2) *
        // 4 + 3 = 2059.
        for (int y = r.y; y < r.y + r.h && !shows; ++y)
            for (int x = r.x; x < r.x + r.w && !shows; ++x)
                shows = image.pixels[(std::size_t(y) * image.width + std::size_t(x)) * 4 + 3] != 0;
        EXPECT_TRUE(shows) << r.name << " is fully transparent";
    }
}

} // namespace
