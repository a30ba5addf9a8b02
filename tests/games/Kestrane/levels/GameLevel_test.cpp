// The game level state and its menu machine over a small package: the
// machine's states, the menus' slides on real time, pausing, window focus
// and the first game pad, the credits' progress flag and the driver
// warning; and the menus' scheduled work that must not outlive a menu.
#include "games/Kestrane/levels/GameLevelFixture.h"

#include <cmath>

#include "components/rendering/FilledPathRenderer.h"
#include "components/ui/List.h"
#include "components/ui/LocalizedLabel.h"
#include "core/ConfigurationManager.h"
#include "core/SavegameManager.h"
#include "core/actions/InstantActions.h"
#include "core/tasks/TaskBase.h"
#include "graphics/RenderManager.h"
#include "platform/InputSignal.h"
#include "platform/OpenGL/RecordingBackend.h"

namespace KestraneTest {
namespace {

using TUL::Node;
using TUL::Symbol;
using TulvarGames::GameLevel;
using TulvarGames::MenuState;

class GameLevelTest : public GameLevelFixture {};

TEST_F(GameLevelTest, EnteringBuildsTheTenMenusIdleAndSendsNothing) {
    start();
    GameLevel* game = level();
    ASSERT_NE(nullptr, game);
    EXPECT_EQ(TUL::FixedSymbol("GameLevel"), game->kind);
    const std::vector<TUL::State*>& order = game->menus.registrationOrder();
    ASSERT_EQ(10u, order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_STREQ(GameLevel::menuStateNames[i], order[i]->name.c_str());
        EXPECT_NE(nullptr, dynamic_cast<MenuState*>(order[i]));
    }
    EXPECT_EQ("connectingState", menu());
    EXPECT_EQ(game->menus.getState(Symbol("connectingState")), game->menus.defaultState);
    EXPECT_FLOAT_EQ(0.15f, MenuState::transitionDuration);
    EXPECT_TRUE(TUL::InputManager::instance().isInputDelayOn());
    log.listenToMenus();
    advance(0.4);
    EXPECT_TRUE(log.entries.empty());
    // The menus named by the machine are bound to their roots.
    auto* main = static_cast<MenuState*>(game->menus.getState(Symbol("mainMenu")));
    EXPECT_EQ(node("mainMenu"), main->rootNode());
    EXPECT_EQ(node("mainMenu.knobgroup.pointer"), main->pointerNode());
    EXPECT_NE(nullptr, main->list());
    EXPECT_EQ(nullptr, static_cast<MenuState*>(game->menus.getState(Symbol("connectingState")))->rootNode());
}

// Window 1080 pixels high, root 400 units high: below the window is -740.
TEST_F(GameLevelTest, AMenuSlidesInAndOutOnRealTimeWhateverTheGameTime) {
    for (const float scaled : {1.0f, 0.0f, 0.1f}) {
        SCOPED_TRACE(scaled);
        start();
        log.entries.clear();
        log.listenToMenus();
        Node* root = node("mainMenu");
        ASSERT_NE(nullptr, root);
        const double entered = now;
        level()->menus.changeState("mainMenu");
        EXPECT_TRUE(root->isActive());
        EXPECT_FLOAT_EQ(-740.0f, root->position().y);
        ASSERT_EQ(1u, log.entries.size());
        EXPECT_EQ("mainMenu:fadeIn@" + std::to_string(static_cast<long>(entered * 1000 + 0.5)), log.entries[0]);
        advance(0.1, scaled);
        EXPECT_LT(root->position().y, 0.0f);
        EXPECT_GT(root->position().y, -740.0f);
        advance(0.06, scaled);
        EXPECT_FLOAT_EQ(0.0f, root->position().y);
        EXPECT_EQ(1u, log.entries.size());
        // "activate" 0.3 s after the entry.
        advance(0.13, scaled);
        EXPECT_EQ(1u, log.entries.size());
        advance(0.02, scaled);
        ASSERT_EQ(2u, log.entries.size());
        EXPECT_EQ(0u, log.entries[1].find("mainMenu:activate@")) << log.entries[1];
        const long activatedAt = std::stol(log.entries[1].substr(log.entries[1].find('@') + 1));
        EXPECT_NEAR(300.0, static_cast<double>(activatedAt) - entered * 1000.0, 17.0);
        EXPECT_TRUE(level()->menus.getState(Symbol("mainMenu")) == level()->menus.current);

        // Leaving: "deactivate", then the slide down, then the root goes.
        // (The main menu first deactivates the sub-menu roots it leaves.)
        level()->menus.changeState("connectingState");
        std::vector<std::string> own;
        for (const std::string& entry : log.entries)
            if (entry.rfind("mainMenu:", 0) == 0) own.push_back(entry);
        ASSERT_GE(own.size(), 4u);
        EXPECT_EQ(0u, own[2].find("mainMenu:deactivate@")) << own[2];
        EXPECT_EQ(0u, own[3].find("mainMenu:fadeOut@")) << own[3];
        EXPECT_FLOAT_EQ(0.0f, root->position().y);
        EXPECT_TRUE(root->isActive());
        advance(0.1, scaled);
        EXPECT_LT(root->position().y, 0.0f);
        EXPECT_TRUE(root->isActive());
        advance(0.1, scaled);
        EXPECT_FLOAT_EQ(-740.0f, root->position().y);
        EXPECT_FALSE(root->isActive());
    }
}

// Left and entered again before the slide out has ended: the new entry's
// slide wins and the root stays on, where the old slide's end switched it off.
TEST_F(GameLevelTest, AMenuEnteredAgainDuringItsSlideOutStaysOpen) {
    start();
    Node* root = node("mainMenu");
    ASSERT_NE(nullptr, root);
    level()->menus.changeState("mainMenu");
    advance(0.5);
    ASSERT_FLOAT_EQ(0.0f, root->position().y);
    level()->menus.changeState("connectingState");
    advance(0.05);
    level()->menus.changeState("mainMenu");
    advance(0.5);
    EXPECT_TRUE(root->isActive());
    EXPECT_FLOAT_EQ(0.0f, root->position().y);
}

TEST_F(GameLevelTest, ASecondPointerMoveReplacesTheFirstAndTheListMovesThePointer) {
    start();
    auto* main = static_cast<MenuState*>(level()->menus.getState(Symbol("mainMenu")));
    Node* pointer = main->pointerNode();
    ASSERT_NE(nullptr, pointer);
    main->movePointerY(50.0f);
    advance(0.05);
    main->movePointerY(-50.0f);
    advance(0.2);
    EXPECT_FLOAT_EQ(-50.0f, pointer->position().y);
    EXPECT_FLOAT_EQ(-100.0f, pointer->position().x);
    // One move at a time: the first is gone once the second started.
    main->movePointerX(20.0f);
    const TUL::u32 before = TUL::ActionManager::instance().pendingCount();
    main->movePointerX(40.0f);
    EXPECT_EQ(before, TUL::ActionManager::instance().pendingCount());
    advance(0.2);
    EXPECT_FLOAT_EQ(40.0f, pointer->position().x);
}

// A menu of the list pattern, as the in-game menus will be.
class ListMenuProbe : public MenuState {
public:
    explicit ListMenuProbe(const char* root, bool alongX) : MenuState(root) { pointerAlongX = alongX; }
    void onEnter() override {
        MenuState::onEnter();
        // Connecting again changes nothing.
        connectListEvents();
        connectListEvents();
    }
    void onExit() override {
        disconnectListEvents();
        MenuState::onExit();
    }
    void onEntrySelected(TUL::u32 index) override { selections.push_back(index); }
    std::vector<TUL::u32> selections;
};

TEST_F(GameLevelTest, AListMenusPointerFollowsTheHighlightAndSelectionsReachItOnce) {
    start();
    for (const bool alongX : {false, true}) {
        SCOPED_TRACE(alongX);
        auto* probe = new ListMenuProbe("mainMenu", alongX);
        const char* name = alongX ? "probeX" : "probeY";
        level()->menus.registerState(name, probe);
        TUL::List* list = probe->list();
        ASSERT_NE(nullptr, list);
        Node* pointer = probe->pointerNode();
        level()->menus.changeState(name);
        // The list takes input once the menu is activated.
        EXPECT_FALSE(pressReturn(list));
        advance(0.35);
        list->setHighlighted(1);
        advance(0.15);
        if (alongX) {
            EXPECT_FLOAT_EQ(0.0f, pointer->position().x);
        } else {
            EXPECT_FLOAT_EQ(-50.0f, pointer->position().y);
        }
        ASSERT_TRUE(pressReturn(list));
        EXPECT_EQ(1u, probe->selectedIndex);
        EXPECT_EQ(std::vector<TUL::u32>{1u}, probe->selections);
        // Left: the list stops and the menu no longer listens.
        level()->menus.changeState("connectingState");
        EXPECT_FALSE(pressReturn(list));
        list->setHighlighted(0);
        advance(0.3);
        EXPECT_EQ(std::vector<TUL::u32>{1u}, probe->selections);
        if (!alongX) {
            EXPECT_FLOAT_EQ(-50.0f, pointer->position().y);
        }
    }
    // Highlights clamp into the options.
    TUL::List* list = static_cast<MenuState*>(level()->menus.getState(Symbol("mainMenu")))->list();
    list->setHighlighted(7);
    EXPECT_EQ(1, list->getHighlighted());
    list->wrap = true;
    list->setHighlighted(-1);
    EXPECT_EQ(1, list->getHighlighted());
    EXPECT_EQ(-1, list->getHighlightedSliderValue());
}

TEST_F(GameLevelTest, AMenuRootWithoutKnobgroupSlidesButMovesNoPointer) {
    start();
    auto* editor = static_cast<MenuState*>(level()->menus.getState(Symbol("editorMainMenu")));
    EXPECT_EQ(nullptr, editor->pointerNode());
    EXPECT_EQ(nullptr, editor->list());
    editor->movePointerY(10.0f);
    level()->menus.changeState("editorMainMenu");
    EXPECT_FLOAT_EQ(-740.0f, node("editorMainMenu")->position().y);
    advance(0.2);
    EXPECT_FLOAT_EQ(0.0f, node("editorMainMenu")->position().y);
}

TEST_F(GameLevelTest, ThePopupBarBeforeAnyMenuSlidesInThreeTenthsOfASecond) {
    writePackage("Level", "plain", {{"plain", "Level"}});
    start();
    ASSERT_FLOAT_EQ(0.3f, MenuState::transitionDuration);
    Node* bar = node("popupBar");
    ASSERT_NE(nullptr, bar);
    const float h = bar->getWorldBounds().height();
    EXPECT_NEAR(100.0f, h, 1.0f);
    TulvarGames::showPopupBar("hello", 1.0f);
    auto* label = static_cast<TUL::LocalizedLabel*>(node("popupBar.text")->findComponent(
        static_cast<TUL::u16>(TUL::LocalizedLabel::s_componentType.id), false, Symbol(), false, false));
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("hello", label->text());
    // Bottom edge on the window's: -540 + h / 2.
    advance(0.25);
    EXPECT_GT(bar->position().y, -540.0f + h * 0.5f);
    advance(0.06);
    EXPECT_FLOAT_EQ(-540.0f + h * 0.5f, bar->position().y);
    // It stays the second, then sinks out of view.
    advance(0.98);
    EXPECT_FLOAT_EQ(-540.0f + h * 0.5f, bar->position().y);
    advance(0.33);
    EXPECT_FLOAT_EQ(-540.0f - h * 0.5f, bar->position().y);
    // The loading screen becomes opaque at once.
    auto* screen = static_cast<TUL::RenderBase2D*>(node("loadingScreen")->findComponent(
        static_cast<TUL::u16>(TUL::FilledPathRenderer::s_componentType.id), false, Symbol(), false, false));
    ASSERT_NE(nullptr, screen);
    screen->setAlpha(0.0f);
    MenuState::showLoadingScreen();
    EXPECT_FLOAT_EQ(1.0f, screen->alpha());
    // No bar, no loading screen: nothing.
    quietly([] { TUL::GameStateManager::instance().shutdown(); });
    TulvarGames::showPopupBar("nobody", 1.0f);
    MenuState::showLoadingScreen();
}

TEST_F(GameLevelTest, PausingOpensTheMainMenuOfTheModeAndResumingReturnsToIdle) {
    struct Row {
        const char* levelName;
        bool user;
        const char* menuOnPause;
    } rows[] = {{"menu", true, "mainMenu"},
                {"menu", false, "editorMainMenu"},
                {"sp_credits", false, "mainMenu"}};
    TUL::Tulvar& engine = TUL::Tulvar::instance();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.levelName) + (row.user ? " with user" : " without user"));
        start();
        TUL::SavegameManager::instance().user = row.user ? TUL::FixedSymbol("player") : TUL::FixedSymbol();
        requestLevel("GameLevel", row.levelName);
        ASSERT_EQ(row.levelName, std::string(level()->levelName.c_str()));
        Node* background = node("menuBackground");
        ASSERT_NE(nullptr, background);
        int shown = 0;
        TUL::EventManager::instance().getEvent(Symbol("showMenu"))->connect(&shown, [](void* count, void*) {
            ++*static_cast<int*>(count);
        });
        engine.setPaused(true);
        EXPECT_EQ(1, shown);
        EXPECT_EQ(row.menuOnPause, menu());
        EXPECT_TRUE(background->isActive());
        engine.setPaused(false);
        EXPECT_EQ("connectingState", menu());
        EXPECT_FALSE(background->isActive());
        TUL::SavegameManager::instance().user = TUL::FixedSymbol();
    }
}

