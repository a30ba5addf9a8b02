// The two main menus and the small menus they open: the entry tables, the
// new game, quitting and the return to the main game at the end of the
// frame, and the main menus' kept highlight and placed pointer.
#include "games/Kestrane/menus/MenuFixture.h"

#include "Kestrane/menus/MainMenus.h"
#include "core/SavegameManager.h"
#include "core/gameManagement/PackageManager.h"
#include "platform/System.h"

namespace KestraneTest {
namespace {

using TUL::Symbol;

class MainMenusTest : public MenuFixture {};

TEST_F(MainMenusTest, TheMainMenusEntryTablesOpenTheirMenusOrResume) {
    struct Row {
        const char* menu;
        int index;
        const char* after;
        bool paused;
    } rows[] = {
        {"mainMenu", 0, "connectingState", false},     {"mainMenu", 1, "controlsMenu", true},
        {"mainMenu", 2, "statsPanel", true},           {"mainMenu", 3, "editorMenu", true},
        {"mainMenu", 4, "settingsMenu", true},         {"mainMenu", 5, "newGameMenu", true},
        {"mainMenu", 6, "quitMenu", true},             {"mainMenu", 7, "mainMenu", true},
        {"editorMainMenu", 0, "connectingState", false}, {"editorMainMenu", 1, "newGameMenu", true},
        {"editorMainMenu", 2, "editorMenu", true},     {"editorMainMenu", 3, "settingsMenu", true},
        {"editorMainMenu", 4, "returnToMainGameMenu", true}, {"editorMainMenu", 5, "quitMenu", true},
        {"editorMainMenu", 6, "editorMainMenu", true},
    };
    TUL::Tulvar& engine = TUL::Tulvar::instance();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.menu) + " " + std::to_string(row.index));
        start();
        engine.setPaused(true);
        open(row.menu);
        ASSERT_EQ(row.menu, menu());
        // The level keeps the editor's main menu switched off outside the
        // editor, and a list under a switched-off node takes no keys.
        if (Node* menuRoot = node(row.menu)) menuRoot->setActive(true);
        ASSERT_TRUE(choose(row.index));
        EXPECT_EQ(row.after, menu());
        EXPECT_EQ(row.paused, engine.isPaused());
        // Main menus unselect their list.
        EXPECT_FALSE(listOf(row.menu)->holdsSelection());
        engine.setPaused(false);
    }
    // Resuming slides the root out.
    start();
    engine.setPaused(true);
    open("mainMenu");
    choose(0);
    advance(0.2);
    EXPECT_FALSE(node("mainMenu")->isActive());
}

TEST_F(MainMenusTest, AnUnregisteredTargetChangesNothing) {
    start();
    TUL::State* controls = level()->menus.getState(Symbol("controlsMenu"));
    level()->menus.removeState("controlsMenu");
    delete controls;
    open("mainMenu");
    ASSERT_TRUE(choose(1));
    EXPECT_EQ("mainMenu", menu());
}

TEST_F(MainMenusTest, TheSmallMenusGoBackOnAnyEntryButTheirFirst) {
    struct Row {
        const char* opener;
        const char* menu;
        int index;
        const char* after;
        int opensOn;
    } rows[] = {
        {"mainMenu", "newGameMenu", 1, "mainMenu", 1},
        {"mainMenu", "quitMenu", 1, "mainMenu", 1},
        {"editorMainMenu", "returnToMainGameMenu", 1, "editorMainMenu", 0},
        {"editorMainMenu", "quitMenu", 1, "editorMainMenu", 1},
        {"mainMenu", "statsPanel", 0, "mainMenu", 0},
        {"mainMenu", "statsPanel", 1, "statsPanel", 0},
        {"mainMenu", "statsPanel", 2, "statsPanel", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.menu) + " " + std::to_string(row.index));
        start();
        open(row.opener);
        open(row.menu);
        // Each visit opens on the same entry: the first, or a question's "no".
        EXPECT_EQ(row.opensOn, listOf(row.menu)->getHighlighted());
        // The level keeps the editor's main menu switched off outside the
        // editor, and a list under a switched-off node takes no keys.
        if (Node* menuRoot = node(row.menu)) menuRoot->setActive(true);
        ASSERT_TRUE(choose(row.index));
        EXPECT_EQ(row.after, menu());
        endFrame();
        EXPECT_TRUE(TUL::Tulvar::running);
    }
}

// "Start a new game?" and "Quit the game?" throw away what is not saved:
// a player who confirms at once, as the question comes up, keeps the game,
// and so does one who comes back to the question after moving to "yes".
TEST_F(MainMenusTest, AQuestionThatThrowsAwayProgressOpensOnNoEveryTime) {
    for (const char* question : {"newGameMenu", "quitMenu"}) {
        SCOPED_TRACE(question);
        start();
        for (int visit = 0; visit < 2; ++visit) {
            open("mainMenu");
            open(question);
            EXPECT_EQ(1, listOf(question)->getHighlighted());
            if (visit == 0) listOf(question)->setHighlighted(0);
            else ASSERT_TRUE(pressReturn(listOf(question)));
            if (visit == 0) level()->menus.changeState("mainMenu");
        }
        EXPECT_EQ("mainMenu", menu());
        endFrame();
        EXPECT_TRUE(TUL::Tulvar::running);
        EXPECT_TRUE(TUL::SavegameManager::instance().currentUser().empty());
    }
}

