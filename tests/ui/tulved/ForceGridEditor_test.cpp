// The force-grid tool: the erase brush's reach, the clamp to the maximum,
// the wheel's limits, uploads of only the painted cells inside the grid on
// unit 7 (then unit 0 active again), no upload without the texture, ctrl
// silencing the letter keys, a painted grid that the level's force file
// gives back cell for cell, and a painted cell drawn where it lies.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <vector>
#include <tinyxml.h>
#include "EditorCoreFixture.h"
#include "support/DebugDrawQueue.h"
#include "components/fluid/ForceGrid.h"
#include "components/fluid/ForceGridTexture.h"
#include "platform/Keys.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/ForceGridResourceManager.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "resources/Texture.h"
#include "resources/TextureManager.h"
#include "support/TempDir.h"
#include "ui/tulved/tools/ForceGridEditor.h"
#include "utils/MathUtils.h"

namespace KestraneTest {
namespace {

using TUL::ForceGrid;
using TUL::ForceGridEditor;
using TUL::V2f;

// Drives the force-grid tool over a hand-made grid of 20 x 10 cells, then checks the cells, the
// recorded GL calls and the queued debug draws. SetUp switches the editor on and adds the grid
// before it selects tool 4, and stops the test unless the tool works on that very grid. Some tests
// fire the global input signals and so go through the editor's routing, while others call the
// brushes directly. The managers outlive a test, so TearDown empties the texture and force-grid
// managers before the core fixture takes down the editor and the nodes.
class ForceGridEditorTest : public EditorCoreFixture {
protected:
    void SetUp() override {
        EditorCoreFixture::SetUp();
        editor().setEditorEnabled(true);
        TUL::Node* node = TUL::NodeUtils::createNode("forceGrid", TUL::Symbol("level"));
        TUL::Node::rootNodes().push_back(node);
        grid = static_cast<ForceGrid*>(
            node->addComponent(static_cast<TUL::u16>(ForceGrid::s_componentType.id), nullptr));
        ASSERT_NE(grid, nullptr);
        // 20 x 10 cells of edge 1, cell (c, r) centred on (c, r).
        grid->cellSize = 1.0f;
        grid->columns = 20;
        grid->rows = 10;
        grid->originOffset = V2f(0.0f, 0.0f);
        grid->cells.assign(200, ForceGrid::Cell());
        editor().setTool(4);
        ASSERT_EQ(tool().grid(), grid);
    }
    void TearDown() override {
        // Runs after every test, also after those that never made the texture.
        TUL::TextureManager::instance().unload(TUL::FixedSymbol("forceGridTexture"));
        TUL::ForceGridResourceManager::instance().clear();
        TUL::ForceGridResourceManager::instance().setCurrentLevel("", "");
        EditorCoreFixture::TearDown();
    }
    static ForceGridEditor& tool() { return *static_cast<ForceGridEditor*>(editor().forceGridEditor); }
    // Cells lie row by row, so (4, 3) is index 3 * 20 + 4 = 64. The width is fixed at 20 here and
    // must change together with SetUp's column count.
    ForceGrid::Cell& cell(int column, int row) { return grid->cells[static_cast<std::size_t>(row * 20 + column)]; }
    // Gives all cells the same force and keeps the magnitude in step with it, because the tests
    // read a magnitude of 0 as a cleared cell.
    void fill(V2f force) {
        for (ForceGrid::Cell& c : grid->cells) {
            c.staticForce = force;
            c.staticMagnitude = std::sqrt(force.x * force.x + force.y * force.y);
        }
    }
    // One texel for each cell and two channels for the force's x and y, which is the layout the
    // upload test expects. The name has to be the one that TearDown unloads.
    void makeTexture() {
        TUL::Texture::Definition definition;
        definition.cols = definition.rows = 1;
        definition.numChannels = 2;
        definition.width = 20;
        definition.height = 10;
        ASSERT_NE(TUL::TextureManager::instance().create(TUL::FixedSymbol("forceGridTexture"), definition), nullptr);
    }
    // Rounding to whole pixels can move the pointer up to half a pixel off the asked point. A test
    // that needs the exact centre reads it back from the tool.
    static TUL::V2i pixelOf(V2f world) {
        const V2f p = tool().camera->worldToScreen(world);
        return TUL::V2i(static_cast<TUL::i32>(std::lround(p.x)), static_cast<TUL::i32>(std::lround(p.y)));
    }