// A player's game starts on the main menu over the paused level; a level
// reached afterwards plays at once, and so does a game without a user (the
// editor's play).
TEST_F(GameLevelTest, TheFirstLevelOfAUsersGameOpensPausedOnTheMainMenu) {
    TUL::Tulvar& engine = TUL::Tulvar::instance();
    for (const bool user : {true, false}) {
        SCOPED_TRACE(user ? "with user" : "without user");
        TUL::SavegameManager::instance().user = user ? TUL::FixedSymbol("player") : TUL::FixedSymbol();
        start();
        // The level change ends unpaused; the menu comes at the frame's end.
        EXPECT_FALSE(engine.isPaused());
        quietly([] { TUL::TaskManager::instance().update(); });
        EXPECT_EQ(user, engine.isPaused());
        EXPECT_EQ(user ? "mainMenu" : "connectingState", menu());
        if (user) {
            EXPECT_TRUE(node("menuBackground")->isActive());
        }
        // Resuming, then the next level: it plays.
        engine.setPaused(false);
        EXPECT_EQ("connectingState", menu());
        requestLevel("GameLevel", "other");
        ASSERT_EQ("other", std::string(level()->levelName.c_str()));
        EXPECT_FALSE(engine.isPaused());
        EXPECT_EQ("connectingState", menu());
        TUL::SavegameManager::instance().user = TUL::FixedSymbol();
    }
}

