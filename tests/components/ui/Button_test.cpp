// The button: the pointer test (cameras, spaces, margin, closed overlap,
// local mode), where its events go, its messages, keys and game pads, the
// editor, and a touch layer that no camera draws. Input comes through the
// input manager's fake window and its pad dispatch.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "PointerWidgetTestSupport.h"
#include "components/ui/Button.h"
#include "core/NodeTestSupport.h"
#include "core/properties/Property.h"
#include "platform/Keys.h"

namespace {

using namespace TUL;
using KestraneTest::NodeBox;
using KestraneTest::addTo;

constexpr Layer::Value worldLayer = 21;
constexpr Layer::Value uiLayer = 49;
constexpr Layer::Value undrawnLayer = 42;

class ButtonTest : public KestraneTest::PointerWidgetFixture {
protected:
    void SetUp() override {
        PointerWidgetFixture::SetUp();
        addCameras();
    }

    // The root "menu" in the layer, its child "start" at the position with
    // a box of the size (none for a zero size) and the button.
    Button* build(Layer::Value layer, V2f position, V2f size, Button::Def def = Button::Def(), V2f scale = V2f(1, 1),
                  const char* name = "start") {
        if (!menu) {
            menu = make("menu");
            menu->setLayer(layer);
        }
        start = make(name, menu);
        start->updateLayer(menu->layer());
        start->setPosition(position);
        start->setScale(scale);
        if (size.x > 0.0f) addTo<NodeBox>(start)->setSize(size);
        return load<Button>(start, def);
    }
    void run() {
        startScene(menu);
        record(menu, "pressed", "root pressed");
        record(menu, "released", "root released");
        record(start, "pressed", "node pressed");
        record(start, "released", "node released");
    }
    // The window pixel of a point in the space of the layer: world units, or
    // UI pixels from the window's centre.
    static i32 px(Layer::Value layer, f32 x) { return layer == uiLayer ? static_cast<i32>(960.0f + x) : pixelX(x); }
    static i32 py(Layer::Value layer, f32 y) { return layer == uiLayer ? static_cast<i32>(540.0f + y) : pixelY(y); }

