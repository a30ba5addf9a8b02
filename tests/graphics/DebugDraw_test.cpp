// Debug drawing: each call queues one entry per shape into the render
// manager, read back here from a listed camera's queue and the batches.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "core/ConfigurationManager.h"
#include "core/Layer.h"
#include "core/tasks/TaskManager.h"
#include "graphics/DebugDraw.h"
#include "support/DebugDrawQueue.h"
#include "support/TempDir.h"
#include "utils/MathUtils.h"

using namespace TUL;
using KestraneTest::DebugDrawScene;
using KestraneTest::QueuedDebugDraw;

namespace {

const color4f red(1.0f, 0.0f, 0.0f, 1.0f);
const color4f debugWhite(1.0f, 1.0f, 1.0f, 1.0f);

f32 overlayZ(f32 depth) { return Layer::depth(52, depth); }

std::vector<V2f> pointsOf(const QueuedDebugDraw& draw) {
    std::vector<V2f> points;
    for (u32 i = 0; i < draw.vertexCount(); ++i)
        points.push_back(draw.point(i));
    return points;
}

class DebugDrawTest : public ::testing::Test {
protected:
    DebugDrawScene scene;
};

// The line of the coloured forms: one strip on layer 52 with the colour
// in each vertex and z = (7 / 15 + 52) / 55.
TEST_F(DebugDrawTest, ALineIsOneStripOfTwoColouredVerticesOnTheOverlayLayer) {
    drawLine(V2f(0.0f, 0.0f), V2f(1.0f, 0.0f), red);
    const std::vector<QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(1u, draws.size());
    const QueuedDebugDraw& line = draws[0];
    EXPECT_EQ(u32(GL_LINE_STRIP), line.mode);
    EXPECT_EQ(52u, line.layer);
    const f32 z = static_cast<f32>((7.0 / 15.0 + 52.0) / 55.0);
    EXPECT_EQ((std::vector<f32>{0, 0, z, 1, 0, 0, 1, 1, 0, z, 1, 0, 0, 1}), line.vertices);
    EXPECT_EQ(MathUtils::m23Identity(), line.transform);
    const Material* flat = MaterialManager::instance().find(FixedSymbol("flatVColored"));
    EXPECT_EQ(flat->id().index(), line.field(Renderer2D::MaterialField));
    EXPECT_EQ(flat->shader()->program(), Renderer2D::programName(line.field(Renderer2D::ProgramField)));
    EXPECT_EQ(0u, line.field(Renderer2D::TextureField));
    EXPECT_TRUE(line.indices.empty());
}

// Closed and filled choose the primitive; the offset moves the points on
// the CPU while the transform goes with the entry.
TEST_F(DebugDrawTest, DrawLinesPicksThePrimitiveAndKeepsTheTransformForTheGpu) {
    const V2f triangle[3] = {V2f(0, 0), V2f(4, 0), V2f(0, 3)};
    struct Row {
        bool closed, filled;
        u32 mode;
    } rows[] = {{false, false, GL_LINE_STRIP}, {true, false, GL_LINE_LOOP}, {true, true, GL_TRIANGLE_FAN},
                {false, true, GL_TRIANGLE_FAN}};
    const M32f transform(2.0f, 0.0f, 0.0f, 2.0f, 5.0f, 6.0f);
    for (const Row& row : rows)
        drawLines(triangle, 3, transform, red, row.closed, row.filled, 3.0f, V2f(10.0f, 20.0f), 21);
    const std::vector<QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(4u, draws.size());
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].mode, draws[i].mode);
        EXPECT_EQ(21u, draws[i].layer);
        EXPECT_EQ(MathUtils::m23(2.0f, 0.0f, 0.0f, 2.0f, 5.0f, 6.0f), draws[i].transform);
        EXPECT_EQ((std::vector<V2f>{{10, 20}, {14, 20}, {10, 23}}), pointsOf(draws[i]));
        EXPECT_EQ(Layer::depth(21, 3.0f), draws[i].position(2).z);
    }
}