TEST_F(GameLevelTest, TheEditorAndTheStartScreenKeepTheMenusShut) {
    start();
    TUL::Tulvar& engine = TUL::Tulvar::instance();
    TUL::GUIManager::instance().editorEnabled = true;
    engine.setPaused(true);
    EXPECT_EQ("connectingState", menu());
    engine.setPaused(false);
    TUL::GUIManager::instance().editorEnabled = false;

    requestLevel("GameLevel", "sp_startscreen");
    engine.setPaused(true);
    EXPECT_FALSE(engine.isPaused());
    EXPECT_EQ("connectingState", menu());
    TUL::InputSignals::onPadButtonPressed.fire(0, 3);
    EXPECT_FALSE(engine.isPaused());
    EXPECT_EQ("connectingState", menu());
}

TEST_F(GameLevelTest, FocusLossPausesUnlessPausedEditingOrIgnored) {
    start();
    TUL::Tulvar& engine = TUL::Tulvar::instance();
    TUL::WindowSignals::focusLost.fire();
    EXPECT_TRUE(engine.isPaused());
    EXPECT_EQ("editorMainMenu", menu());
    engine.setPaused(false);

    TUL::GUIManager::instance().editorEnabled = true;
    TUL::WindowSignals::focusLost.fire();
    EXPECT_FALSE(engine.isPaused());
    TUL::GUIManager::instance().editorEnabled = false;

    TUL::ConfigurationManager& config = TUL::ConfigurationManager::instance();
    config.setValueText(config.addValue("ignoreLostFocus", "editor", Symbol(), true, false), "true");
    TUL::WindowSignals::focusLost.fire();
    EXPECT_FALSE(engine.isPaused());
    config.setValueText(config.findValue("ignoreLostFocus", "editor"), "false");
    TUL::WindowSignals::focusLost.fire();
    EXPECT_TRUE(engine.isPaused());
}

