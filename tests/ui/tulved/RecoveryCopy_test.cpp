// The editor's recovery copy of unsaved edits: written while a level has
// unsaved edits, gone after a save or a discard,
// offered at the editor's next start on the level, and dropped when broken.
#include <gtest/gtest.h>
#include <string>

#include "core/Node.h"
#include "core/NodeTestSupport.h"
#include "core/NodeUtils.h"
#include "core/UndoManager.h"
#include "core/gameManagement/GameDataFixture.h"
#include "core/gameManagement/LevelState.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "core/Tulvar.h"
#include "resources/AnimationManager.h"
#include "resources/ForceGridResourceManager.h"
#include "support/TestPaths.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/RecoveryCopy.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/window/GwenManager.h"

namespace RecoveryCopyTests {
namespace {

using KestraneTest::readAll;
using TUL::Symbol;
using TUL::V2f;

// Level "a" of an editable package loaded, the editor started on it and
// switched on.
class RecoveryCopyTest : public KestraneTest::GameDataFixture {
protected:
    void SetUp() override {
        GameDataFixture::SetUp();
        KestraneTest::registerNodeTestTypes();
        TUL::LevelState::resetLoadCounter();
        TUL::ForceGridResourceManager::instance().setCurrentLevel("", "");
        TUL::AnimationManager::instance().setBundleFolders("", "");
        TUL::Camera2D::setWindowSizeSource([] { return TUL::V2u(1280, 720); });
        put("data/Kestrane/packages/master.package.xml",
            "<package friendlyName=\"Test\" startKind=\"K\" startLevel=\"a\" levels=\"a\" />");
        put("data/Kestrane/levels/a.desc.xml", "<root><kind value=\"K\" /><envs value=\"e\" /></root>");
        put("data/Kestrane/levels/a.objects.xml", "<root>\n\t<node name=\"bee\" />\n</root>\n");
        quietly([] {
            TUL::PackageManager::loadAll();
            TUL::PackageManager::activateMasterPackage(false);
        });
        // Saved in place, as a package of the user's own is: the files are
        // the working folder's.
        TUL::PackageInfo* package = TUL::PackageManager::getActivePackage();
        ASSERT_NE(package, nullptr);
        package->editable = true;
        packageFolder = TUL::PackageManager::getActivePackageFolder().c_str();
        copyFolder = userFolder() + "recovery/" + package->id.c_str() + "/a/";
        TUL::GameStateManager::instance().setGame(&game);
        const std::string errors = startEditor();
        ASSERT_NE(bee(), nullptr) << startLog() << errors;
        levelBefore = readAll(levelFile());
        ASSERT_NE(levelBefore.find("bee"), std::string::npos);
    }
    void TearDown() override {
        takeDownLevel();
        TUL::TaskManager::instance().clear();
        TUL::Tulvar::instance().setPaused(false);
        TUL::Camera2D::setWindowSizeSource(nullptr);
        TUL::GwenManager::instance().notifications.clear();
        GameDataFixture::TearDown();
    }

    template <class F>
    static std::string quietly(F&& f) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        f();
        const std::string err = testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout() + err;
    }
    // A start of the program as far as the editor goes: the level loaded,
    // the editor made and switched on. What it logged as errors.
    static std::string startEditor() {
        testing::internal::CaptureStderr();
        startLog() = startGameStates();
        testing::internal::CaptureStdout();
        TUL::GUIManager::instance().init();
        TUL::GUIManager::instance().setEditorEnabled(true);
        testing::internal::GetCapturedStdout();
        return testing::internal::GetCapturedStderr();
    }
    static std::string& startLog() {
        static std::string text;
        return text;
    }
    // What a crash leaves: nothing saved, nothing asked; then a new start.
    std::string crashAndStartAgain() {
        takeDownLevel();
        TUL::GameStateManager::instance().setGame(&game);
        return startEditor();
    }
    // The end of the frame: the tasks the answers scheduled run.
    static std::string endOfFrame() {
        return quietly([] { TUL::TaskManager::instance().update(); });
    }
    static TUL::GUIManager& editor() { return TUL::GUIManager::instance(); }
    static TUL::Node* bee() { return TUL::Node::findNode(Symbol("bee")); }
    // One undoable edit: the bee moved.
    static void moveBee(const V2f& to) {
        ASSERT_NE(bee(), nullptr);
        TUL::NodeUtils::moveTo(bee(), to, true, true);
        TUL::UndoManager::instance().snap();
    }
    // Editing time handed on as the editor's update does; what it logged.
    static std::string edit(float seconds) {
        return quietly([seconds] { editor().passEditingTime(seconds); });
    }
    static bool offered() {
        Gwen::Controls::Base* dialog = TUL::GwenManager::instance().control("Recovered Changes");
        return dialog && !dialog->Hidden();
    }
    static void press(const char* row) {
        auto* button = dynamic_cast<Gwen::Controls::Button*>(TUL::GwenManager::instance().control(row));
        ASSERT_NE(button, nullptr) << row;
        quietly([button] { button->AcceleratePressed(); });
    }
    std::string levelFile() const { return packageFolder + "levels/a.objects.xml"; }
    std::string copyObjects() const { return readAll(copyFolder + "levels/a.objects.xml"); }
    bool copyThere() const { return TUL::System::folderExists(copyFolder.c_str()); }