// Points kept in a list are drawn as their array would be: depth 7 on
// layer 52, identity, in list order and never offset.
TEST_F(DebugDrawTest, AListOfPointsIsDrawnLikeItsArrayWithoutOffset) {
    const std::list<V2f> listed = {V2f(1, 2), V2f(5, 2), V2f(3, 7), V2f(-1, 4)};
    const std::vector<V2f> array(listed.begin(), listed.end());
    drawPolyline(listed, red, false, false);
    drawPolyline(listed, red, true, false);
    drawPolyline(listed, red, true, true);
    drawPolyline(array.data(), 4, red, true, false, V2f(0.0f, 0.0f));
    drawPolyline(std::list<V2f>(), red, true, false);
    const std::vector<QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(5u, draws.size());
    const u32 modes[3] = {GL_LINE_STRIP, GL_LINE_LOOP, GL_TRIANGLE_FAN};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(modes[i], draws[i].mode);
        EXPECT_EQ(52u, draws[i].layer);
        EXPECT_EQ(MathUtils::m23Identity(), draws[i].transform);
        EXPECT_EQ(array, pointsOf(draws[i]));
        EXPECT_EQ(overlayZ(7.0f), draws[i].position(3).z);
        EXPECT_EQ(red, draws[i].vertexColour(3));
    }
    EXPECT_EQ(draws[3].vertices, draws[1].vertices);
    EXPECT_EQ(draws[3].sortKey, draws[1].sortKey);
    EXPECT_EQ(0u, draws[4].vertexCount());
}

// A circle is 32 rim points from angle 0, a fan without a centre vertex
// when filled; the form with a transform hands it to the entry.
TEST_F(DebugDrawTest, CirclesAreThirtyTwoRimPoints) {
    drawCircle(V2f(3.0f, 4.0f), red, true, V2f(1.0f, 1.0f), 21, 2.0f, 0.0f);
    drawCircle(V2f(0.0f, 0.0f), MathUtils::m23(1, 0, 0, 1, 7, 8), debugWhite, false, V2f(0.0f, 0.0f), 52, 1.0f, 7.0f);
    const std::vector<QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(2u, draws.size());
    const QueuedDebugDraw& fan = draws[0];
    EXPECT_EQ(u32(GL_TRIANGLE_FAN), fan.mode);
    ASSERT_EQ(32u, fan.vertexCount());
    EXPECT_EQ(V2f(6.0f, 5.0f), fan.point(0));
    EXPECT_NEAR(4.0f, fan.point(8).x, 1e-5f);
    EXPECT_NEAR(7.0f, fan.point(8).y, 1e-5f);
    for (u32 k = 0; k < 32; ++k) {
        SCOPED_TRACE(k);
        const V2f p = fan.point(k) - V2f(4.0f, 5.0f);
        EXPECT_NEAR(2.0f, std::sqrt(p.x * p.x + p.y * p.y), 1e-5f);
        EXPECT_EQ(red, fan.vertexColour(k));
    }
    const QueuedDebugDraw& outline = draws[1];
    EXPECT_EQ(u32(GL_LINE_LOOP), outline.mode);
    EXPECT_EQ(32u, outline.vertexCount());
    EXPECT_EQ(MathUtils::m23(1, 0, 0, 1, 7, 8), outline.transform);
}