TEST_F(GameLevelTest, PadZeroPausesGoesBackAndResumesOtherPadsAreIgnored) {
    start();
    TUL::Tulvar& engine = TUL::Tulvar::instance();
    for (TUL::u32 pad = 1; pad < 8; ++pad) {
        TUL::InputSignals::onPadButtonPressed.fire(pad, 3);
        TUL::InputSignals::onPadButtonPressed.fire(pad, 13);
    }
    EXPECT_FALSE(engine.isPaused());
    TUL::InputSignals::onPadButtonPressed.fire(0, 5);
    EXPECT_FALSE(engine.isPaused());
    TUL::InputSignals::onPadButtonPressed.fire(0, 3);
    EXPECT_TRUE(engine.isPaused());
    EXPECT_EQ("editorMainMenu", menu());
    // A sub-menu: 13 goes back to the menu it came from.
    level()->menus.changeState("controlsMenu");
    TUL::InputSignals::onPadButtonPressed.fire(0, 13);
    EXPECT_EQ("editorMainMenu", menu());
    EXPECT_TRUE(engine.isPaused());
    // In a main menu it resumes.
    TUL::InputSignals::onPadButtonPressed.fire(0, 13);
    EXPECT_FALSE(engine.isPaused());
    EXPECT_EQ("connectingState", menu());
    // Button 3 while paused in a main menu resumes too.
    TUL::InputSignals::onPadButtonPressed.fire(0, 3);
    TUL::InputSignals::onPadButtonPressed.fire(0, 3);
    EXPECT_FALSE(engine.isPaused());
    // In the idle state 13 does nothing.
    TUL::InputSignals::onPadButtonPressed.fire(0, 13);
    EXPECT_EQ("connectingState", menu());
}

