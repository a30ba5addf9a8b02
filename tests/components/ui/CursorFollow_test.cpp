// The cursor follower (its node under the pointer, its two events, the
// editor) and the cursor hider with the input manager's visibility rule,
// through the fake window.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PointerWidgetTestSupport.h"
#include "components/ui/CursorFollow.h"

namespace {

using namespace TUL;
using KestraneTest::near2;

// The same pointer lands in different places on the two layers: window pixel (1000, 600) is (40,
// 60) on the UI layer, but at 8 pixels a unit it is (5, 7.5) on the world layer.
constexpr Layer::Value followedWorldLayer = 21;
constexpr Layer::Value cursorUiLayer = 49;

class CursorFollowTest : public KestraneTest::PointerWidgetFixture {
protected:
    void SetUp() override {
        PointerWidgetFixture::SetUp();
        addCameras();
    }
    // Leaves the node in the shared field, which the next call overwrites. It starts at (3, 4),
    // where no pointer position used here would put it, so finding it there proves that no update
    // has moved it.
    CursorFollow* follower(Layer::Value layer, const CursorFollow::Def& def = CursorFollow::Def()) {
        node = make("cursor");
        node->setLayer(layer);
        node->setPosition(V2f(3.0f, 4.0f));
        auto* component = load<CursorFollow>(node, def);
        startScene(node);
        record(node, "onMouseDown", "down");
        record(node, "onMouseUp", "up");
        return component;
    }
    Node* node = nullptr;
};

TEST_F(CursorFollowTest, BeforeAnyPointerEventTheNodeSitsWherePixelZeroMaps) {
    // No pointer event comes before the frame, so the follower works from pixel (0, 0), 960 and
    // 540 pixels from the window's middle. The UI layer takes these as they are; on the world
    // layer, at 8 pixels a unit, they become 120 and 67.5.
    struct Row {
        const char* what;
        Layer::Value layer;
        V2f at;
    } rows[] = {{"world layer", followedWorldLayer, {-120.0f, -67.5f}}, {"UI layer", cursorUiLayer, {-960.0f, -540.0f}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        follower(row.layer);
        frame();
        EXPECT_TRUE(near2(node->position(), row.at, 1e-3f));
        Node::destroyAll();
        EventManager::instance().clear();
    }
}

TEST_F(CursorFollowTest, ThePointerIsTakenToDesignPixelsBeforeItIsUnprojected) {
    ::testing::internal::CaptureStdout();
    world->setViewport(V4f(0.0f, 0.0f, 0.5f, 0.5f));
    ::testing::internal::GetCapturedStdout();
    // The halved viewport doubles the design scale, which takes window pixel (100, 50) to design
    // pixel (200, 100). At a scale of 1 the two points would be equal and the two expectations at
    // the end could not both hold.
    ASSERT_TRUE(near2(world->designScale(), V2f(2.0f, 2.0f)));
    follower(followedWorldLayer);
    pump({moveTo(100, 50)});
    frame();
    const V2f expected = world->designToWorld(V2f(200.0f, 100.0f));
    EXPECT_TRUE(near2(node->position(), expected));
    EXPECT_FALSE(near2(node->position(), world->designToWorld(V2f(100.0f, 50.0f))));
}

TEST_F(CursorFollowTest, TheNodeFollowsThePointerOncePerFrame) {
    follower(cursorUiLayer);
    pump({moveTo(1000, 600)});
    // The event leaves the node alone; the next frame turns the pixel into a position, (1000 -
    // 960, 600 - 540) = (40, 60).
    EXPECT_TRUE(near2(node->position(), V2f(3.0f, 4.0f))) << "moved in the frame's update, not by the signal";
    frame();
    EXPECT_TRUE(near2(node->position(), V2f(40.0f, 60.0f)));
}

TEST_F(CursorFollowTest, AClickSendsDownThenUpWithTheComponentEvenWhileInactive) {
    CursorFollow* cursor = follower(cursorUiLayer);
    // Being inactive stops the update of each frame but not the pointer signals: both events go
    // out and the stored pixel changes while the node stays at (3, 4).
    cursor->setActive(false);
    ASSERT_FALSE(cursor->isActive());
    click(1000, 600);
    EXPECT_EQ((std::vector<std::string>{"down", "up"}), labels());
    ASSERT_EQ(2u, sends.size());
    EXPECT_EQ(cursor, sends[0].payload);
    EXPECT_EQ(cursor, sends[1].payload);
    EXPECT_EQ(V2i(1000, 600), cursor->cursor);
    frame();
    EXPECT_TRUE(near2(node->position(), V2f(3.0f, 4.0f))) << "an inactive follower is not updated";
}

TEST_F(CursorFollowTest, ADoubleClicksSecondPressIsNotSeenItsReleaseIs) {
    CursorFollow* cursor = follower(cursorUiLayer);
    // The second press neither sends an event nor changes the stored pixel, which is still (1000,
    // 600). Its release does arrive, so a listener can get more ups than downs and cannot rely on
    // pairs.
    pump({button(sf::Event::MouseButtonPressed, 1000, 600, 0), button(sf::Event::MouseButtonReleased, 1000, 600, 0),
          button(sf::Event::MouseButtonPressed, 1002, 601, 0)});
    EXPECT_EQ((std::vector<std::string>{"down", "up"}), labels());
    EXPECT_EQ(V2i(1000, 600), cursor->cursor);
    pump({button(sf::Event::MouseButtonReleased, 1002, 601, 0)});
    EXPECT_EQ((std::vector<std::string>{"down", "up", "up"}), labels());
    EXPECT_EQ(V2i(1002, 601), cursor->cursor);
}

TEST_F(CursorFollowTest, WithTheEditorOnTheNodeKeepsItsPlaceAndNothingIsSent) {
    follower(cursorUiLayer);
    pump({moveTo(1000, 600)});
    frame();
    GUIManager::instance().editorEnabled = true;
    pump({moveTo(100, 100), pressAt(100, 100), releaseAt(100, 100)});
    frame();
    EXPECT_TRUE(near2(node->position(), V2f(40.0f, 60.0f)));
    EXPECT_TRUE(sends.empty());
}

TEST_F(CursorFollowTest, TheAlphasAreKeptAndWrittenBack) {
    CursorFollow::Def def;
    def.alphaUp = 0.5f;
    def.alphaDown = 0.25f;
    CursorFollow* cursor = follower(cursorUiLayer, def);
    CursorFollow::Def written;
    cursor->writeDef(&written);
    EXPECT_EQ(0.5f, written.alphaUp);
    EXPECT_EQ(0.25f, written.alphaDown);
    // The def passed in sets no touch layer, so the value written back is the node's own layer.
    EXPECT_EQ(cursorUiLayer, written.touchLayer);
    CursorFollow::Def fresh;
    EXPECT_EQ(1.0f, fresh.alphaUp);
    EXPECT_EQ(0.7f, fresh.alphaDown);
}

class CursorHideTest : public KestraneTest::PointerWidgetFixture {
protected:
    void SetUp() override {
        PointerWidgetFixture::SetUp();
        // With the editor hooked up, setEditorEnabled re-evaluates the cursor at once, so the
        // checks after it need no window event.
        input.hookUpEditor();
    }
    void TearDown() override {
        // The GUI manager is a singleton that outlives the test; a failed assertion must not leave
        // the editor on for the next one.
        GUIManager::instance().setEditorEnabled(false);
        PointerWidgetFixture::TearDown();
    }
    Node* hider() {
        Node* node = make("hider");
        load<CursorHide>(node, CursorHide::Def());
        startScene(node);
        return node;
    }
};

TEST_F(CursorHideTest, AnActiveHiderHidesTheCursorInsideTheWindowOnly) {
    ASSERT_TRUE(window.cursorVisible);
    Node* node = hider();
    EXPECT_FALSE(window.cursorVisible) << "active in a window";
    pump({plain(sf::Event::MouseLeft)});
    EXPECT_TRUE(window.cursorVisible) << "outside the window";
    pump({plain(sf::Event::MouseEntered)});
    EXPECT_FALSE(window.cursorVisible) << "back inside";
    GUIManager::instance().setEditorEnabled(true);
    EXPECT_TRUE(window.cursorVisible) << "the editor is on";
    GUIManager::instance().setEditorEnabled(false);
    EXPECT_FALSE(window.cursorVisible);
    node->setActive(false);
    EXPECT_TRUE(window.cursorVisible) << "the hider went inactive";
}

TEST_F(CursorHideTest, FullScreenHidesAtTheNextEvaluationAndPauseShowsNoSooner) {
    window.fullscreen = true;
    EXPECT_TRUE(window.cursorVisible) << "nothing evaluated yet";
    pump({plain(sf::Event::MouseEntered)});
    EXPECT_FALSE(window.cursorVisible) << "full screen during play";
    engine.setPaused(true);
    EXPECT_FALSE(window.cursorVisible) << "the pause alone evaluates nothing";
    // The pointer is already inside; the repeated event just makes the input manager evaluate
    // again, and now it takes the pause into account.
    pump({plain(sf::Event::MouseEntered)});
    EXPECT_TRUE(window.cursorVisible) << "paused, without a hider";

    // Starting a hider evaluates without any event, and it hides the cursor even during the pause.
    Node* node = hider();
    EXPECT_FALSE(window.cursorVisible) << "paused, with a hider";
    node->setActive(false);
    EXPECT_TRUE(window.cursorVisible);
}

} // namespace