// The rectangle and quad forms: their corner orders, primitives, depths and
// colours.
TEST_F(DebugDrawTest, RectanglesQuadsAndBoxesWalkTheirCornersInOrder) {
    const V2f lo(1.0f, 2.0f), hi(3.0f, 5.0f);
    const std::vector<V2f> corners = {{1, 5}, {3, 5}, {3, 2}, {1, 2}};
    const M23f moved = MathUtils::m23(1, 0, 0, 1, 9, 9);
    const color4f halfWhite(0.5f, 0.5f, 0.5f, 0.5f);
    drawRect(lo, hi, moved, debugWhite);                                          // 0
    drawRect(V4f(1, 2, 3, 5), moved, debugWhite);                                 // 1
    drawRect(lo, hi, debugWhite);                                                 // 2
    drawBox(lo, hi, moved, debugWhite, false, 30, 2.0f);                          // 3
    drawBox(lo, hi, moved, debugWhite, true, 30, 2.0f);                           // 4, 5
    drawCenteredBox(V2f(2.0f, 3.5f), V2f(1.0f, 1.5f), moved, debugWhite);         // 6, 7
    drawQuad(V2f(0, 0), V2f(1, 0), V2f(1, 1), V2f(0, 1), debugWhite);             // 8
    drawSolidQuad(V2f(0, 0), V2f(1, 0), V2f(1, 1), V2f(0, 1), debugWhite, true); // 9, 10
    struct Row {
        u32 mode, layer;
        f32 depth;
        color4f colour;
        std::vector<V2f> points;
        bool moved;
    } rows[] = {
        {GL_LINE_LOOP, 52, 7.0f, debugWhite, corners, true},
        {GL_LINE_LOOP, 52, 7.0f, debugWhite, corners, true},
        {GL_LINE_LOOP, 52, 7.0f, debugWhite, corners, false},
        {GL_TRIANGLE_FAN, 30, 2.0f, debugWhite, corners, true},
        {GL_TRIANGLE_FAN, 30, 2.0f, halfWhite, corners, true},
        {GL_LINE_LOOP, 30, 2.1f, debugWhite, corners, true},
        {GL_TRIANGLE_FAN, 52, 7.0f, halfWhite, corners, true},
        {GL_LINE_LOOP, 52, 7.1f, debugWhite, corners, true},
        {GL_LINE_LOOP, 52, 7.0f, debugWhite, {{1, 0}, {0, 1}, {1, 1}, {0, 0}}, false},
        {GL_TRIANGLE_FAN, 52, 0.1f, halfWhite, {{1, 0}, {0, 1}, {1, 1}, {0, 0}}, false},
        {GL_LINE_LOOP, 52, 0.2f, debugWhite, {{1, 0}, {0, 1}, {1, 1}, {0, 0}}, false},
    };
    const std::vector<QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(std::size(rows), draws.size());
    for (std::size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE(i);
        const Row& row = rows[i];
        EXPECT_EQ(row.mode, draws[i].mode);
        EXPECT_EQ(row.layer, draws[i].layer);
        EXPECT_EQ(row.points, pointsOf(draws[i]));
        EXPECT_EQ(Layer::depth(row.layer, row.depth), draws[i].position(0).z);
        EXPECT_EQ(row.colour, draws[i].vertexColour(0));
        EXPECT_EQ(row.moved ? moved : MathUtils::m23Identity(), draws[i].transform);
    }
}

// A soft solid polygon is a half-colour fill at depth 0.1 and then the
// outline in the full colour at depth 0.2; a hard one a single fill.
TEST_F(DebugDrawTest, SoftSolidPolygonIsAHalfColourFillUnderItsOutline) {
    const V2f square[4] = {V2f(0, 0), V2f(1, 0), V2f(1, 1), V2f(0, 1)};
    drawSolidPolygon(square, 4, debugWhite, true);
    std::vector<QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(u32(GL_TRIANGLE_FAN), draws[0].mode);
    EXPECT_EQ(color4f(0.5f, 0.5f, 0.5f, 0.5f), draws[0].vertexColour(3));
    EXPECT_EQ(overlayZ(0.1f), draws[0].position(3).z);
    EXPECT_EQ(u32(GL_LINE_LOOP), draws[1].mode);
    EXPECT_EQ(debugWhite, draws[1].vertexColour(3));
    EXPECT_EQ(overlayZ(0.2f), draws[1].position(3).z);

    scene.nextFrame();
    drawSolidPolygon(square, 4, red, false);
    drawPolygonOutline(square, 4, red);
    draws = scene.queued();
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(u32(GL_TRIANGLE_FAN), draws[0].mode);
    EXPECT_EQ(u32(GL_LINE_LOOP), draws[1].mode);
    EXPECT_EQ(overlayZ(7.0f), draws[0].position(0).z);
    EXPECT_EQ(red, draws[0].vertexColour(0));
}

// The frame is four filled bands around the inner rectangle: top, right,
// bottom, left.
TEST_F(DebugDrawTest, FrameFillsFourBandsAroundTheInnerRectangle) {
    drawFrame(V4f(0, 0, 10, 8), V4f(2, 1, 7, 6), red);
    const std::vector<QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(4u, draws.size());
    const std::vector<V2f> bands[4] = {{{0, 8}, {10, 8}, {10, 6}, {0, 6}},
                                       {{7, 6}, {10, 6}, {10, 1}, {7, 1}},
                                       {{0, 1}, {10, 1}, {10, 0}, {0, 0}},
                                       {{0, 6}, {2, 6}, {2, 1}, {0, 1}}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(u32(GL_TRIANGLE_FAN), draws[i].mode);
        EXPECT_EQ(bands[i], pointsOf(draws[i]));
    }
}