TEST_F(GameLevelTest, TheCreditsRecordTheFinishedGameAndEveryGameLevelAnnouncesIt) {
    start();
    int announced = 0;
    auto listen = [&] {
        TUL::EventManager::instance().getEvent(Symbol("hasFinishedGame"))->connect(&announced, [](void* count, void*) {
            ++*static_cast<int*>(count);
        });
    };
    // Without a user nothing is recorded.
    requestLevel("GameLevel", "sp_credits");
    EXPECT_FALSE(TulvarGames::progress.hasFinishedGame);
    EXPECT_FALSE(syncHas("user.progress.xml"));

    TUL::SavegameManager::instance().user = TUL::FixedSymbol("player");
    requestLevel("GameLevel", "other");
    EXPECT_FALSE(TulvarGames::progress.hasFinishedGame);
    requestLevel("GameLevel", "sp_credits");
    EXPECT_TRUE(TulvarGames::progress.hasFinishedGame);
    ASSERT_TRUE(syncHas("user.progress.xml"));
    EXPECT_NE(std::string::npos, syncFile("user.progress.xml").find("hasFinishedGame=\"true\""));

    // Entering any game level with the flag set announces it. The entry
    // loads the level after the previous unload dropped every event record:
    // leave and enter the same state by hand, listening in between.
    requestLevel("GameLevel", "other");
    GameLevel* other = level();
    quietly([&] { other->onExit(); });
    listen();
    quietly([&] { other->onEnter(); });
    EXPECT_EQ(1, announced);
    TUL::SavegameManager::instance().user = TUL::FixedSymbol();
}

