/*
 * Checks the GUI renderer without a screen, by reading the GL calls and vertices that the
 * fixture's backend recorded. A typical test makes its calls between Begin and End and then looks
 * at how the quads were grouped into batches, in which order textures were bound, and what
 * position, colour or texture coordinate a vertex carries. Text expectations are computed from the
 * loaded font itself, so they follow the font file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include "ui/tulved/TulvarDrawFixture.h"
#include "ui/tulved/window/TulvarRenderer.h"

namespace {

using TulvarDrawTest::TulvarDrawFixture;
using Vertices = std::vector<TUL::GL::RecordingBackend::DrawnVertex>;

// Adds a renderer to the loaded skin, font and camera. Each test gets a fresh one, so no default
// font or draw colour carries over from another test.
class TulvarRendererTest : public TulvarDrawFixture {
protected:
    // The kit texture of an engine texture name, loaded by the renderer.
    Gwen::Texture texture(const char* name) {
        Gwen::Texture t;
        t.name = name;
        renderer.LoadTexture(&t);
        return t;
    }
    // Whether GL_TEXTURE_2D was on at each draw call, in order.
    std::vector<bool> texturingAtDraws() const {
        // Replays the recorded calls, taking texturing to be off at the start, and notes the state
        // whenever a draw call comes by.
        std::vector<bool> out;
        bool on = false;
        for (const TUL::GL::Call& call : gl.calls) {
            // Blending and the scissor test are switched through the same two functions, so the
            // argument has to be compared as well.
            if ((call.function == "glEnable" || call.function == "glDisable") && call.args[0] == GL_TEXTURE_2D)
                on = call.function == "glEnable";
            if (call.function == "glDrawArrays" || call.function == "glDrawElements") out.push_back(on);
        }
        return out;
    }
    // The sum of the font's advances and kernings over the text.
    int advanceOf(const std::string& text) const {
        // No character precedes the first one, and -1 keeps it from finding a kerning pair.
        // Characters that the font lacks add nothing and do not become the previous one.
        int width = 0, previous = -1;
        for (char c : text) {
            const TUL::Font::Glyph* glyph = editorFont->glyph(c);
            if (!glyph) continue;
            width += glyph->xadvance;
            auto kern = glyph->kerning.find(previous);
            if (kern != glyph->kerning.end()) width += kern->second;
            previous = c;
        }
        return width;
    }

    Gwen::Renderer::Tulvar renderer;
};

// 683 quads make 4098 vertices, three more than the 4095 of a full batch. The first batch
// therefore takes 682 quads and one triangle of the last, and the second batch takes the other
// triangle.
TEST_F(TulvarRendererTest, TheQuadAtTheFlushPointSplitsBetweenTwoBatchesWithoutLosingATriangle) {
    renderer.Begin();
    for (int i = 0; i < 683; ++i) renderer.DrawFilledRect(Gwen::Rect(i, 0, 1, 2));
    renderer.End();

    ASSERT_EQ(gl.drawn.size(), 2u);
    EXPECT_EQ(gl.drawn[0].vertices.size(), 4095u);
    EXPECT_EQ(gl.drawn[1].vertices.size(), 3u);
    Vertices all = gl.drawn[0].vertices;
    all.insert(all.end(), gl.drawn[1].vertices.begin(), gl.drawn[1].vertices.end());
    ASSERT_EQ(all.size(), 683u * 6u);
    // Every quad's six corners in order: (x, 0), (x+1, 0), (x, 2), (x+1, 0), (x+1, 2), (x, 2).
    const float dx[6] = {0, 1, 0, 1, 1, 0}, dy[6] = {0, 0, 2, 0, 2, 2};
    for (std::size_t i = 0; i < all.size(); ++i) {
        // i / 6 is the quad and i % 6 its corner: vertex 4095, the first of the second batch, is
        // corner 3 of quad 682 and lies at (683, 0).
        const float x = static_cast<float>(i / 6) + dx[i % 6];
        ASSERT_EQ(all[i].x, x) << "vertex " << i;
        ASSERT_EQ(all[i].y, dy[i % 6]) << "vertex " << i;
    }
}

// The x of each rectangle, 1 to 4, serves as its tag, so the first vertex of a batch tells which
// call it came from.
TEST_F(TulvarRendererTest, FilledAndTexturedRectanglesFlushAtEverySwitchInCallOrder) {
    Gwen::Texture skin = texture("defaultSkin");
    renderer.Begin();
    renderer.DrawFilledRect(Gwen::Rect(1, 0, 1, 1));
    renderer.DrawTexturedRect(&skin, Gwen::Rect(2, 0, 1, 1), 0.5f, 0.25f, 0.75f, 1.0f);
    renderer.DrawFilledRect(Gwen::Rect(3, 0, 1, 1));
    renderer.DrawTexturedRect(&skin, Gwen::Rect(4, 0, 1, 1));
    renderer.End();

    ASSERT_EQ(gl.drawn.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gl.drawn[i].vertices.size(), 6u);
        EXPECT_EQ(gl.drawn[i].vertices[0].x, static_cast<float>(i + 1));
    }
    EXPECT_EQ(texturingAtDraws(), (std::vector<bool>{false, true, false, true}));
    // Corner 0 is the top left and carries the first u; corner 4 is the bottom right and carries
    // the last v.
    EXPECT_EQ(gl.drawn[1].vertices[0].u, 0.5f);
    EXPECT_EQ(gl.drawn[1].vertices[4].v, 1.0f);
    EXPECT_EQ(gl.callsOf("glBindTexture").at(0).args[1], skinTexture->glName());
}

TEST_F(TulvarRendererTest, ADrawColourReachesOnlyTheVerticesAddedAfterIt) {
    renderer.Begin();
    renderer.SetDrawColor(Gwen::Color(255, 0, 0, 255));
    renderer.DrawFilledRect(Gwen::Rect(0, 0, 5, 5));
    renderer.SetDrawColor(Gwen::Color(0, 0, 255, 100));
    renderer.DrawFilledRect(Gwen::Rect(0, 0, 5, 5));
    renderer.End();

    // One batch for two colours: the colour travels with each vertex, so changing it needs no
    // flush.
    ASSERT_EQ(gl.drawn.size(), 1u);
    const Vertices& v = gl.drawn[0].vertices;
    ASSERT_EQ(v.size(), 12u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ((std::vector<int>{v[i].r, v[i].g, v[i].b, v[i].a}), (std::vector<int>{255, 0, 0, 255}));
    for (int i = 6; i < 12; ++i)
        EXPECT_EQ((std::vector<int>{v[i].r, v[i].g, v[i].b, v[i].a}), (std::vector<int>{0, 0, 255, 100}));
    // The last colour handed to GL is the last one set, not the one the batch began with.
    EXPECT_EQ(gl.callsOf("glColor4ubv").back(), (TUL::GL::Call{"glColor4ubv", {0, 0, 255, 100}}));
}

TEST_F(TulvarRendererTest, TextIsDrawnUntintedInTheDefaultFontAndLeavesTheColourWhite) {
    Gwen::Texture skin = texture("defaultSkin");
    renderer.Begin();
    renderer.SetDrawColor(Gwen::Color(255, 0, 0, 255));
    renderer.RenderText(nullptr, Gwen::Point(10, 20), "Inspector");
    renderer.DrawMaterialRect(&skin, nullptr, Gwen::Rect(0, 0, 8, 8));
    renderer.End();

    // Without a font the renderer's "editorFont" is loaded at its line height.
    EXPECT_EQ(renderer.DefaultFont().data, editorFont);
    EXPECT_EQ(renderer.DefaultFont().size, static_cast<float>(editorFont->lineHeight));
    ASSERT_EQ(gl.drawn.size(), 2u);
    const Vertices& text = gl.drawn[0].vertices;
    // Nine letters of one quad each.
    ASSERT_EQ(text.size(), 9u * 6u);
    for (const auto& v : text) EXPECT_EQ((std::vector<int>{v.r, v.g, v.b, v.a}), (std::vector<int>{255, 255, 255, 255}));
    // The line's top-left corner lies at the position, in whole pixels.
    float left = 1e9f, top = 1e9f;
    for (const auto& v : text) {
        // Starting from a huge value, these end as the smallest x and y of the text, which is its
        // top-left corner.
        left = std::min(left, v.x), top = std::min(top, v.y);
        EXPECT_EQ(v.x, std::round(v.x));
        EXPECT_EQ(v.y, std::round(v.y));
    }
    EXPECT_GE(left, 10.0f);
    EXPECT_GE(top, 20.0f);
    EXPECT_LT(top, 20.0f + static_cast<float>(editorFont->lineHeight));
    EXPECT_EQ(gl.callsOf("glBindTexture").at(0).args[1], fontPage->glName());
    // The material rectangle follows the text's white, not the red.
    for (const auto& v : gl.drawn[1].vertices)
        EXPECT_EQ((std::vector<int>{v.r, v.g, v.b, v.a}), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(gl.drawn[1].vertices.size(), 6u);
}

TEST_F(TulvarRendererTest, SkinQuadsPendingBeforeTextAreDrawnWithTheSkinTexture) {
    // A button draws its picture and its label in one clip.
    Gwen::Texture skin = texture("defaultSkin");
    renderer.Begin();
    renderer.DrawTexturedRect(&skin, Gwen::Rect(0, 0, 80, 24));
    renderer.RenderText(nullptr, Gwen::Point(20, 4), "Save");
    renderer.End();

    // Holds the texture name for a bind and 0 for a draw, so a single comparison covers both the
    // order and the textures.
    std::vector<std::pair<std::string, double>> order;  // binds and draws
    for (const TUL::GL::Call& call : gl.calls) {
        if (call.function == "glBindTexture") order.push_back({"bind", call.args[1]});
        if (call.function == "glDrawArrays" || call.function == "glDrawElements") order.push_back({"draw", 0});
    }
    // If the text bound its page before the waiting quad was drawn, two binds would come in a row
    // and the button's picture would be drawn from the font page.
    EXPECT_EQ(order, (std::vector<std::pair<std::string, double>>{
                         {"bind", skinTexture->glName()}, {"draw", 0}, {"bind", fontPage->glName()}, {"draw", 0}}));
    ASSERT_EQ(gl.drawn.size(), 2u);
    EXPECT_EQ(gl.drawn[0].vertices.size(), 6u);
}

TEST_F(TulvarRendererTest, MeasuredTextIsTheSumOfTheAdvancesByTheLineHeight) {
    const int lineHeight = editorFont->lineHeight;
    Gwen::Font asked("editorFont", 30.0f);
    const Gwen::Point inspector = renderer.MeasureText(&asked, "Inspector");
    EXPECT_EQ(inspector.x, advanceOf("Inspector"));
    EXPECT_GT(inspector.x, 0);
    EXPECT_EQ(inspector.y, lineHeight);
    // Measuring also writes to the font it is given: the 30 asked for is replaced by the line
    // height of the loaded font.
    EXPECT_EQ(asked.size, static_cast<float>(lineHeight));
    const Gwen::Point empty = renderer.MeasureText(&asked, "");
    EXPECT_EQ(empty.x, 0);
    // An empty text has no width but still takes up a line.
    EXPECT_EQ(empty.y, lineHeight);
    // Measuring draws nothing.
    EXPECT_EQ(gl.count("glDrawElements") + gl.count("glDrawArrays"), 0u);
}

TEST_F(TulvarRendererTest, AFontThatNoManagerCanGiveMeasuresNothingAndDrawsNothing) {
    // This removes "editorFont" too, so there is no default font to fall back on.
    TUL::FontManager::instance().clear();
    Gwen::Font missing("noSuchFont", 10.0f);
    EXPECT_EQ(renderer.MeasureText(&missing, "Inspector").x, 0);
    // Unlike an empty text in a good font, a missing font gives no line height either.
    EXPECT_EQ(renderer.MeasureText(&missing, "Inspector").y, 0);
    renderer.Begin();
    renderer.RenderText(&missing, Gwen::Point(0, 0), "Inspector");
    renderer.End();
    EXPECT_TRUE(gl.drawn.empty());
}

TEST_F(TulvarRendererTest, TheClipBecomesAScissorBoxCountedFromTheViewportsBottom) {
    struct Case {
        int viewportW, viewportH;
        float scale;
        std::vector<double> scissor;
    };
    // GL counts the box from the bottom, the GUI from the top. At scale 1 the clip at y 20, 50
    // high, gives 600 - 20 - 50 = 530 in the first case and 720 - 70 = 650 in the second.
    for (const Case& c : {Case{800, 600, 1.0f, {10, 530, 100, 50}}, Case{1280, 720, 1.0f, {10, 650, 100, 50}},
                          Case{800, 600, 2.0f, {20, 1060, 200, 100}}}) {
        setViewport(0, 0, c.viewportW, c.viewportH);
        // The checks compare the whole list of scissor calls and the number of glEnable calls, so
        // each case has to start with an empty record.
        gl.clear();
        renderer.SetScale(c.scale);
        renderer.Begin();
        renderer.SetClipRegion(Gwen::Rect(10, 20, 100, 50));
        renderer.StartClip();
        renderer.EndClip();
        renderer.End();
        EXPECT_EQ(gl.callsOf("glScissor"), (TUL::GL::Calls{{"glScissor", c.scissor}})) << c.viewportW;
        EXPECT_EQ(gl.count("glEnable"), 2u);  // blending, then the scissor test
    }
}

TEST_F(TulvarRendererTest, AnUnknownTextureNameDrawsTheManagersDefaultTexture) {
    // The default is made a texture that is loaded, so a failed lookup has something to return.
    // TearDown puts the former name back.
    TUL::TextureManager::instance().setDefaultName(TUL::FixedSymbol("defaultSkin"));
    Gwen::Texture unknown = texture("noSuchTexture");
    EXPECT_EQ(unknown.data, skinTexture);
    EXPECT_EQ(unknown.width, 512);
    EXPECT_EQ(unknown.height, 256);
    renderer.Begin();
    renderer.DrawTexturedRect(&unknown, Gwen::Rect(0, 0, 4, 4));
    renderer.End();
    EXPECT_EQ(gl.callsOf("glBindTexture").at(0).args[1], skinTexture->glName());

    // A texture never loaded is the missing-image rectangle.
    gl.clear();
    // The checks below expect exactly one batch and read it as drawn[0], so the batch of the first
    // half has to go.
    gl.drawn.clear();
    Gwen::Texture unloaded;
    renderer.Begin();
    renderer.DrawTexturedRect(&unloaded, Gwen::Rect(0, 0, 4, 4));
    renderer.End();
    ASSERT_EQ(gl.drawn.size(), 1u);
    EXPECT_EQ((std::vector<int>{gl.drawn[0].vertices[0].r, gl.drawn[0].vertices[0].g}), (std::vector<int>{188, 0}));
    // The rectangle is plain colour, so no texture may be bound for it.
    EXPECT_EQ(gl.count("glBindTexture"), 0u);
}

TEST_F(TulvarRendererTest, BeginAndEndLeaveTheMatrixStacksAsTheyFoundThem) {
    renderer.Begin();
    renderer.DrawFilledRect(Gwen::Rect(0, 0, 1, 1));
    renderer.End();
    TUL::GL::Calls matrices;
    for (const TUL::GL::Call& call : gl.calls)
        if (call.function == "glMatrixMode" || call.function == "glPushMatrix" || call.function == "glPopMatrix" ||
            call.function == "glOrtho")
            matrices.push_back(call);
    // The projection is set up with 600 at the bottom and 0 at the top, so y grows downwards as in
    // the GUI. The pops mirror the pushes, projection first, and the mode ends on the modelview
    // stack. Matrix calls other than the four collected above are not compared.
    EXPECT_EQ(matrices, (TUL::GL::Calls{{"glMatrixMode", {GL_MODELVIEW}},
                                        {"glPushMatrix"},
                                        {"glMatrixMode", {GL_PROJECTION}},
                                        {"glPushMatrix"},
                                        {"glOrtho", {0, 800, 600, 0, -1, 1}},
                                        {"glPopMatrix"},
                                        {"glMatrixMode", {GL_MODELVIEW}},
                                        {"glPopMatrix"}}));
}

TEST_F(TulvarRendererTest, WithoutAGameCameraOrAWindowNothingIsDrawn) {
    // SetUp registered a camera, so it has to be removed here, and the fixture's pointer to it
    // must go as well.
    TUL::RenderManager::instance().clearCameras();
    camera = nullptr;
    renderer.Begin();
    renderer.DrawFilledRect(Gwen::Rect(0, 0, 1, 1));
    renderer.SetClipRegion(Gwen::Rect(0, 0, 5, 5));
    renderer.StartClip();
    renderer.EndClip();
    renderer.End();
    // Not even Begin, End or the clip may touch GL, so the whole record is checked and not just
    // the draws.
    EXPECT_TRUE(gl.calls.empty());
}

} // namespace