    // A fixture member is built before SetUp and destroyed after TearDown, so the texture's unload
    // still falls within the backend's life.
    TUL::GL::RecordingBackend gl;
    ForceGrid* grid = nullptr;
};

TEST_F(ForceGridEditorTest, EraseWithTheDefaultsClearsOnlyCellsNearerThanThreeCells) {
    fill(V2f(1.0f, 0.0f));
    const TUL::V2i at = pixelOf(V2f(10.0f, 5.0f));
    // The move comes before the press, so the pointer already lies over the cell when the erasing
    // starts.
    TUL::InputSignals::onMouseMoved.fire(at.x, at.y);
    TUL::InputSignals::onKeyDown.fire(TUL::Key::X, false, false, false);
    TUL::InputSignals::onMousePressed.fire(at.x, at.y, 0);
    TUL::InputSignals::onMouseReleased.fire(at.x, at.y, 0);
    TUL::InputSignals::onKeyUp.fire(TUL::Key::X, false, false, false);
    // The distances are measured from where the tool really stood, not from (10, 5), because
    // pixelOf rounded the point.
    const V2f c = tool().worldToCell(tool().currentWorld);
    int cleared = 0;
    for (int column = 0; column < 20; ++column)
        for (int row = 0; row < 10; ++row) {
            const float d = std::hypot(c.x - static_cast<float>(column), c.y - static_cast<float>(row));
            // The square spans columns 7 to 13 and rows 2 to 8, 49 cells that all lie inside the
            // grid. Cell (12, 7) is about 2.83 from the centre and is cleared; the corner (13, 8)
            // is about 4.24 away and stays.
            const bool inSquare = std::abs(column - 10) <= 3 && std::abs(row - 5) <= 3;
            const bool expectCleared = inSquare && d < 3.0f;
            EXPECT_EQ(cell(column, row).staticMagnitude == 0.0f, expectCleared) << column << ", " << row;
            cleared += expectCleared;
        }
    // An exact centre clears 25 cells, and rounding can add one or two at distance 3. The lower
    // bound matters: with the pointer far off the grid nothing would be expected or cleared, and
    // the loop above would pass without testing anything.
    EXPECT_GT(cleared, 20);
    EXPECT_LT(cleared, 49) << "the square's corners stay";
}

TEST_F(ForceGridEditorTest, AmplifyClampsToTheMaximumAndWeakenDividesWithoutClamp) {
    // Only the force is set, so the magnitude of 15 checked below must be worked out by the brush.
    // These arguments scale by 1.1: 14 becomes 15.4 and is cut to 15, and weakening then gives 15
    // / 1.1, about 13.64.
    cell(4, 4).staticForce = V2f(0.0f, 14.0f);
    tool().amplifyBrush(V2f(4.0f, 4.0f), 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(cell(4, 4).staticForce.y, 15.0f) << "not 15.4";
    EXPECT_FLOAT_EQ(cell(4, 4).staticMagnitude, 15.0f);
    tool().weakenBrush(V2f(4.0f, 4.0f), 0.5f, 1.0f);
    EXPECT_NEAR(cell(4, 4).staticForce.y, 15.0f / 1.1f, 1e-5f);
    // The force of 30 is cut to 15 as well. Cell (5, 5) lies about 1.41 from the centre, beyond
    // the 1.0 passed last, so the fill covers a square and not a disc.
    tool().fillBrush(V2f(30.0f, 0.0f), V2f(4.0f, 4.0f), 1.0f);
    EXPECT_FLOAT_EQ(cell(5, 5).staticForce.x, 15.0f);
}

TEST_F(ForceGridEditorTest, TheWheelKeepsRadiusStrengthAndForceInTheirRanges) {
    // Each row turns the wheel far past a limit with one modifier held and names the field that
    // must stop there. The tool keeps its values between rows, so strength first rises to 1 and
    // then falls from there to 0.
    const struct {
        TUL::u32 key;
        bool alt, ctrl, shift;
        int delta;
        float ForceGridEditor::*field;
        float expected;
    } rows[] = {
        {TUL::Key::LSHFT, false, false, true, -16000 * 1000, &ForceGridEditor::radius, 0.5f},
        {TUL::Key::LALT, true, false, false, 16000 * 1000, &ForceGridEditor::strength, 1.0f},
        {TUL::Key::LALT, true, false, false, -16000 * 1000, &ForceGridEditor::strength, 0.0f},
        {TUL::Key::LCTRL, false, true, false, 16000 * 1000, &ForceGridEditor::force, 10.0f},
    };
    for (const auto& row : rows) {
        TUL::InputSignals::onKeyDown.fire(row.key, row.alt, row.ctrl, row.shift);
        TUL::InputSignals::onMouseWheel.fire(row.delta);
        // Releasing the modifier keeps it from also acting on the next row's wheel turn.
        TUL::InputSignals::onKeyUp.fire(row.key, false, false, false);
        EXPECT_FLOAT_EQ(tool().*row.field, row.expected) << row.delta;
    }
    const float radius = tool().radius;
    // The first row left the radius at its lower limit. This turn goes the other way, so the clamp
    // could not hide a change if the wheel still reached the radius.
    TUL::InputSignals::onMouseWheel.fire(16000);
    EXPECT_EQ(tool().radius, radius) << "no modifier: the base's wheel";
}

TEST_F(ForceGridEditorTest, PaintingAtTheLastColumnUploadsOnlyCellsInsideTheGridOnUnitSeven) {
    makeTexture();
    fill(V2f(1.0f, 0.0f));
    // Drops the calls made while the texture was created, so that the counts below belong to the
    // painting alone.
    gl.clear();
    const TUL::V2i at = pixelOf(V2f(19.0f, 5.0f));
    TUL::InputSignals::onMouseMoved.fire(at.x, at.y);
    TUL::InputSignals::onMousePressed.fire(at.x, at.y, 0);
    TUL::InputSignals::onMouseMoved.fire(at.x + 3, at.y + 1);
    TUL::InputSignals::onMouseReleased.fire(at.x + 3, at.y + 1, 0);
    const TUL::GL::Calls uploads = gl.callsOf("glTexSubImage2D");
    // Press, drag and release together make one upload.
    ASSERT_EQ(uploads.size(), 1u);
    const std::vector<double>& a = uploads[0].args;
    // Guards the reads up to a[7] below.
    ASSERT_GE(a.size(), 8u);
    // The arguments follow glTexSubImage2D: a[2] and a[3] are the offsets, a[4] and a[5] the width
    // and height. Around (19, 5) the brush's square would span columns 16 to 22 and rows 2 to 8;
    // cutting it at column 19 leaves 4 x 7 cells.
    EXPECT_EQ(a[2], 16.0) << "first column";
    EXPECT_EQ(a[3], 2.0) << "first row";
    EXPECT_EQ(a[4], 4.0) << "columns 16 to 19 only";
    EXPECT_EQ(a[5], 7.0);
    EXPECT_EQ(a[6], static_cast<double>(GL_RG));
    EXPECT_EQ(a[7], static_cast<double>(GL_FLOAT));
    ASSERT_EQ(gl.floatSubUploads.size(), 1u);
    // Two floats for each of the 28 cells, 56 in all. A buffer still sized for the uncut 7 x 7
    // square would hold 98.
    EXPECT_EQ(gl.floatSubUploads[0].size(), 4u * 7u * 2u);
    const TUL::GL::Calls units = gl.callsOf("glActiveTexture");
    // The order counts too: unit 7 is chosen for the upload and unit 0 is put back, since later
    // texture binds go to whichever unit is active.
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].args[0], static_cast<double>(GL_TEXTURE0 + 7));
    EXPECT_EQ(units[1].args[0], static_cast<double>(GL_TEXTURE0));