    KestraneTest::PlainLevelGame game;
    std::string packageFolder;
    std::string copyFolder;
    std::string levelBefore;
};

TEST_F(RecoveryCopyTest, ACopyIsWrittenEachIntervalOfEditingOnlyWhenTheEditsChanged) {
    ASSERT_TRUE(editor().editorEnabled);
    editor().recoveryInterval = 60.0f;
    edit(200.0f);
    EXPECT_FALSE(copyThere()) << "nothing unsaved, nothing copied";

    moveBee(V2f(3.0f, 4.0f));
    edit(59.0f);
    EXPECT_FALSE(copyThere()) << "before the interval is full";
    const std::string written = edit(1.0f);
    ASSERT_TRUE(copyThere()) << written;
    EXPECT_NE(written.find("Recovery copy of level 'a' written"), std::string::npos) << written;
    EXPECT_TRUE(TUL::System::fileExists((copyFolder + TUL::RecoveryCopy::listName).c_str()));
    const std::string first = copyObjects();
    EXPECT_NE(first.find("bee"), std::string::npos) << first;
    EXPECT_NE(first, levelBefore) << "the copy holds the move";
    EXPECT_EQ(readAll(levelFile()), levelBefore) << "the level's own files stay as they were";

    // Unchanged edits are not copied again; a new edit is, at the next interval.
    EXPECT_EQ(edit(60.0f).find("Recovery copy"), std::string::npos);
    moveBee(V2f(7.0f, 8.0f));
    EXPECT_EQ(edit(30.0f).find("Recovery copy"), std::string::npos);
    EXPECT_NE(edit(30.0f).find("Recovery copy"), std::string::npos);
    EXPECT_NE(copyObjects(), first);
    std::string why;
    EXPECT_TRUE(TUL::RecoveryCopy::ofOpenLevel().check(why)) << why;
}

// A play-test (the editor switched off) after edits: the copy is kept up as
// the frames pass, so a crash in the play-test loses nothing, and the next
// start offers the edits.
TEST_F(RecoveryCopyTest, EditsBeforeAPlayTestAreCopiedWhileTheEditorIsHiddenAndOfferedAfterACrash) {
    editor().recoveryInterval = 60.0f;
    moveBee(V2f(3.0f, 4.0f));
    quietly([] { editor().setEditorEnabled(false); });
    ASSERT_TRUE(editor().hasUnsavedEdits());
    std::string logged;
    for (int frame = 0; frame < 59; ++frame) logged += quietly([] { editor().update(1.0f); });
    EXPECT_FALSE(copyThere()) << "before the interval is full";
    logged += quietly([] { editor().update(1.0f); });
    ASSERT_TRUE(copyThere()) << logged;
    EXPECT_NE(logged.find("Recovery copy of level 'a' written"), std::string::npos) << logged;
    EXPECT_NE(copyObjects(), levelBefore) << "the copy holds the move";
    EXPECT_EQ(readAll(levelFile()), levelBefore);

    crashAndStartAgain();
    EXPECT_TRUE(offered());
}

// The copy is written with the level's own writer pointed at the copy's
// folder; afterwards the level's force file is read and written in the
// package again, not in the copy.
TEST_F(RecoveryCopyTest, AfterACopyTheForceFileIsThePackagesAgain) {
    const std::string packageGrid = packageFolder + "forcegrids/a.bfg";
    ASSERT_EQ(TUL::ForceGridResourceManager::writePath(TUL::FixedSymbol()), packageGrid);
    moveBee(V2f(3.0f, 4.0f));
    edit(editor().recoveryInterval);
    ASSERT_TRUE(copyThere());
    EXPECT_EQ(TUL::ForceGridResourceManager::writePath(TUL::FixedSymbol()), packageGrid);
    KestraneTest::writeAll(packageGrid, "grid");
    EXPECT_EQ(TUL::ForceGridResourceManager::readPath(TUL::FixedSymbol()), packageGrid);
}

// A level change the game makes in play (a death's restart, a gate, a
// LoadLevel: each a level request) asks nothing: the edits go into the
// recovery copy first, before the level unloads, and the editor's next
// start on the level offers them, in a play-test as while editing.
TEST_F(RecoveryCopyTest, ALevelChangeInPlayKeepsTheEditsInTheCopyWhichTheNextOpeningOffers) {
    struct Way {
        const char* name;
        void (*change)();
    };
    const Way ways[] = {
        {"a death's level", [] {
             TUL::GameStateManager& states = TUL::GameStateManager::instance();
             states.requestLevelChange(Symbol(states.getLevelName(states.currentLevelIndex)));
         }},
        {"a death's restart at a checkpoint", [] { TUL::GameStateManager::instance().restartLevel(); }},
        {"a level loader's request", [] { TUL::GameStateManager::instance().requestLevel(Symbol("K"), Symbol("a")); }},
    };
    for (const Way& way : ways) {
        for (const bool editing : {true, false}) {
            SCOPED_TRACE(way.name);
            SCOPED_TRACE(editing ? "editor on" : "play-test");
            editor().recoveryInterval = 60.0f;
            moveBee(V2f(3.0f, 4.0f));
            if (!editing) quietly([] { editor().setEditorEnabled(false); });
            ASSERT_FALSE(copyThere()) << "no interval has passed";
            const std::string changed = quietly(way.change);
            ASSERT_TRUE(copyThere()) << changed;
            EXPECT_NE(changed.find("Level 'a' is left with unsaved changes: they are kept in its recovery copy"),
                      std::string::npos)
                << changed;
            EXPECT_LT(changed.find("recovery copy"), changed.find("Loading took")) << "written before the unload";
            ASSERT_NE(bee(), nullptr);
            EXPECT_EQ(bee()->position(), V2f(0.0f, 0.0f)) << "the level's files loaded";
            EXPECT_EQ(readAll(levelFile()), levelBefore);
            EXPECT_EQ(editor().editorEnabled, editing);
            EXPECT_EQ(offered(), editing) << "offered when the editor opens the level";
            if (!editing) {
                quietly([] { editor().setEditorEnabled(true); });
                ASSERT_TRUE(offered());
            }
            press("RecoveryRestore");
            endOfFrame();
            ASSERT_NE(bee(), nullptr);
            EXPECT_EQ(bee()->position(), V2f(3.0f, 4.0f));
            EXPECT_TRUE(editor().hasUnsavedEdits());
            // Back to the level's files for the next case.
            int ran = 0;
            editor().whenEditsMayGo([&ran] { ++ran; });
            quietly([] { editor().answerUnsavedEdits(TUL::GUIManager::Answer::Discard); });
            endOfFrame();
            EXPECT_EQ(ran, 1);
            EXPECT_FALSE(copyThere());
            quietly([] { TUL::GameStateManager::instance().restartLevel(); });
        }
    }
}

// Both ways the edits stop being unsaved remove the copy; a quit after
// either leaves none.
TEST_F(RecoveryCopyTest, ASaveAndADiscardRemoveTheCopy) {
    struct Case {
        const char* name;
        void (*end)();
    };
    const Case cases[] = {
        {"save", [] { quietly([] { EXPECT_TRUE(TUL::GameStateManager::instance().saveCurrentLevel()); }); }},
        {"discard",
         [] {
             int ran = 0;
             editor().whenEditsMayGo([&ran] { ++ran; });
             ASSERT_TRUE(editor().isAskingAboutUnsavedEdits());
             quietly([] { editor().answerUnsavedEdits(TUL::GUIManager::Answer::Discard); });
             endOfFrame();
             EXPECT_EQ(ran, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moveBee(V2f(3.0f, 4.0f));
        edit(editor().recoveryInterval);
        ASSERT_TRUE(copyThere());
        c.end();
        EXPECT_FALSE(copyThere());
        EXPECT_FALSE(editor().hasUnsavedEdits());
        int quit = 0;
        EXPECT_TRUE(editor().whenEditsMayGo([&quit] { ++quit; }));
        EXPECT_EQ(quit, 1);
        EXPECT_FALSE(copyThere());
        // Back to the level's files for the next case.
        quietly([] { TUL::GameStateManager::instance().restartLevel(); });
    }
}

TEST_F(RecoveryCopyTest, TheNextStartOffersTheCopyAndRestoreBringsTheEditsBackUnsaved) {
    moveBee(V2f(3.0f, 4.0f));
    edit(editor().recoveryInterval);
    ASSERT_TRUE(copyThere());

    crashAndStartAgain();
    ASSERT_NE(bee(), nullptr);
    EXPECT_EQ(bee()->position(), V2f(0.0f, 0.0f)) << "loaded from the level's files";
    ASSERT_TRUE(offered());
    EXPECT_TRUE(editor().isOfferingRecovery());

    press("RecoveryRestore");
    EXPECT_FALSE(offered());
    const std::string loaded = endOfFrame();
    EXPECT_NE(loaded.find("reading level 'a' from " + copyFolder), std::string::npos) << loaded;
    ASSERT_NE(bee(), nullptr);
    EXPECT_EQ(bee()->position(), V2f(3.0f, 4.0f));
    EXPECT_TRUE(editor().hasUnsavedEdits());
    EXPECT_FALSE(offered()) << "the restored copy is not offered again";
    EXPECT_EQ(readAll(levelFile()), levelBefore) << "untouched until the designer saves";
    EXPECT_TRUE(copyThere()) << "it holds the unsaved edits still";

    // The restored level saves into the package's files, not the copy's.
    quietly([] { EXPECT_TRUE(TUL::GameStateManager::instance().saveCurrentLevel()); });
    EXPECT_NE(readAll(levelFile()), levelBefore);
    EXPECT_FALSE(copyThere());
    quietly([] { TUL::GameStateManager::instance().restartLevel(); });
    ASSERT_NE(bee(), nullptr);
    EXPECT_EQ(bee()->position(), V2f(3.0f, 4.0f));
}

TEST_F(RecoveryCopyTest, DiscardingTheOfferRemovesTheCopyAndKeepsTheLevel) {
    moveBee(V2f(3.0f, 4.0f));
    edit(editor().recoveryInterval);
    crashAndStartAgain();
    ASSERT_TRUE(offered());
    press("RecoveryDiscard");
    endOfFrame();
    EXPECT_FALSE(offered());
    EXPECT_FALSE(copyThere());
    EXPECT_EQ(bee()->position(), V2f(0.0f, 0.0f));
    EXPECT_FALSE(editor().hasUnsavedEdits());
    EXPECT_EQ(readAll(levelFile()), levelBefore);
    // Not offered at the start after.
    crashAndStartAgain();
    EXPECT_FALSE(offered());
}

// A copy that is not whole (a write killed before its list, a damaged or
// missing file, another level's list) is dropped with a line and a row.
TEST_F(RecoveryCopyTest, ABrokenCopyIsDroppedWithALineAndARowAndTheLevelLoadsAsSaved) {
    struct Case {
        const char* name;
        void (*damage)(const std::string& folder);
        const char* said;
    };
    const Case cases[] = {
        {"no list", [](const std::string& folder) { TUL::System::deleteFile((folder + "recovery.xml").c_str()); },
         "recovery.xml is missing"},
        {"a cut file",
         [](const std::string& folder) { KestraneTest::writeAll(folder + "levels/a.objects.xml", "<root>\n\t<node na"); },
         "a.objects.xml' does not read"},
        {"a missing file",
         [](const std::string& folder) { TUL::System::deleteFile((folder + "levels/a.objects.xml").c_str()); },
         "a.objects.xml' is missing"},
        {"another level's list",
         [](const std::string& folder) {
             KestraneTest::writeAll(folder + "recovery.xml", "<recovery level=\"b\" />\n");
         },
         "is not the list of level 'a'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moveBee(V2f(3.0f, 4.0f));
        edit(editor().recoveryInterval);
        ASSERT_TRUE(copyThere());
        c.damage(copyFolder);
        TUL::GwenManager::instance().notifications.clear();
        const std::string err = crashAndStartAgain();
        EXPECT_NE(err.find("The recovery copy of level 'a' is not whole"), std::string::npos) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        bool row = false;
        for (const auto& n : TUL::GwenManager::instance().notifications)
            row |= n.level == 2 && n.text.find("recovery copy of level 'a'") != std::string::npos;
        EXPECT_TRUE(row);
        EXPECT_FALSE(offered());
        EXPECT_FALSE(copyThere());
        EXPECT_EQ(readAll(levelFile()), levelBefore);
        ASSERT_NE(bee(), nullptr);
        EXPECT_EQ(bee()->position(), V2f(0.0f, 0.0f));
    }
}

} // namespace
} // namespace RecoveryCopyTests