    Node* menu = nullptr;
    Node* start = nullptr;
};

// The pointer test of one press and its release, on nodes of a world and a
// UI layer, with the world bounds and in local mode. UI pixels map to
// window pixels exactly, so the margin's edge is tested there; a world unit
// is 8 pixels, unprojected with float rounding, so world rows probe one
// pixel inside and one outside the margin.
TEST_F(ButtonTest, APointerWithinFiveUnitsOfTheNodeHitsIt) {
    struct Row {
        const char* what;
        Layer::Value layer;
        bool local;
        V2f position, size, scale;
        // In the node's layer space.
        V2f pointer;
        bool hit;
    } rows[] = {
        {"world, bounds, centre", worldLayer, false, {10, 5}, {20, 10}, {1, 1}, {10, 5}, true},
        {"world, bounds, a pixel inside the margin", worldLayer, false, {10, 5}, {20, 10}, {1, 1}, {24.875f, 5}, true},
        {"world, bounds, a pixel past the margin", worldLayer, false, {10, 5}, {20, 10}, {1, 1}, {25.125f, 5}, false},
        {"world, bounds, below", worldLayer, false, {10, 5}, {20, 10}, {1, 1}, {10, -4.875f}, true},
        {"world, local, a pixel inside", worldLayer, true, {10, 5}, {20, 10}, {1, 1}, {-4.875f, 5}, true},
        {"world, local, a pixel past", worldLayer, true, {10, 5}, {20, 10}, {1, 1}, {-5.125f, 5}, false},
        {"UI, bounds, exactly 5 beyond the right edge", uiLayer, false, {100, 50}, {40, 20}, {1, 1}, {125, 50}, true},
        {"UI, bounds, 5 below the bottom edge", uiLayer, false, {100, 50}, {40, 20}, {1, 1}, {100, 35}, true},
        {"UI, bounds, 6 beyond", uiLayer, false, {100, 50}, {40, 20}, {1, 1}, {126, 50}, false},
        {"UI, local, exactly 5 above the top edge", uiLayer, true, {100, 50}, {40, 20}, {1, 1}, {100, 65}, true},
        {"UI, local, 6 above", uiLayer, true, {100, 50}, {40, 20}, {1, 1}, {100, 66}, false},
        // No box: the local bounds are the origin's point and the margin is
        // 5 local units, 10 pixels at scale 2.
        {"UI, local, no box, 10 pixels off at scale 2", uiLayer, true, {100, 50}, {0, 0}, {2, 2}, {110, 40}, true},
        {"UI, local, no box, 11 pixels off at scale 2", uiLayer, true, {100, 50}, {0, 0}, {2, 2}, {111, 50}, false},
        {"world, local, no box, 9.875 units off at scale 2", worldLayer, true, {10, 5}, {0, 0}, {2, 2}, {19.875f, 5},
         true},
        {"world, local, no box, 10.125 units off at scale 2", worldLayer, true, {10, 5}, {0, 0}, {2, 2}, {20.125f, 5},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Button::Def def;
        def.local = row.local;
        build(row.layer, row.position, row.size, def, row.scale);
        run();
        click(px(row.layer, row.pointer.x), py(row.layer, row.pointer.y));
        const std::vector<std::string> expected =
            row.hit ? std::vector<std::string>{"root pressed", "root released"} : std::vector<std::string>{};
        EXPECT_EQ(expected, labels()) << "a listener on the node hears nothing with rootEvents";
        sends.clear();
        Node::destroyAll();
        EventManager::instance().clear();
        menu = start = nullptr;
    }
}

TEST_F(ButtonTest, PressAndReleaseAreJudgedEachOnItsOwn) {
    struct Row {
        const char* what;
        V2f pressAt, releaseAt;
        std::vector<std::string> sent;
    } rows[] = {
        {"press outside, release inside", {60, 60}, {10, 5}, {"root released"}},
        {"press inside, release outside", {10, 5}, {60, 60}, {"root pressed"}},
        {"both outside", {60, 60}, {-60, 60}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        build(worldLayer, {10, 5}, {20, 10});
        run();
        pump({pressAt(pixelX(row.pressAt.x), pixelY(row.pressAt.y)), moveTo(500, 500),
              releaseAt(pixelX(row.releaseAt.x), pixelY(row.releaseAt.y))});
        EXPECT_EQ(row.sent, labels());
        sends.clear();
        Node::destroyAll();
        EventManager::instance().clear();
        menu = start = nullptr;
    }
}

TEST_F(ButtonTest, WithoutRootEventsTheNodeHearsAndEventPathsResolveFromIt) {
    Button::Def def;
    def.rootEvents = false;
    def.releasedEvent = Symbol("parent.closed");
    build(worldLayer, {10, 5}, {20, 10}, def);
    run();
    record(menu, "closed", "root closed");
    click(pixelX(10), pixelY(5));
    EXPECT_EQ((std::vector<std::string>{"node pressed", "root closed"}), labels());
    ASSERT_EQ(2u, sends.size());
    EXPECT_EQ(start, sends[0].payload) << "the button's node is the sender";
}

TEST_F(ButtonTest, ADoubleClicksSecondPressIsUnseenItsReleaseSeen) {
    build(worldLayer, {10, 5}, {20, 10});
    run();
    const i32 x = pixelX(10), y = pixelY(5);
    pump({button(sf::Event::MouseButtonPressed, x, y, 0), button(sf::Event::MouseButtonReleased, x, y, 0),
          button(sf::Event::MouseButtonPressed, x, y, 0), button(sf::Event::MouseButtonReleased, x, y, 0)});
    EXPECT_EQ((std::vector<std::string>{"root pressed", "root released", "root released"}), labels());
}

TEST_F(ButtonTest, TwoOverlappingButtonsBothFire) {
    Button::Def def;
    def.rootEvents = false;
    build(worldLayer, {10, 5}, {20, 10}, def, V2f(1, 1), "first");
    Node* first = start;
    build(worldLayer, {15, 5}, {20, 10}, def, V2f(1, 1), "second");
    run();
    record(first, "pressed", "first pressed");
    press(pixelX(15), pixelY(5));
    EXPECT_EQ(1u, count("node pressed"));
    EXPECT_EQ(1u, count("first pressed"));
}

// The node's own layer decides the space: in a UI layer it is tested in UI
// pixels, though the camera comes from a world touch layer. Taken as world
// units the node would lie far off the pointer.
TEST_F(ButtonTest, AUiLayerNodeIsTestedInUiPixelsWhateverItsTouchLayer) {
    Button::Def def;
    def.touchLayer = worldLayer;
    def.local = false;
    Button* button = build(uiLayer, {100, 50}, {40, 20}, def);
    run();
    EXPECT_EQ(world, button->camera());
    press(960 + 100, 540 + 50);
    EXPECT_EQ((std::vector<std::string>{"root pressed"}), labels());
    sends.clear();
    press(pixelX(100), pixelY(50));
    EXPECT_TRUE(sends.empty()) << "the same numbers as world units miss";
}

// A window of another size than the design resolution (a player's window,
// or the test server's screen): a click lands on the button where the
// camera draws it, in a world and in a UI layer.
TEST_F(ButtonTest, AClickHitsTheButtonWhereItIsDrawnInAWindowOfAnySize) {
    struct Row {
        const char* what;
        Layer::Value layer;
        V2u window;
    } rows[] = {
        {"world, 1280 x 720", worldLayer, {1280, 720}},
        {"UI, 1280 x 720", uiLayer, {1280, 720}},
        {"world, 1280 x 1024", worldLayer, {1280, 1024}},
        {"UI, 1280 x 1024", uiLayer, {1280, 1024}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ::testing::internal::CaptureStdout();
        world->setResolution(row.window);
        hud->setResolution(row.window);
        ::testing::internal::GetCapturedStdout();
        const V2f position = row.layer == uiLayer ? V2f(300, 150) : V2f(40, 20);
        build(row.layer, position, row.layer == uiLayer ? V2f(40, 20) : V2f(8, 4));
        run();
        const V2f drawn =
            row.layer == uiLayer ? hud->worldToScreen(hud->uiToWorld(position)) : world->worldToScreen(position);
        click(static_cast<i32>(std::lround(drawn.x)), static_cast<i32>(std::lround(drawn.y)));
        EXPECT_EQ((std::vector<std::string>{"root pressed", "root released"}), labels());
        sends.clear();
        // The pixel the design resolution would have put it at is off it.
        const V2f designPixel = row.layer == uiLayer ? V2f(960 + position.x, 540 + position.y)
                                                     : V2f(pixelX(position.x), pixelY(position.y));
        click(static_cast<i32>(designPixel.x), static_cast<i32>(designPixel.y));
        EXPECT_TRUE(labels().empty());
        sends.clear();
        Node::destroyAll();
        EventManager::instance().clear();
        menu = start = nullptr;
    }
}

TEST_F(ButtonTest, APressInsideIsLoggedAndPrintedWithTheFullName) {
    build(worldLayer, {10, 5}, {20, 10});
    run();
    ::testing::internal::CaptureStdout();
    click(pixelX(10), pixelY(5));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("> pressed inside menu.start, sending pressed\n")) << printed;
    EXPECT_NE(std::string::npos, printed.find("> released inside menu.start, sending released\n")) << printed;
}

TEST_F(ButtonTest, TheBindingStageTakesTheNodesLayerAsTouchLayer) {
    Button* button = build(uiLayer, {0, 0}, {10, 10});
    EXPECT_EQ(Layer::none, button->layer());
    run();
    EXPECT_EQ(uiLayer, button->layer());
    EXPECT_EQ(hud, button->camera());
    Button::Def written;
    button->writeDef(&written);
    EXPECT_EQ(uiLayer, written.touchLayer);
    EXPECT_EQ(17u, written.button);
    EXPECT_EQ(305u, written.key);
    EXPECT_TRUE(written.rootEvents);
}

TEST_F(ButtonTest, AHeldKeySendsPressedOnceAndReleasedWhenItComesUp) {
    Button::Def def;
    def.key = Key::SPACE;
    build(worldLayer, {10, 5}, {20, 10}, def);
    run();
    pump({key(sf::Event::KeyPressed, sf::Keyboard::Space), key(sf::Event::KeyPressed, sf::Keyboard::Space),
          key(sf::Event::KeyPressed, sf::Keyboard::Space)});
    EXPECT_EQ((std::vector<std::string>{"root pressed"}), labels());
    pump({key(sf::Event::KeyReleased, sf::Keyboard::Space)});
    EXPECT_EQ((std::vector<std::string>{"root pressed", "root released"}), labels());
    pump({key(sf::Event::KeyPressed, sf::Keyboard::Enter), key(sf::Event::KeyReleased, sf::Keyboard::Enter)});
    EXPECT_EQ(2u, sends.size()) << "another key does nothing";
}

// Pressed on every press of the button on any pad; released only for a
// hold longer than 0.1 s and shorter than 3 s.
TEST_F(ButtonTest, APadButtonPressesOnAnyPadAndReleasesOnlyAfterAClick) {
    constexpr u32 cross = 14;
    Button::Def def;
    def.button = cross;
    build(worldLayer, {10, 5}, {20, 10}, def);
    run();
    struct Row {
        const char* what;
        u32 pad;
        f64 hold;
        bool released;
    } rows[] = {{"tap on pad 0", 0, 0.0625, false},
                {"click on pad 3", 3, 0.5, true},
                {"long hold on pad 1", 1, 3.5, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        sends.clear();
        input.onPadButton(row.pad, cross, true);
        runGame(row.hold);
        input.onPadButton(row.pad, cross, false);
        const std::vector<std::string> expected =
            row.released ? std::vector<std::string>{"root pressed", "root released"}
                         : std::vector<std::string>{"root pressed"};
        EXPECT_EQ(expected, labels());
    }
    sends.clear();
    input.onPadButton(0, cross - 1, true);
    runGame(0.5);
    input.onPadButton(0, cross - 1, false);
    EXPECT_TRUE(sends.empty()) << "another pad button does nothing";
}

TEST_F(ButtonTest, WithTheEditorOnClicksDoNothingAndTheKeyStillWorks) {
    Button::Def def;
    def.key = Key::SPACE;
    build(worldLayer, {10, 5}, {20, 10}, def);
    run();
    GUIManager::instance().editorEnabled = true;
    ::testing::internal::CaptureStdout();
    click(pixelX(10), pixelY(5));
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    EXPECT_TRUE(sends.empty());
    pump({key(sf::Event::KeyPressed, sf::Keyboard::Space), key(sf::Event::KeyReleased, sf::Keyboard::Space)});
    EXPECT_EQ((std::vector<std::string>{"root pressed", "root released"}), labels());
}

TEST_F(ButtonTest, ATouchLayerNoCameraDrawsIgnoresThePointerUntilItNamesADrawnOne) {
    Button::Def def;
    def.touchLayer = undrawnLayer;
    Button* button = build(worldLayer, {10, 5}, {20, 10}, def);
    run();
    EXPECT_EQ(nullptr, button->camera());
    click(pixelX(10), pixelY(5));
    EXPECT_TRUE(sends.empty());
    const PropertyBase* touchLayer = button->findProperty("touchLayer");
    ASSERT_NE(nullptr, touchLayer);
    const Layer::Value drawn = worldLayer;
    touchLayer->set(button, &drawn);
    EXPECT_EQ(world, button->camera());
    click(pixelX(10), pixelY(5));
    EXPECT_EQ((std::vector<std::string>{"root pressed", "root released"}), labels());
}

// A camera the render manager gave up is never read again.
TEST_F(ButtonTest, ACameraTheRenderManagerDroppedIsNotUsed) {
    Button* button = build(worldLayer, {10, 5}, {20, 10});
    run();
    ASSERT_EQ(world, button->camera());
    ::testing::internal::CaptureStdout();
    RenderManager::instance().clearCameras();
    ::testing::internal::GetCapturedStdout();
    world = hud = nullptr;
    EXPECT_EQ(nullptr, button->camera());
    click(pixelX(10), pixelY(5));
    EXPECT_TRUE(sends.empty());
}

TEST_F(ButtonTest, ReleaseLetsGoOfEverySignal) {
    Button* button = build(worldLayer, {10, 5}, {20, 10});
    run();
    EXPECT_TRUE(InputSignals::onMousePressed.isConnected(button));
    EXPECT_TRUE(InputSignals::onTouchMoved.isConnected(button));
    Node::destroyAll();
    menu = start = nullptr;
    EXPECT_FALSE(InputSignals::onMousePressed.isConnected(button));
    EXPECT_FALSE(InputSignals::onKeyDown.isConnected(button));
    EXPECT_FALSE(InputSignals::onPadButtonClicked.isConnected(button));
    EXPECT_FALSE(InputSignals::onTouchMoved.isConnected(button));
}

} // namespace