    // Drawing once while the texture exists makes the rest cover a texture that disappears in the
    // middle of an edit, not one that was never there.
    tool().draw();
    TUL::TextureManager::instance().unload(TUL::FixedSymbol("forceGridTexture"));
    gl.clear();
    // The first stroke changed nothing left of column 16, so this cell still holds the fill's (1,
    // 0).
    const V2f before = cell(10, 5).staticForce;
    const TUL::V2i middle = pixelOf(V2f(10.0f, 5.0f));
    TUL::InputSignals::onMouseMoved.fire(middle.x, middle.y);
    TUL::InputSignals::onMousePressed.fire(middle.x, middle.y, 0);
    // This drag runs along y, across the filled force, so that the painting leaves a visible
    // difference.
    TUL::InputSignals::onMouseMoved.fire(middle.x, middle.y + 5);
    TUL::InputSignals::onMouseReleased.fire(middle.x, middle.y + 5, 0);
    EXPECT_NE(cell(10, 5).staticForce, before) << "the cells change";
    EXPECT_TRUE(gl.callsOf("glTexSubImage2D").empty()) << "without the texture nothing is uploaded";
}

TEST_F(ForceGridEditorTest, CtrlSilencesTheLetterKeysAndCancelForgetsTheHeldOnes) {
    for (TUL::u32 key : {TUL::Key::X, TUL::Key::A, TUL::Key::F, TUL::Key::U, TUL::Key::N})
        TUL::InputSignals::onKeyDown.fire(key, false, true, false);
    EXPECT_FALSE(tool().holdX || tool().holdA || tool().holdF || tool().holdU || tool().holdN);
    fill(V2f(1.0f, 0.0f));
    // The silenced combination is tried first. After the clearing one the cell would hold 0 either
    // way, and the check could not tell them apart.
    TUL::InputSignals::onKeyDown.fire(TUL::Key::X, false, true, true);
    EXPECT_EQ(cell(0, 0).staticMagnitude, 1.0f) << "ctrl + shift + 'x' clears nothing";
    TUL::InputSignals::onKeyDown.fire(TUL::Key::X, false, false, true);
    EXPECT_EQ(cell(0, 0).staticMagnitude, 0.0f) << "shift + 'x' clears around the origin";

    TUL::InputSignals::onKeyDown.fire(TUL::Key::F, false, false, false);
    EXPECT_TRUE(tool().holdF);
    // No key-up is sent, so cancel alone has to drop the held key. Otherwise a release that never
    // arrives would leave the tool in that key's mode.
    tool().cancel();
    EXPECT_FALSE(tool().holdF);
}

TEST_F(ForceGridEditorTest, APaintedGridSavedAndReadBackHasTheSameCells) {
    TempDir dir;
    ::mkdir(dir.file("forcegrids").c_str(), 0755);
    TUL::ForceGridResourceManager& resources = TUL::ForceGridResourceManager::instance();
    resources.setCurrentLevel("world.cave", dir.path());
    // The level's resource, and a grid built over the game camera from it:
    // only such a grid writes its cells back.
    auto definition = std::make_unique<TUL::ForceGridResource::Def>();
    definition->cells = TUL::V2u(20, 10);
    // One zero force for each of the 20 x 10 cells, so whatever is read back later must come from
    // the painting.
    definition->forces = TUL::V2fArray(200, V2f(0.0f, 0.0f));
    // The scope must match the one given to saveDefinitions below, which picks the definitions to
    // write by it.
    definition->scope = TUL::FixedSymbol("level");
    resources.addDefinition(TUL::FixedSymbol("staticgrid0"), std::move(definition));
    resources.refresh();
    // The frame has to be set before build, which sizes the grid over the camera: 20 x 10 units
    // give the 200 cells checked below.
    gameCamera->setWorldFrame(TUL::V4f(0.0f, 0.0f, 20.0f, 10.0f));
    ::testing::internal::CaptureStderr();
    grid->build();
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(grid->cells.size(), 200u);
    grid->setOwnDef(grid->createDef());
    // Three brushes in a row leave fractions with no short decimal form, which a file written with
    // too few digits would not give back.
    tool().fillBrush(V2f(0.25f, -3.5f), V2f(6.0f, 4.0f), 2.0f);
    tool().steerBrush(V2f(0.0f, 1.0f), V2f(7.0f, 4.0f), 3.0f, 0.5f);
    tool().smoothGrid(1.0f, 0.5f);

    TiXmlElement parent("node");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The result is kept and asserted only after the captures end, because a failing ASSERT
    // returns at once and would leave the output captured.
    const bool saved = grid->saveXml(&parent, true);
    resources.beginLevelSave();
    TiXmlElement root("root");
    resources.saveDefinitions(root, TUL::FixedSymbol("level"));
    ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved);
    const TiXmlElement* element = root.FirstChildElement("forcegrid");
    ASSERT_NE(element, nullptr);
    // The parser hands back a raw pointer, and the unique_ptr frees it when the test ends, also on
    // a failed assert.
    std::unique_ptr<TUL::ForceGridResource::Def> loaded(
        TUL::ForceGridResourceManager::parseDefinition(*element, TUL::FixedSymbol()));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->forces.size(), grid->cells.size());
    // The bytes are compared, not the values, so even 0 and -0 count as different and no rounding
    // is let through.
    for (std::size_t i = 0; i < grid->cells.size(); ++i)
        ASSERT_EQ(std::memcmp(&loaded->forces[i], &grid->cells[i].staticForce, sizeof(V2f)), 0)
            << i << ": " << loaded->forces[i].x << " " << loaded->forces[i].y << " / "
            << grid->cells[i].staticForce.x << " " << grid->cells[i].staticForce.y;
}