// The primitive forms take their material without a fall-back: without it
// nothing is queued. With it: the given mode, layer 52, depth 0, and the
// coloured form's own colour per vertex.
TEST_F(DebugDrawTest, PrimitiveFormsNeedTheirOwnMaterial) {
    const V2f points[3] = {V2f(0, 0), V2f(1, 0), V2f(0, 1)};
    const color4f colours[3] = {red, debugWhite, color4f(0, 0, 1, 1)};
    MaterialManager::instance().unload(FixedSymbol("defaultEditorMaterial"));
    drawPrimitive(points, 3, MathUtils::m23Identity(), red, GL_TRIANGLES, V2f(0, 0));
    EXPECT_TRUE(scene.queued().empty());

    scene.material("defaultEditorMaterial", "shEditor", {"a_position", "a_color"});
    drawPrimitive(points, 3, MathUtils::m23Identity(), red, GL_TRIANGLES, V2f(1, 1));
    drawColoredPrimitive(points, colours, 3, MathUtils::m23Identity(), GL_LINES, V2f(0, 0));
    const std::vector<QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(u32(GL_TRIANGLES), draws[0].mode);
    EXPECT_EQ(52u, draws[0].layer);
    EXPECT_EQ(V3f(1, 1, overlayZ(0.0f)), draws[0].position(0));
    EXPECT_EQ(red, draws[0].vertexColour(2));
    EXPECT_EQ(u32(GL_LINES), draws[1].mode);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(colours[i], draws[1].vertexColour(i)) << i;
}

// An empty shape still queues its entry; nothing stays queued into the
// next frame.
TEST_F(DebugDrawTest, AnEmptyShapeQueuesAnEntryAndNothingOutlivesTheFrame) {
    drawLines(nullptr, 0, MathUtils::m23Identity(), red, false, false, 7.0f, V2f(0, 0), 52);
    std::vector<QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(0u, draws[0].vertexCount());
    drawLine(V2f(0, 0), V2f(1, 1), red);
    EXPECT_EQ(2u, scene.queued().size());
    scene.nextFrame();
    EXPECT_TRUE(scene.queued().empty());
}

// Shapes go to every listed camera that draws their layer.
TEST_F(DebugDrawTest, EveryCameraDrawingTheLayerGetsTheShape) {
    auto* second = new Camera2D("camera2");
    second->index = 1;
    RenderManager::instance().registerCamera(second);
    RenderManager::instance().cameraList().push_back(second);
    second->hideLayers({FixedSymbol("main")});
    drawLine(V2f(0, 0), V2f(1, 1), red);
    drawCircle(V2f(0, 0), red, false, V2f(0, 0), 21, 1.0f, 0.0f);
    EXPECT_EQ(2u, KestraneTest::queuedDraws(*scene.camera).size());
    const std::vector<QueuedDebugDraw> seen = KestraneTest::queuedDraws(*second);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(52u, seen[0].layer);
}

// Without "flatVColored" the coloured forms fall back to the default
// material and write vertices in its format; without any material they
// queue nothing.
TEST_F(DebugDrawTest, ColouredFormsFallBackToTheDefaultMaterial) {
    MaterialManager::instance().unload(FixedSymbol("flatVColored"));
    drawLine(V2f(0, 0), V2f(1, 0), red);
    EXPECT_TRUE(scene.queued().empty());

    scene.material("defaultMaterial", "shPlain", {"a_position"});
    drawLine(V2f(0, 0), V2f(1, 0), red);
    const std::vector<QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(3u, draws[0].stride);
    EXPECT_EQ((std::vector<f32>{0, 0, overlayZ(7.0f), 1, 0, overlayZ(7.0f)}), draws[0].vertices);
}

