/*
 * Checks what the base renderer, the skins and the image controls draw by reading back the calls a
 * recording renderer has stored. A test draws something, filters the calls by kind, "rect" or
 * "textured", and compares rectangles, colours and texture coordinates, often in drawing order.
 * Calls pile up in the recorder, so a test clears them before the next drawing it wants to count.
 * Textures get their size by name before they are loaded, and counters of loads and frees show who
 * releases them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/ImagePanel.h"
#include "ui/tulved/gwen/TexturedSkin.h"

// A named namespace: these sources are compiled in batches, and an unnamed
// one would carry the using-declarations below into the next source.
namespace GwenKitRendererTests {

using namespace TulvedKitTest;
using Gwen::Rect;

// Keeps the order of the calls, so comparing the result with a list checks the drawing order as
// well.
std::vector<Rect> kitRendererRects(const KitRecordingRenderer& r) {
    std::vector<Rect> out;
    for (const auto& c : r.only("rect")) out.push_back(c.rect);
    return out;
}

TEST(GwenRenderer, TranslateAddsTheOffsetThenScalesAndRoundsUp) {
    KitRecordingRenderer r;
    r.SetRenderOffset(Gwen::Point(10, 20));
    r.SetScale(1.5f);
    Rect rect(1, 1, 3, 5);
    r.Translate(rect);
    // x is (1 + 10) * 1.5 = 16.5, rounded up to 17, and y is (1 + 20) * 1.5 = 31.5, up to 32. The
    // size takes no offset: 3 * 1.5 = 4.5 becomes 5 and 5 * 1.5 = 7.5 becomes 8.
    EXPECT_EQ(rect, Rect(17, 32, 5, 8));
    int x = -3, y = 0;
    r.Translate(x, y);
    // (-3 + 10) * 1.5 = 10.5 goes up to 11, while y is exactly 30 and stays.
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 30);

    // The clip region is kept with the offset added, unscaled.
    r.SetClipRegion(Rect(0, 0, 100, 100));
    r.AddClipRegion(Rect(80, 70, 50, 50));
    // The offset moves the added region to (90, 90), and the existing one ends at 100, which
    // leaves 10 by 10.
    EXPECT_EQ(r.ClipRegion(), Rect(90, 90, 10, 10));
    r.AddClipRegion(Rect(200, 0, 5, 5));
    EXPECT_FALSE(r.ClipRegionVisible());
}

TEST(GwenRenderer, TheBaseOutlinesPixelsAndMissingImagesAreFilledRectangles) {
    KitRecordingRenderer r;
    r.DrawLinedRect(Rect(10, 20, 30, 40));
    // Top, bottom, left, right. The far edges lie inside the rectangle, at 20 + 40 - 1 = 59 and 10
    // + 30 - 1 = 39, and the corner pixels are drawn twice.
    EXPECT_EQ(kitRendererRects(r), (std::vector<Rect>{{10, 20, 30, 1}, {10, 59, 30, 1}, {10, 20, 1, 40}, {39, 20, 1, 40}}));
    r.calls.clear();
    r.DrawPixel(3, 4);
    r.DrawMissingImage(Rect(1, 2, 3, 4));
    const auto rects = r.only("rect");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].rect, Rect(3, 4, 1, 1));
    EXPECT_EQ(rects[1].rect, Rect(1, 2, 3, 4));
    EXPECT_EQ(rects[1].color, Gwen::Color(188, 0, 0, 255));

    r.calls.clear();
    r.DrawShavedCornerRect(Rect(0, 0, 10, 8), true);
    // Here the sides are one pixel shorter at both ends and the corners stay empty.
    EXPECT_EQ(kitRendererRects(r), (std::vector<Rect>{{1, 0, 8, 1}, {1, 7, 8, 1}, {0, 1, 1, 6}, {9, 1, 1, 6}}));
    r.calls.clear();
    r.DrawShavedCornerRect(Rect(0, 0, 10, 8));
    // Without the flag the sides are shortened by two at both ends, 10 - 4 = 6 and 8 - 4 = 4, and
    // a single pixel one step inside joins them at each corner.
    EXPECT_EQ(kitRendererRects(r), (std::vector<Rect>{{1, 1, 1, 1}, {8, 1, 1, 1}, {1, 6, 1, 1}, {8, 6, 1, 1},
                                                       {2, 0, 6, 1}, {2, 7, 6, 1}, {0, 2, 1, 4}, {9, 2, 1, 4}}));
}

TEST(GwenSkin, ArrowsAndTheCheckAreCellsOfAFiveByFiveGrid) {
    KitRecordingRenderer r;
    KitPlainSkin skin;
    skin.SetRender(&r);
    r.SetDrawColor(Gwen::Color(9, 8, 7, 255));
    skin.DrawArrowDown(Rect(0, 0, 10, 10));
    const auto rects = r.only("rect");
    // Row 1 whole, row 2 the middle three, row 3 the centre.
    ASSERT_EQ(rects.size(), 9u);
    // A cell is 10 / 5 = 2 pixels wide and high, so row 1 starts at y = 2. Rectangle 4 ends that
    // row, and rectangle 8 is column 2 of row 3, at (4, 6).
    EXPECT_EQ(rects[0].rect, Rect(0, 2, 2, 2));
    EXPECT_EQ(rects[4].rect, Rect(8, 2, 2, 2));
    EXPECT_EQ(rects[8].rect, Rect(4, 6, 2, 2));
    for (const auto& c : rects) EXPECT_EQ(c.color, Gwen::Color(9, 8, 7, 255));
    for (auto draw : {&Gwen::Skin::Base::DrawArrowUp, &Gwen::Skin::Base::DrawArrowLeft,
                      &Gwen::Skin::Base::DrawArrowRight}) {
        r.calls.clear();
        (skin.*draw)(Rect(0, 0, 5, 5));
        EXPECT_EQ(r.only("rect").size(), 9u);
    }
    r.calls.clear();
    skin.DrawCheck(Rect(0, 0, 5, 5));
    EXPECT_EQ(r.only("rect").size(), 10u);
    EXPECT_EQ(skin.GetDefaultFont()->facename, "editorFont");
    EXPECT_FLOAT_EQ(skin.GetDefaultFont()->size, 10.0f);
}

TEST(GwenTexturedSkin, InitLoadsTheTextureAndCutsTheRegionsFromIt) {
    KitRecordingRenderer r;
    r.textureSizes["skinTexture"] = Gwen::Point(256, 256);
    {
        // The inner block destroys the skin before the count of freed textures is read.
        Gwen::Skin::TexturedBase skin;
        skin.SetRender(&r);
        skin.Init("skinTexture");
        EXPECT_EQ(skin.GetTexture().width, 256);
        EXPECT_EQ(skin.GetDefaultFont()->facename, "Arial");
        EXPECT_FLOAT_EQ(skin.GetDefaultFont()->size, 15.0f);
        EXPECT_EQ(skin.m_colControlBorderHighlight, Gwen::Color(255, 255, 255, 255));

        KitCanvasFixture f;
        auto* button = new Gwen::Controls::Button(f.canvas.get());
        button->SetBounds(0, 0, 40, 30);
        // The button supplies just the bounds; the skin draws to r, not to the fixture's own
        // renderer.
        skin.DrawButton(button, true, true);
        const auto parts = r.only("textured");
        ASSERT_EQ(parts.size(), 18u) << "pressed, then hovered over it";
        // The pressed nine-patch's corner: 8 x 8 at the top-left, cut from
        // (194, 50) of the 256 x 256 texture.
        EXPECT_EQ(parts[0].rect, Rect(0, 0, 8, 8));
        // uv holds left, top, right and bottom as fractions of the texture, so the bottom is (50 +
        // 8) / 256.
        EXPECT_FLOAT_EQ(parts[0].uv[0], 194.0f / 256.0f);
        EXPECT_FLOAT_EQ(parts[0].uv[1], 50.0f / 256.0f);
        EXPECT_FLOAT_EQ(parts[0].uv[3], 58.0f / 256.0f);
        // What remains between the 8-pixel borders: 40 - 16 = 24 and 30 - 16 = 14.
        EXPECT_EQ(parts[4].rect, Rect(8, 8, 24, 14)) << "the centre stretches";
        EXPECT_EQ(parts[8].rect, Rect(32, 22, 8, 8));
        // Part 9 begins the second nine-patch, the hovered one.
        EXPECT_FLOAT_EQ(parts[9].uv[1], 25.0f / 256.0f);

        r.calls.clear();
        skin.DrawCheckBox(button, true, false);
        ASSERT_EQ(r.only("textured").size(), 1u);
        EXPECT_EQ(r.only("textured")[0].rect, Rect(0, 0, 40, 30));
        EXPECT_FLOAT_EQ(r.only("textured")[0].uv[0], 92.0f / 256.0f);
        EXPECT_FLOAT_EQ(r.only("textured")[0].uv[2], 102.0f / 256.0f);
    }
    EXPECT_EQ(r.freedTextures, 1) << "the skin frees its texture";
}

TEST(GwenImagePanel, AnImageIsLoadedByNameDrawnStretchedAndFreed) {
    {
        KitCanvasFixture f;
        f.renderer.textureSizes["icon"] = Gwen::Point(16, 12);
        auto* image = new Gwen::Controls::ImagePanel(f.canvas.get());
        image->SetImage("icon");
        EXPECT_TRUE(image->SizeToContents());
        EXPECT_EQ(image->GetBounds(), Rect(0, 0, 16, 12));
        image->SetBounds(5, 6, 32, 24);
        image->SetUV(0.5f, 0, 1, 1);
        f.frame();
        const auto drawn = f.renderer.only("textured");
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].texture, "icon");
        EXPECT_EQ(drawn[0].rect, Rect(5, 6, 32, 24));
        EXPECT_FLOAT_EQ(drawn[0].uv[0], 0.5f);
        EXPECT_FALSE(image->GetMouseInputEnabled());

        // A button's picture sits at its left edge, centred in height.
        auto* button = new Gwen::Controls::Button(f.canvas.get());
        button->SetBounds(100, 100, 60, 20);
        button->SetImage("icon");
        f.frame();
        // The y is 100 + (20 - 12) / 2 = 104, and the picture is inset by 2 from the left. The
        // button was added after the panel, so its picture is the last call.
        EXPECT_EQ(f.renderer.only("textured").back().rect, Rect(102, 104, 16, 12));
        button->SetImage("");
        EXPECT_EQ(button->GetImage(), nullptr);
        // Panel and button each loaded "icon" for themselves, so dropping the button's picture
        // frees one texture and leaves the panel's alive until the canvas goes.
        EXPECT_EQ(f.renderer.loadedTextures, 2);
        EXPECT_EQ(f.renderer.freedTextures, 1);
        f.canvas.reset();
        EXPECT_EQ(f.renderer.freedTextures, 2);
    }
}

} // namespace GwenKitRendererTests
