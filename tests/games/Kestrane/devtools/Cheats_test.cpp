// The debug cheats on fake game pads: nothing without the setting, the
// speed control's axis table and its lasting factor, and the action
// buttons that reach the player's spawner only while a chord is held on
// the pad that pressed them.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <tinyxml.h>
#include "Kestrane/devtools/Cheats.h"
#include "componentsystem/ComponentManager.h"
#include "components/logic/Spawner.h"
#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/ProgressTestSupport.h"
#include "core/SceneState.h"
#include "core/TemplateManager.h"
#include "core/Tulvar.h"
#include "platform/FakeGamePads.h"
#include "platform/GamePadHandler.h"
#include "platform/GamePadTestSupport.h"
#include "platform/InputManager.h"
#include "ui/tulved/GUIManager.h"

namespace KestraneTest {
namespace {

using namespace TUL;

// The pads are fake but the input path is threaded: a change on a device shows up in InputManager
// some time later. The helpers therefore poll with pump until the expected state is seen, instead
// of checking straight after the change.
class CheatsTest : public ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        SceneState::setLoadState(SceneState::Running);
        GUIManager::instance().editorEnabled = false;
        input.setWindow(&window);
        input.init();
        PropertyReferenceManager::instance().init();
        TemplateManager::instance().clear();
        templates.Parse("<root><node templateName=\"CoinOrb\" /></root>");
        ASSERT_FALSE(templates.Error());
        // The element handed over belongs to the templates document. That is a fixture member, so
        // it is still alive when TearDown clears the TemplateManager.
        TemplateManager::instance().load(templates.RootElement()->FirstChildElement(), Sym::level);
    }
    void TearDown() override {
        Node::destroyAll();
        PropertyReferenceManager::instance().releaseAll(FixedSymbol("temp"));
        TemplateManager::instance().clear();
        input.shutdown();
        padShutdown();
        // window is a member as well, so the singleton has to let go of it before the fixture is
        // destroyed.
        input.setWindow(nullptr);
        // The limit lives in the Tulvar singleton. The speed test ends with it at 5.0, which would
        // break the FLT_MAX checks of a test that runs after it.
        Tulvar::instance().clearFrameTimeScaleLimit();
        ProgressFixture::TearDown();
    }
    // Takes the raw text rather than a bool, so that a value such as "yes" can be tried too. Tests
    // write the setting before they call makeCheats.
    static void setting(const char* text) {
        ConfigurationManager& config = ConfigurationManager::instance();
        config.setValueText(config.addValue("cheatsEnabled", "game", Symbol(), true, true), text);
    }
    // The player with its coin-orb spawner, and the cheats.
    Cheats* makeCheats() {
        Node* player = Node::create("thePlayer", Symbol());
        player->refreshFullName(false);
        SpawnOnEvent::Def spawn;
        spawn.name = Symbol("spawnCoinOrbsDebug");
        spawn.templateName = Symbol("CoinOrb");
        addComponent<SpawnOnEvent>(player, spawn);
        Node* tools = Node::create("debugTools", Symbol());
        tools->refreshFullName(false);
        return addComponent<Cheats>(tools, Cheats::Def());
    }
    // Works for any component type with a Def and an s_componentType. The definition is read
    // before the stage is raised, so the component starts with its settings.
    template <class C> static C* addComponent(Node* node, const typename C::Def& def) {
        auto* made = static_cast<C*>(node->addComponent(static_cast<u16>(C::s_componentType.id), nullptr));
        made->readDef(&def, true);
        node->raiseComponentStage(made);
        return made;
    }
    // Pads "event1", "event2", ... as controllers 0, 1, ..., hooked up together.
    void plug(u32 count) {
        // Device names count from 1 and controllers from 0, so "event1" is controller 0. Calls to
        // hold and axis must pass a matching pair, or the wait looks at the wrong pad.
        for (u32 i = 0; i < count; ++i) pads.plug("event" + std::to_string(i + 1), FakeGamePads::pad(616, 17, 8));
        input.hookUpGamePads();
        for (u32 i = 0; i < count; ++i)
            ASSERT_TRUE(FakeGamePads::waitFor([&] { return input.isControllerConnected(i); }, pump));
    }
    // Returns once the button's state has changed, for a press as well as a release. A failed
    // ASSERT leaves only this helper; the test goes on with the failure recorded.
    void hold(const char* device, u32 controller, u32 button, bool down) {
        pads.press(device, static_cast<int>(button), down);
        ASSERT_TRUE(FakeGamePads::waitFor([&] { return input.isButtonDown(controller, button) == down; }, pump));
    }
    // raw is what the device reports and expected the value InputManager should make of it, within
    // 0.02; here raw 100 becomes 1.0. The same number serves as device code and axis index.
    void axis(const char* device, u32 controller, int code, int raw, f32 expected) {
        pads.moveAxis(device, code, raw);
        ASSERT_TRUE(FakeGamePads::waitFor(
            [&] { return std::abs(input.getAxis(controller, static_cast<u32>(code)) - expected) < 0.02f; }, pump));
    }
    static void pump() { GamePadHandler::instance().update(); }
    static size_t spawned() { return Node::spawnedRootNodes().size(); }
    // The button's state can be seen down before its press is dispatched
    // (the pad's reader thread sets the state, the pump delivers the press):
    // an action that must come is waited for.
    static bool spawnsReach(size_t count) {
        // The wait ends at count or more, and the second check then demands exactly count. With
        // count 1, two spawned nodes end the wait but still fail.
        return FakeGamePads::waitFor([count] { return spawned() >= count; }, pump) && spawned() == count;
    }
    // Runs one FrameLogic phase by hand. The speed control is tested through this, while the
    // action buttons arrive through pump.
    static void frame() { ComponentManager::update(static_cast<i32>(UpdatePhase::FrameLogic)); }