// A textured quad: a strip of four corners of the size around the origin
// with the frame's corners as texture coordinates, the texture in the key.
// Nothing without the "textured" material (the default one answers), the
// texture of exactly that name, or the frame.
TEST_F(DebugDrawTest, TexturedQuadShowsOneFrameOfItsTexture) {
    Texture::Definition definition;
    definition.width = 64;
    definition.height = 32;
    definition.cols = 2;
    definition.rows = 1;
    Texture* texture = TextureManager::instance().create(FixedSymbol("dbgSheet"), definition);
    ASSERT_NE(nullptr, texture);
    TextureManager::instance().create(FixedSymbol("defaultTexture"), definition);
    TextureManager::instance().setDefaultName(FixedSymbol("defaultTexture"));
    const M23f at = MathUtils::m23(1, 0, 0, 1, 5, 5);
    const color4f tint(1.0f, 0.5f, 0.25f, 1.0f);

    drawTexturedQuad(at, FixedSymbol("dbgMissing"), 0, V2f(4, 2), 30, tint, 1.0f);
    drawTexturedQuad(at, FixedSymbol("dbgSheet"), 2, V2f(4, 2), 30, tint, 1.0f);
    EXPECT_TRUE(scene.queued().empty());

    drawTexturedQuad(at, FixedSymbol("dbgSheet"), 1, V2f(4, 2), 30, tint, 1.0f);
    std::vector<QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(1u, draws.size());
    const QueuedDebugDraw& quad = draws[0];
    EXPECT_EQ(u32(GL_TRIANGLE_STRIP), quad.mode);
    EXPECT_EQ(30u, quad.layer);
    EXPECT_EQ(at, quad.transform);
    EXPECT_EQ(tint, quad.colour);
    EXPECT_EQ(texture->glName(), Renderer2D::textureName(quad.field(Renderer2D::TextureField)));
    ASSERT_EQ(5u, quad.stride);
    const TextureImage::FrameRect& frame = texture->frameRect(1);
    const V2f corners[4] = {V2f(-2, -1), V2f(-2, 1), V2f(2, -1), V2f(2, 1)};
    ASSERT_EQ(4u, quad.vertexCount());
    for (u32 k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(V3f(corners[k], Layer::depth(30, 1.0f)), quad.position(k));
        EXPECT_EQ(V2f(frame.u(static_cast<int>(k)), frame.v(static_cast<int>(k))), quad.uv(k));
    }

    scene.nextFrame();
    MaterialManager::instance().unload(FixedSymbol("textured"));
    scene.material("defaultMaterial", "shPlainTextured", {"a_position", "a_texcoord"});
    drawTexturedQuad(at, FixedSymbol("dbgSheet"), 1, V2f(4, 2), 30, tint, 1.0f);
    EXPECT_TRUE(scene.queued().empty());
}

// A font with the capitals A, B and C only on a 64 x 64 page.
const char* capitalsFont = "<?xml version=\"1.0\"?>\n<font>\n"
                           "  <info face=\"t\" size=\"16\" spacing=\"0,0\"/>\n"
                           "  <common lineHeight=\"16\" base=\"12\" scaleW=\"64\" scaleH=\"64\" pages=\"1\"/>\n"
                           "  <pages><page id=\"0\" file=\"ignored.png\"/></pages>\n"
                           "  <chars count=\"3\">\n"
                           "    <char id=\"65\" x=\"0\" y=\"0\" width=\"8\" height=\"12\" xoffset=\"0\" yoffset=\"0\""
                           " xadvance=\"10\" page=\"0\"/>\n"
                           "    <char id=\"66\" x=\"16\" y=\"0\" width=\"8\" height=\"12\" xoffset=\"0\" yoffset=\"0\""
                           " xadvance=\"10\" page=\"0\"/>\n"
                           "    <char id=\"67\" x=\"32\" y=\"0\" width=\"8\" height=\"12\" xoffset=\"0\" yoffset=\"0\""
                           " xadvance=\"10\" page=\"0\"/>\n"
                           "  </chars>\n</font>\n";