TEST_F(GameLevelTest, WithoutTheShaderExtensionTheDriverWarningShowsTenSeconds) {
    TUL::GL::RecordingBackend gl;
    for (const bool capable : {true, false}) {
        SCOPED_TRACE(capable);
        gl.strings[GL_VERSION] = "2.1 Mesa";
        gl.strings[GL_EXTENSIONS] = capable ? "GL_EXT_gpu_shader4 GL_ARB_instanced_arrays" : "GL_ARB_instanced_arrays";
        quietly([] { TUL::RenderManager::instance().init(); });
        start();
        Node* bar = node("popupBar");
        ASSERT_NE(nullptr, bar);
        auto* label = static_cast<TUL::LocalizedLabel*>(node("popupBar.text")->findComponent(
            static_cast<TUL::u16>(TUL::LocalizedLabel::s_componentType.id), false, Symbol(), false, false));
        ASSERT_NE(nullptr, label);
        advance(1.0);
        if (capable) {
            EXPECT_EQ("", label->text());
            EXPECT_FLOAT_EQ(0.0f, bar->position().y);
        } else {
            EXPECT_EQ(GameLevel::unsupportedDriverText, label->text());
            EXPECT_FLOAT_EQ(-490.0f, bar->position().y);
            advance(9.0);
            EXPECT_FLOAT_EQ(-490.0f, bar->position().y);
            advance(0.5);
            EXPECT_FLOAT_EQ(-590.0f, bar->position().y);
        }
    }
}

// What a level's scripted action does to change the level.
class LevelRequestFromAction : public TUL::TaskBase {
public:
    LevelRequestFromAction(const char* kind, const char* name) : m_kind(kind), m_name(name) {}
    void run() override {
        TUL::GameStateManager::instance().requestLevel(Symbol(m_kind.c_str()), Symbol(m_name.c_str()));
    }

private:
    std::string m_kind;
    std::string m_name;
};

// The activation scheduled on entry is bound to the menu state: a menu that
// was left, or deleted with its level, never sends "activate" (its hidden
// list would take input) and is never called.
TEST_F(GameLevelTest, AMenuLeftOrDeletedBeforeItsActivationIsNeverActivated) {
    start();
    log.listenToMenus();
    TUL::List* list = static_cast<MenuState*>(level()->menus.getState(Symbol("mainMenu")))->list();
    ASSERT_NE(nullptr, list);
    level()->menus.changeState("mainMenu");
    advance(0.1);
    level()->menus.changeState("connectingState");
    advance(0.5);
    for (const std::string& entry : log.entries) EXPECT_EQ(std::string::npos, entry.find(":activate")) << entry;
    EXPECT_FALSE(list->takesInput());

    // Quick re-entry: one "activate", 0.3 s after the latest entry.
    log.entries.clear();
    level()->menus.changeState("mainMenu");
    advance(0.1);
    level()->menus.changeState("connectingState");
    const double reentered = now;
    level()->menus.changeState("mainMenu");
    advance(0.5);
    std::vector<std::string> activations;
    for (const std::string& entry : log.entries)
        if (entry.find(":activate") != std::string::npos) activations.push_back(entry);
    ASSERT_EQ(1u, activations.size());
    const long at = std::stol(activations[0].substr(activations[0].find('@') + 1));
    EXPECT_NEAR(300.0, static_cast<double>(at) - reentered * 1000.0, 17.0);
    EXPECT_TRUE(list->takesInput());

    // A level change 0.1 s after entering deletes the menus: nothing runs
    // into them afterwards (AddressSanitizer watches).
    level()->menus.changeState("editorMainMenu");
    advance(0.1);
    requestLevel("GameLevel", "other");
    advance(0.5);
    EXPECT_EQ("connectingState", menu());

    // A level change made by a level's own scripted action comes inside the
    // action manager's pass, which can't be cleared then: the activations
    // of the deleted menus must go with them all the same.
    level()->menus.changeState("mainMenu");
    advance(0.1);
    TUL::ActionManager::instance().runActionUnscaled(
        new TUL::Actions::Task(new LevelRequestFromAction("GameLevel", "menu"), true));
    quietly([&] { advance(0.5); });
    EXPECT_STREQ("menu", level()->levelName.c_str());
    EXPECT_EQ("connectingState", menu());
}

} // namespace
} // namespace KestraneTest
