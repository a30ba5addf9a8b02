// The dragger: grabbing inside the node's bounds, following the pointer
// with the grab offset, axis locks, snap back and the swipe threshold, its
// messages, and the spaces of its node's layer. Input comes through the
// input manager's fake window.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "PointerWidgetTestSupport.h"
#include "components/ui/Dragger.h"
#include "core/NodeTestSupport.h"

namespace {

using namespace TUL;
using KestraneTest::NodeBox;
using KestraneTest::addTo;
using KestraneTest::near2;

constexpr Layer::Value dragUiLayer = 49;
// The two layers read the pointer differently: window pixel (960, 540) is (0, 0) on layer 49 but
// stays (960, 540) on layer 46.
constexpr Layer::Value uiDesignLayer = 46;

class DraggerTest : public KestraneTest::PointerWidgetFixture {
protected:
    void SetUp() override {
        PointerWidgetFixture::SetUp();
        addCameras();
    }
    // A root node of the layer at the position with a 40 x 20 box and the
    // dragger, started, its events recorded under its name.
    Node* draggable(const char* name, Layer::Value layer, V2f position, const Dragger::Def& def = Dragger::Def()) {
        Node* node = make(name);
        node->setLayer(layer);
        node->setPosition(position);
        // The box reaches 20 to either side of the node and 10 above and below, so a press 21
        // beside the centre misses it.
        addTo<NodeBox>(node)->setSize(V2f(40.0f, 20.0f));
        load<Dragger>(node, def);
        startScene(node);
        // The name goes into the label so that a test with two draggers can tell whose event came
        // first.
        record(node, "pressed", (std::string(name) + " pressed").c_str());
        record(node, "released", (std::string(name) + " released").c_str());
        return node;
    }
    // Window pixels of a UI point (UI pixels count from the window's centre).
    static i32 uiX(f32 x) { return static_cast<i32>(960.0f + x); }
    // The cast drops fractions, so the tests pass whole UI points. The y axis is not flipped: 50
    // becomes pixel 590.
    static i32 uiY(f32 y) { return static_cast<i32>(540.0f + y); }
};

// A node in a UI layer at (100, 50), 40 x 20, grabbed at its centre plus
// the grab offset, moved by the delta and released.
TEST_F(DraggerTest, LocksSnapBackAndTheThresholdDecideWhereTheNodeEnds) {
    // The rows keep the default snapBackOffset: a move of 50 along the free axis still snaps back,
    // one of 60 stays. Movement along the locked axis is ignored. Without a lock, snapBack returns
    // the node however far it went. The released event marks a swipe and not the end of a drag, so
    // rows that snap back or drag freely expect just the pressed event.
    struct Row {
        const char* what;
        bool lockX, lockY, snapBack;
        V2f grab, delta;
        V2f end;
        std::vector<std::string> sent;
    } rows[] = {
        {"defaults follow the pointer", false, false, false, {0, 0}, {30, -20}, {130, 30}, {"node pressed"}},
        {"an off-centre grab keeps its offset", false, false, false, {10, 5}, {30, -20}, {130, 30}, {"node pressed"}},
        {"snap back without locks always returns", false, false, true, {0, 0}, {300, 200}, {100, 50},
         {"node pressed"}},
        {"lockY, moved 60 along x: a swipe", false, true, true, {0, 0}, {60, 40}, {160, 50},
         {"node pressed", "node released"}},
        {"lockY, moved exactly 50: snaps back", false, true, true, {0, 0}, {50, 40}, {100, 50}, {"node pressed"}},
        {"lockY, moved 60 the other way", false, true, true, {0, 0}, {-60, 0}, {40, 50},
         {"node pressed", "node released"}},
        {"lockX, moved 60 along y: a swipe", true, false, true, {0, 0}, {30, -60}, {100, -10},
         {"node pressed", "node released"}},
        {"lockX, moved 40: snaps back", true, false, true, {0, 0}, {30, -40}, {100, 50}, {"node pressed"}},
        {"both locks never move", true, true, false, {0, 0}, {30, 30}, {100, 50}, {"node pressed"}},
        {"a press outside grabs nothing", false, false, false, {21, 0}, {30, 30}, {100, 50}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Dragger::Def def;
        def.lockX = row.lockX;
        def.lockY = row.lockY;
        def.snapBack = row.snapBack;
        Node* node = draggable("node", dragUiLayer, V2f(100.0f, 50.0f), def);
        const V2f grab = V2f(100.0f, 50.0f) + row.grab;
        const V2f to = grab + row.delta;
        // The offset is fixed at the press. In the second row the press at (110, 55) is (10, 5)
        // away from the node, so the last pointer position (140, 35) puts the node at (130, 30).
        // The move halfway must leave no trace in the end position.
        pump({pressAt(uiX(grab.x), uiY(grab.y)), moveTo(uiX(grab.x + row.delta.x / 2), uiY(grab.y + row.delta.y / 2)),
              moveTo(uiX(to.x), uiY(to.y)), releaseAt(uiX(to.x), uiY(to.y))});
        EXPECT_TRUE(near2(node->position(), row.end));
        EXPECT_EQ(row.sent, labels());
        const auto* dragger = static_cast<const Dragger*>(
            node->findComponent(static_cast<u16>(Dragger::s_componentType.id), false, Symbol(), false, false));
        ASSERT_NE(nullptr, dragger);
        EXPECT_FALSE(dragger->isDragging()) << "every release ends the grab";
        // A dragger left over from this row would stand in the same place and be grabbed along
        // with the next one.
        sends.clear();
        Node::destroyAll();
        EventManager::instance().clear();
    }
}

TEST_F(DraggerTest, ItsMessagesNameTheNodeTheEventAndTheTarget) {
    draggable("slider", dragUiLayer, V2f(100.0f, 50.0f));
    ::testing::internal::CaptureStdout();
    // Capturing begins after the set-up, so the text holds just what the drag prints. The location
    // is in UI points, and the one move gives one line: press and release print no location.
    pump({pressAt(uiX(100), uiY(50)), moveTo(uiX(130), uiY(40)), releaseAt(uiX(130), uiY(40))});
    EXPECT_EQ(
        "> dragged inside slider, sending pressed\n"
        "> dragged inside slider, location 130.000000/40.000000\n"
        "> released slider\n",
        ::testing::internal::GetCapturedStdout());
}

TEST_F(DraggerTest, AReleaseOrAMoveWithoutAGrabDoesNothing) {
    Node* node = draggable("slider", dragUiLayer, V2f(100.0f, 50.0f));
    ::testing::internal::CaptureStdout();
    // The first move crosses the node's centre with no button down, so it is the missing grab and
    // not the distance that keeps the node still.
    pump({moveTo(uiX(100), uiY(50)), moveTo(uiX(300), uiY(300)), releaseAt(uiX(300), uiY(300))});
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    EXPECT_TRUE(near2(node->position(), V2f(100.0f, 50.0f)));
    EXPECT_TRUE(sends.empty());
}

TEST_F(DraggerTest, TwoOverlappingDraggersMoveTogether) {
    Node* a = draggable("a", dragUiLayer, V2f(100.0f, 50.0f));
    Node* b = draggable("b", dragUiLayer, V2f(120.0f, 55.0f));
    // The press at (110, 52) lies in both boxes, x 80 to 120 for a and 100 to 140 for b, and the
    // first dragger to hear it does not keep it from the second. Each holds its own offset, so
    // both move by (40, -60).
    pump({pressAt(uiX(110), uiY(52)), moveTo(uiX(150), uiY(-8)), releaseAt(uiX(150), uiY(-8))});
    EXPECT_TRUE(near2(a->position(), V2f(140.0f, -10.0f)));
    EXPECT_TRUE(near2(b->position(), V2f(160.0f, -5.0f)));
    EXPECT_EQ((std::vector<std::string>{"b pressed", "a pressed"}), labels()) << "the newest dragger hears first";
}

// A "UI design" layer takes window pixels as they are: the node at (500,
// 300) is grabbed at window pixel (500, 300) and follows in pixels.
TEST_F(DraggerTest, ANodeInAUiDesignLayerMovesInRawWindowPixels) {
    Node* node = draggable("design", uiDesignLayer, V2f(500.0f, 300.0f));
    // The press is 5 pixels right of the centre, so the offset counts here too: 605 - 5 = 600.
    pump({pressAt(505, 300), moveTo(605, 350), releaseAt(605, 350)});
    EXPECT_TRUE(near2(node->position(), V2f(600.0f, 350.0f)));
    EXPECT_EQ((std::vector<std::string>{"design pressed"}), labels());
}

// In a world layer the pointer is unprojected (8 pixels a unit) and the
// layer's parallax applied.
TEST_F(DraggerTest, AWorldNodeFollowsTheUnprojectedPointer) {
    Node* node = draggable("crate", 21, V2f(10.0f, 5.0f));
    // The drag covers 20 units in x and -10 in y, which is 160 and -80 window pixels.
    pump({pressAt(pixelX(10), pixelY(5)), moveTo(pixelX(30), pixelY(-5)), releaseAt(pixelX(30), pixelY(-5))});
    EXPECT_TRUE(near2(node->position(), V2f(30.0f, -5.0f), 1e-3f));
}

// In a window smaller than the design resolution the node is grabbed where
// it is drawn and follows the pointer as drawn.
TEST_F(DraggerTest, InAWindowOfAnotherSizeTheNodeFollowsThePointerAsDrawn) {
    ::testing::internal::CaptureStdout();
    world->setResolution(V2u(1280, 720));
    hud->setResolution(V2u(1280, 720));
    ::testing::internal::GetCapturedStdout();
    Node* node = draggable("crate", 21, V2f(30.0f, 15.0f));
    const V2f from = world->worldToScreen(V2f(30.0f, 15.0f)), to = world->worldToScreen(V2f(50.0f, 5.0f));
    // Events carry whole pixels. Rounding shifts the press and the last point by up to half a
    // pixel each, together up to one, and the tolerance of 0.2 units below leaves room for that.
    const auto ix = [](f32 v) { return static_cast<i32>(std::lround(v)); };
    pump({pressAt(ix(from.x), ix(from.y)), moveTo(ix(to.x), ix(to.y)), releaseAt(ix(to.x), ix(to.y))});
    EXPECT_TRUE(near2(node->position(), V2f(50.0f, 5.0f), 0.2f));
}

TEST_F(DraggerTest, TheEditorAndAMissingCameraStopGrabbing) {
    Node* node = draggable("slider", dragUiLayer, V2f(100.0f, 50.0f));
    GUIManager::instance().editorEnabled = true;
    pump({pressAt(uiX(100), uiY(50)), moveTo(uiX(150), uiY(50)), releaseAt(uiX(150), uiY(50))});
    EXPECT_TRUE(near2(node->position(), V2f(100.0f, 50.0f)));
    EXPECT_TRUE(sends.empty());
    // The editor has to be off again here, or it alone would explain why the second node is not
    // grabbed.
    GUIManager::instance().editorEnabled = false;

    Dragger::Def def;
    // The def's layer wins over the node's: the node is in layer 49, which has a camera, but no
    // camera draws 42, so the press grabs nothing. The first dragger is live again; this node
    // stands at x -100, out of its reach, so that no event of the first one gets into the check.
    def.touchLayer = 42;
    Node* undrawn = draggable("undrawn", dragUiLayer, V2f(-100.0f, 50.0f), def);
    pump({pressAt(uiX(-100), uiY(50)), moveTo(uiX(-150), uiY(50)), releaseAt(uiX(-150), uiY(50))});
    EXPECT_TRUE(near2(undrawn->position(), V2f(-100.0f, 50.0f)));
    EXPECT_TRUE(sends.empty());
}

TEST_F(DraggerTest, WriteDefGivesTheFieldsAndTheBoundLayer) {
    // The touch layer, lockX and the pressed event are left unset, so the node's layer and the
    // defaults must come back for them.
    Dragger::Def def;
    def.lockY = true;
    def.snapBack = true;
    def.snapBackOffset = 75.0f;
    def.releasedEvent = Symbol("swiped");
    Node* node = draggable("slider", dragUiLayer, V2f(0.0f, 0.0f), def);
    auto* dragger = static_cast<Dragger*>(
        node->findComponent(static_cast<u16>(Dragger::s_componentType.id), false, Symbol(), false, false));
    ASSERT_NE(nullptr, dragger);
    Dragger::Def written;
    dragger->writeDef(&written);
    EXPECT_EQ(dragUiLayer, written.touchLayer);
    EXPECT_FALSE(written.lockX);
    EXPECT_TRUE(written.lockY);
    EXPECT_TRUE(written.snapBack);
    EXPECT_EQ(75.0f, written.snapBackOffset);
    EXPECT_EQ(std::string("swiped"), written.releasedEvent.c_str());
    EXPECT_EQ(std::string("pressed"), written.pressedEvent.c_str());
}

} // namespace