// Text: uppercase lays "abc" out as "ABC" in one indexed draw of the
// separate batch at the layer's depth; the font, its texture and the
// "font" material must all be there.
TEST_F(DebugDrawTest, TextIsLaidOutInCapitalsWhenAsked) {
    KestraneTest::TempDir dir;
    KestraneTest::writeAll(dir.file("capitals.fnt"), capitalsFont);
    Texture::Definition page;
    page.width = 64;
    page.height = 64;
    Texture* texture = TextureManager::instance().create(FixedSymbol("dbgCapitals"), page);
    ASSERT_NE(nullptr, texture);
    Font::Definition fontDefinition;
    fontDefinition.path = FixedSymbol(dir.file("capitals.fnt"));
    ::testing::internal::CaptureStdout();
    Font* font = FontManager::instance().create(FixedSymbol("dbgCapitals"), fontDefinition);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, font);
    const M23f at = MathUtils::m23(1, 0, 0, 1, 3, 4);
    const color4f tint(0.0f, 1.0f, 0.0f, 1.0f);

    drawText(at, "abc", false, FixedSymbol("dbgCapitals"), 50, tint);
    drawText(at, "abc", true, FixedSymbol("dbgMissing"), 50, tint);
    EXPECT_TRUE(scene.queued().empty());

    drawText(at, "abc", true, FixedSymbol("dbgCapitals"), 50, tint);
    std::vector<QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(1u, draws.size());
    const QueuedDebugDraw& text = draws[0];
    EXPECT_EQ(u32(GL_TRIANGLES), text.mode);
    EXPECT_EQ(50u, text.layer);
    EXPECT_EQ(1u, text.field(Renderer2D::SeparateBatchField));
    EXPECT_EQ(texture->glName(), Renderer2D::textureName(text.field(Renderer2D::TextureField)));
    EXPECT_EQ(at, text.transform);
    EXPECT_EQ(tint, text.colour);
    ASSERT_EQ(12u, text.vertexCount());
    EXPECT_EQ(18u, text.indices.size());
    // The same text laid out by the font in capitals, vertex for vertex.
    const Font::TextGeometry expected =
        font->createTextGeometry("ABC", Layer::depth(50, 0.0f), 0, false, Geometry::Left, true);
    ASSERT_EQ(12u, expected.vertexCount);
    EXPECT_EQ(std::vector<f32>(expected.vertices.begin(), expected.vertices.begin() + 60), text.vertices);
    EXPECT_EQ(std::vector<u16>(expected.indices.begin(), expected.indices.begin() + 18), text.indices);
    // Glyph C is the third quad: its texture coordinates start at x 32.
    EXPECT_FLOAT_EQ(0.5f, text.uv(8).x);

    scene.nextFrame();
    MaterialManager::instance().unload(FixedSymbol("font"));
    scene.material("defaultMaterial", "shPlainTextured", {"a_position", "a_texcoord"});
    drawText(at, "abc", true, FixedSymbol("dbgCapitals"), 50, tint);
    EXPECT_TRUE(scene.queued().empty());
}

// With visualizeCulling the render manager queues each camera's view
// bounds as a reddish outline after drawing: the next picture shows it.
TEST_F(DebugDrawTest, CullingFramesAreQueuedForTheNextPicture) {
    Camera2D::setWindowSizeSource([] { return V2u(1920, 1080); });
    ::testing::internal::CaptureStdout();
    scene.camera->init();
    ::testing::internal::GetCapturedStdout();
    RenderManager& rm = RenderManager::instance();
    rm.setVisualizeCulling(true);
    rm.render();
    EXPECT_EQ(0u, scene.gl.count("glDrawArrays"));
    const std::vector<QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(u32(GL_LINE_LOOP), draws[0].mode);
    EXPECT_EQ(52u, draws[0].layer);
    // The normal bounds, not the doubled ones the picture was drawn with.
    EXPECT_EQ((std::vector<V2f>{{-120.0f, 67.5f}, {120.0f, 67.5f}, {120.0f, -67.5f}, {-120.0f, -67.5f}}),
              pointsOf(draws[0]));
    EXPECT_EQ(color4f(0.8f, 0.3f, 0.3f, 0.8f), draws[0].vertexColour(0));
    EXPECT_EQ(V2f(240.0f, 135.0f), scene.camera->size);

    rm.setVisualizeCulling(false);
    scene.gl.clear();
    rm.render();
    const GL::Calls drawn = scene.gl.callsOf("glDrawArrays");
    ASSERT_EQ(1u, drawn.size());
    EXPECT_EQ(GL::Call("glDrawArrays", {GL_LINE_LOOP, 0, 4}), drawn[0]);
    EXPECT_TRUE(scene.queued().empty());

    ::testing::internal::CaptureStdout();
    rm.reset();
    ::testing::internal::GetCapturedStdout();
    Camera2D::setWindowSizeSource(nullptr);
    ConfigurationManager::instance().shutdown();
    TaskManager::instance().clear();
}

} // namespace