    FakeGamePads pads;
    FakeInputWindow window;
    InputManager& input = InputManager::instance();
    TiXmlDocument templates;
};

// Axis values from -0.1 to 0.1 give the neutral 1.0. Outside that the rows lie on straight lines
// to 0.1 and 5.0 at the ends: 0.55 is halfway between 0.1 and 1, so its factor is halfway between
// 1 and 5, which is 3.0. Likewise -0.55 gives 0.55, halfway between 1 and 0.1.
TEST(CheatsAxis, FactorFollowsTheAxisTable) {
    const struct {
        f32 axis, factor;
    } rows[] = {{-1.0f, 0.1f}, {-0.55f, 0.55f}, {0.05f, 1.0f}, {0.55f, 3.0f}, {1.0f, 5.0f}, {-0.1f, 1.0f}, {0.1f, 1.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.axis);
        EXPECT_NEAR(Cheats::factorForAxis(row.axis, V2f(0.1f, 5.0f)), row.factor, 1e-5f);
    }
}

TEST_F(CheatsTest, ActionChordUnlocksTheButtonsOfItsOwnPad) {
    setting("true");
    plug(2);
    Cheats* cheats = makeCheats();
    ASSERT_TRUE(cheats->enabled());
    // No chord: nothing.
    hold("event1", 0, 13, true);
    // The button is released again so that the next hold is a new press and not a state that is
    // already there.
    hold("event1", 0, 13, false);
    EXPECT_EQ(0u, spawned());
    // The chord on pad 1 does not unlock pad 0.
    for (u32 button : Cheats::actionChord) hold("event2", 1, button, true);
    hold("event1", 0, 13, true);
    hold("event1", 0, 13, false);
    EXPECT_EQ(0u, spawned());
    // On its own pad: button 13 spawns, button 5 has no action.
    hold("event2", 1, 13, true);
    EXPECT_TRUE(spawnsReach(1u));
    // Button 13 is still down here, so an unchanged count also shows that holding it does not
    // spawn again.
    hold("event2", 1, 5, true);
    EXPECT_EQ(1u, spawned());
}

TEST_F(CheatsTest, AlternativeChordWorksToo) {
    setting("true");
    plug(1);
    makeCheats();
    for (u32 button : Cheats::alternativeActionChord) hold("event1", 0, button, true);
    hold("event1", 0, 13, true);
    EXPECT_TRUE(spawnsReach(1u));
}

TEST_F(CheatsTest, WithoutTheSettingNothingActs) {
    // The cast gives all three entries one type, which the loop's braced list needs. Neither a
    // missing value nor "yes" counts as on.
    for (const char* text : {static_cast<const char*>(nullptr), "false", "yes"}) {
        SCOPED_TRACE(text ? text : "missing");
        // The three cases share one SetUp, so nodes, pads and the setting of the previous case are
        // removed by hand before "event1" is plugged in again.
        Node::destroyAll();
        padShutdown();
        ConfigurationManager::instance().removeValue("cheatsEnabled", "game");
        if (text) setting(text);
        plug(1);
        Cheats* cheats = makeCheats();
        EXPECT_FALSE(cheats->enabled());
        // Both chords, the full axis and the action button are all held at once, so everything
        // that could act has its chance before the checks.
        for (u32 button : Cheats::actionChord) hold("event1", 0, button, true);
        for (u32 button : Cheats::timeScaleChord) hold("event1", 0, button, true);
        axis("event1", 0, static_cast<int>(Cheats::timeScaleAxis), 100, 1.0f);
        hold("event1", 0, 13, true);
        frame();
        EXPECT_EQ(0u, spawned());
        EXPECT_FLOAT_EQ(cheats->factor(), 1.0f);
        // FLT_MAX stands for no limit at all.
        EXPECT_EQ(Tulvar::instance().frameTimeScaleLimit(), FLT_MAX);
        pads.unplug("event1");
    }
}

TEST_F(CheatsTest, SpeedChosenWithTheChordLastsAfterItIsReleased) {
    setting("true");
    plug(1);
    Cheats* cheats = makeCheats();
    // Neutral speed leaves the frame's time scale alone.
    frame();
    EXPECT_EQ(Tulvar::instance().frameTimeScaleLimit(), FLT_MAX);
    // The axis is already at its end before the chord is pressed, so the first frame shows that
    // the axis alone changes nothing.
    axis("event1", 0, static_cast<int>(Cheats::timeScaleAxis), 100, 1.0f);
    frame();  // the chord is not held yet
    EXPECT_FLOAT_EQ(cheats->factor(), 1.0f);
    for (u32 button : Cheats::timeScaleChord) hold("event1", 0, button, true);
    frame();
    EXPECT_FLOAT_EQ(cheats->factor(), 5.0f);
    EXPECT_FLOAT_EQ(Tulvar::instance().frameTimeScaleLimit(), 5.0f);
    for (u32 button : Cheats::timeScaleChord) hold("event1", 0, button, false);
    // Clearing the limit by hand shows that the next frame sets it again from the remembered
    // factor, with the chord released. Without this the 5.0 could simply be left over from the
    // earlier frame.
    Tulvar::instance().clearFrameTimeScaleLimit();
    frame();
    EXPECT_FLOAT_EQ(Tulvar::instance().frameTimeScaleLimit(), 5.0f);
}

} // namespace
} // namespace KestraneTest