TEST_F(MainMenusTest, ANewGameUnpausesShowsTheLoadingScreenAndStartsAtTheEndOfTheFrame) {
    start();
    TUL::Tulvar& engine = TUL::Tulvar::instance();
    engine.setPaused(true);
    open("mainMenu");
    open("newGameMenu");
    ASSERT_TRUE(TUL::SavegameManager::instance().currentUser().empty());
    ASSERT_TRUE(choose(0));
    EXPECT_FALSE(engine.isPaused());
    EXPECT_FLOAT_EQ(1.0f, loadingScreenAlpha());
    // Nothing happened inside the list's event.
    EXPECT_TRUE(TUL::SavegameManager::instance().currentUser().empty());
    endFrame();
    EXPECT_STREQ(TUL::System::getPlayerName().c_str(), TUL::SavegameManager::instance().currentUser().c_str());
    EXPECT_TRUE(TUL::Tulvar::running);
    TUL::SavegameManager::instance().user = TUL::FixedSymbol();
}

TEST_F(MainMenusTest, QuittingSavesAndEndsAfterTheFrameStillPaused) {
    start();
    TUL::Tulvar& engine = TUL::Tulvar::instance();
    TUL::SavegameManager::instance().user = TUL::FixedSymbol("player");
    engine.setPaused(true);
    open("mainMenu");
    open("quitMenu");
    ASSERT_TRUE(choose(0));
    EXPECT_TRUE(TUL::Tulvar::running);
    EXPECT_TRUE(engine.isPaused());
    EXPECT_FALSE(syncHas("user.progress.xml"));
    endFrame();
    EXPECT_FALSE(TUL::Tulvar::running);
    EXPECT_TRUE(engine.isPaused());
    EXPECT_TRUE(syncHas("user.progress.xml"));
    TUL::SavegameManager::instance().user = TUL::FixedSymbol();
}

TEST_F(MainMenusTest, ReturningToTheMainGameSetsOrSavesTheUserAndActivatesTheMasterPackageAFrameLater) {
    for (const bool withUser : {false, true}) {
        SCOPED_TRACE(withUser);
        start();
        TUL::PackageInfo* own = nullptr;
        const std::string ownId = withUser ? "own_user" : "own_nobody";
        quietly([&] {
            own = TUL::PackageManager::copyPackage(Symbol(TUL::PackageManager::getMasterPackage()->id),
                                                   Symbol(ownId.c_str()), "Own");
        });
        ASSERT_NE(nullptr, own);
        quietly([&] { TUL::PackageManager::setActivePackage(own, false); });
        ASSERT_FALSE(TUL::PackageManager::isMasterPackageActive());
        TUL::SavegameManager& saves = TUL::SavegameManager::instance();
        saves.user = withUser ? TUL::FixedSymbol("player") : TUL::FixedSymbol();
        const std::string ownSync = sync();
        // Pausing opens the main menu of the mode.
        TUL::Tulvar::instance().setPaused(true);
        open("editorMainMenu");
        open("returnToMainGameMenu");
        ASSERT_TRUE(choose(0));
        EXPECT_FALSE(TUL::Tulvar::instance().isPaused());
        EXPECT_FLOAT_EQ(1.0f, loadingScreenAlpha());
        if (withUser) {
            EXPECT_STREQ("player", saves.currentUser().c_str());
            EXPECT_TRUE(TUL::System::fileExists((ownSync + "user.progress.xml").c_str()));
        } else {
            EXPECT_STREQ(TUL::System::getPlayerName().c_str(), saves.currentUser().c_str());
        }
        EXPECT_FALSE(TUL::PackageManager::isMasterPackageActive());
        endFrame();
        EXPECT_TRUE(TUL::PackageManager::isMasterPackageActive());
        saves.user = TUL::FixedSymbol();
    }
}

TEST_F(MainMenusTest, AMainMenuKeepsItsHighlightAndPlacesThePointerAtOnce) {
    start();
    open("mainMenu");
    Node* pointer = node("mainMenu.knobgroup.pointer");
    ASSERT_NE(nullptr, pointer);
    listOf("mainMenu")->setHighlighted(3);
    advance(0.2);
    EXPECT_FLOAT_EQ(120.0f, pointer->position().x);
    level()->menus.changeState("connectingState");
    advance(0.3);
    pointer->setPosition(TUL::V2f(-5.0f, pointer->position().y));
    level()->menus.changeState("mainMenu");
    EXPECT_EQ(3, listOf("mainMenu")->getHighlighted());
    EXPECT_FLOAT_EQ(120.0f, pointer->position().x);

    // Without a highlighted option the pointer stays where it is.
    level()->menus.changeState("connectingState");
    listOf("mainMenu")->highlighted = 42;
    level()->menus.changeState("mainMenu");
    EXPECT_FLOAT_EQ(120.0f, pointer->position().x);
}

TEST_F(MainMenusTest, LeavingForTheSettingsDeactivatesItsRootWhichItsEntrySlidesInAgain) {
    start();
    open("mainMenu");
    Node* settings = node("settingsMenu");
    ASSERT_NE(nullptr, settings);
    settings->setActive(true);
    log.listen("settingsMenu", "deactivate");
    log.listen("settingsMenu", "fadeIn");
    ASSERT_TRUE(choose(4));
    ASSERT_EQ(2u, log.entries.size());
    EXPECT_EQ(0u, log.entries[0].find("settingsMenu:deactivate@")) << log.entries[0];
    EXPECT_EQ(0u, log.entries[1].find("settingsMenu:fadeIn@")) << log.entries[1];
    EXPECT_TRUE(settings->isActive());
    EXPECT_FLOAT_EQ(-740.0f, settings->position().y);
    advance(0.2);
    EXPECT_FLOAT_EQ(0.0f, settings->position().y);
}

} // namespace
} // namespace KestraneTest