// A painted cell is drawn where it lies: its arrow from the cell's point
// along half its force, and a square one cell wide around the point (a
// transform that is not the engine's identity lays them all on y = 0).
TEST_F(ForceGridEditorTest, APaintedCellsArrowAndSquareAreDrawnAroundItsPoint) {
    // The backend reports these names for the shaders made below, so they must be set before the
    // shaders are created.
    gl.activeAttributes = {"a_position", "a_color"};
    gl.activeUniforms = {"u_mvpMtx", "u_blendcolor", "u_id"};
    for (const char* name : {"flatVColored", "defaultEditorMaterial"}) {
        TUL::ShaderManager::instance().create(TUL::FixedSymbol("shForceEdDraw"), TUL::Shader::Definition());
        TUL::Material::Def def;
        def.shader = TUL::FixedSymbol("shForceEdDraw");
        ASSERT_NE(TUL::MaterialManager::instance().create(TUL::FixedSymbol(name), def), nullptr);
    }
    // Set by hand, without a brush, so force and magnitude have to be given as a matching pair.
    cell(4, 3).staticForce = V2f(2.0f, 0.0f);
    cell(4, 3).staticMagnitude = 2.0f;
    tool().draw();
    std::vector<QueuedDebugDraw> draws = queuedDraws(*gameCamera);
    // The draws may be queued on either camera, so the editor's is tried when the game camera has
    // none.
    if (draws.empty()) draws = queuedDraws(*directors);
    // The draws were collected first, as this empties the queues. Batches go before the materials
    // and shaders they were queued with.
    TUL::RenderManager::instance().resetBatches();
    TUL::MaterialManager::instance().clear();
    TUL::ShaderManager::instance().clear();

    // Half the force (1, 0) gives the colour (0.5, 0.5, 0.75).
    auto isBase = [](TUL::color4f c, float alpha) {
        return std::fabs(c.r - 0.5f) < 1e-5f && std::fabs(c.g - 0.5f) < 1e-5f && std::fabs(c.b - 0.75f) < 1e-5f &&
               std::fabs(c.a - alpha) < 1e-5f;
    };
    int squares = 0, arrows = 0;
    for (const QueuedDebugDraw& draw : draws) {
        std::vector<V2f> points;
        // Points are compared after the draw's own transform, so a wrong transform shows up as a
        // wrong place.
        for (TUL::u32 i = 0; i < draw.vertexCount(); ++i)
            points.push_back(TUL::MathUtils::m23Apply(draw.transform, draw.point(i)));
        if (draw.vertexCount() == 4 && isBase(draw.vertexColour(0), 0.1f)) {
            ++squares;
            // The extremes start the wrong way round, so the first point replaces both. For cell
            // (4, 3) with edge 1 the box must run from (3.5, 2.5) to (4.5, 3.5).
            V2f low(1e9f, 1e9f), high(-1e9f, -1e9f);
            for (const V2f& p : points) {
                low = V2f(std::min(low.x, p.x), std::min(low.y, p.y));
                high = V2f(std::max(high.x, p.x), std::max(high.y, p.y));
            }
            EXPECT_NEAR(low.x, 3.5f, 1e-5f);
            EXPECT_NEAR(low.y, 2.5f, 1e-5f);
            EXPECT_NEAR(high.x, 4.5f, 1e-5f);
            EXPECT_NEAR(high.y, 3.5f, 1e-5f);
        } else if (draw.vertexCount() == 2 && isBase(draw.vertexColour(0), 1.0f)) {
            // Lines whose two ends coincide are not counted. The arrow of the painted cell counts
            // here and again below, which makes the expected 2; a second line with length in this
            // colour would make 3.
            if (points[0] != points[1]) ++arrows;
            if (points[0] == V2f(4.0f, 3.0f)) {
                // Half of the force (2, 0) added to (4, 3) gives (5, 3). The colour fades along
                // the arrow from alpha 1 to 0.1.
                EXPECT_EQ(points[1], V2f(5.0f, 3.0f));
                EXPECT_TRUE(isBase(draw.vertexColour(1), 0.1f));
                ++arrows;
            }
        }
    }
    EXPECT_EQ(squares, 1) << "one painted cell";
    EXPECT_EQ(arrows, 2) << "one arrow of length, starting at the painted cell";
}

} // namespace
} // namespace KestraneTest
