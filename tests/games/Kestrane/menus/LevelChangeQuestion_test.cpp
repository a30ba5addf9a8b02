// Every menu path that unloads the level (NEW GAME, MAIN GAME, the editor
// menu's PLAY and EDIT, the settings' full-screen switch) asks about the
// editor's unsaved edits first, also in a play-test (the editor switched
// off): Cancel keeps the level and its edit as they were, Discard lets the
// path go on at the end of the frame.
#include "games/Kestrane/menus/MenuFixture.h"

#include "Kestrane/menus/EditorMenu.h"
#include "Kestrane/menus/SettingsMenu.h"
#include "core/NodeUtils.h"
#include "core/SavegameManager.h"
#include "core/UndoManager.h"
#include "core/gameManagement/PackageManager.h"
#include "platform/SFML/RenderContext.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/window/GwenManager.h"

namespace KestraneTest {
namespace {

using TUL::FixedSymbol;
using TUL::Symbol;
using TUL::V2f;
using TulvarGames::EditorMenu;
using TulvarGames::SettingsMenu;

class LevelChangeQuestionTest : public MenuFixture {
protected:
    void TearDown() override {
        quietly([] { TUL::GUIManager::instance().shutdown(); });
        TUL::SavegameManager::instance().user = FixedSymbol();
        TUL::RenderContext::instance().setFullscreen(false);
        MenuFixture::TearDown();
    }
    static TUL::GUIManager& editor() { return TUL::GUIManager::instance(); }
    // The level entered with the editor made; an edit of a designer's (a
    // node moved, one undo step) and then a play-test: the editor off.
    void startWithAnEditAndPlay() {
        TUL::RenderContext::instance().setFullscreen(false);
        start();
        quietly([] {
            editor().init();
            editor().setEditorEnabled(true);
        });
        TUL::NodeUtils::moveTo(node("menuBackground"), V2f(5.0f, 5.0f), true, true);
        TUL::UndoManager::instance().snap();
        quietly([] { editor().setEditorEnabled(false); });
        ASSERT_TRUE(editor().hasUnsavedEdits());
        TUL::Tulvar::instance().setPaused(true);
    }
    static bool asked() {
        Gwen::Controls::Base* dialog = TUL::GwenManager::instance().control("Unsaved Changes");
        return dialog && !dialog->Hidden();
    }
    static void answer(const char* button) {
        auto* pressed = dynamic_cast<Gwen::Controls::Button*>(TUL::GwenManager::instance().control(button));
        ASSERT_NE(pressed, nullptr) << button;
        quietly([pressed] { pressed->AcceleratePressed(); });
    }
    static V2f edited() {
        const Node* marker = node("menuBackground");
        return marker ? marker->position() : V2f(-1.0f, -1.0f);
    }
    // The editor menu's slider on the master package, the entry highlighted.
    void highlightPackage(int entry, const char* slider) {
        open("mainMenu");
        open("editorMenu");
        auto* menu = static_cast<EditorMenu*>(state("editorMenu"));
        const std::vector<FixedSymbol>& ids = menu->packages;
        const TUL::PackageInfo* master = TUL::PackageManager::getMasterPackage();
        TUL::i32 position = -1;
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (master && ids[i] == master->id) position = static_cast<TUL::i32>(i);
        ASSERT_GE(position, 0);
        listOf("editorMenu")->setHighlighted(entry);
        optionOf((std::string("editorMenu.knobgroup.") + slider).c_str())->sliderValue = position;
    }
};

class LevelChangeQuestionPaths : public LevelChangeQuestionTest {
public:
    void pickNewGame() {
        open("mainMenu");
        open("newGameMenu");
        ASSERT_TRUE(choose(0));
    }
    void pickMainGame() {
        open("editorMainMenu");
        open("returnToMainGameMenu");
        ASSERT_TRUE(choose(0));
    }
    void pickPackage(int entry, const char* slider) {
        highlightPackage(entry, slider);
        ASSERT_TRUE(pressReturn(listOf("editorMenu")));
    }
    void pickFullScreen() {
        open("mainMenu");
        open("settingsMenu");
        TUL::List* list = listOf("settingsMenu");
        list->setHighlighted(SettingsMenu::FullscreenEntry);
        advance(0.1);
        list->stepSlider(1);
        ASSERT_TRUE(choose(SettingsMenu::BackEntry));
    }
    // Opens the menu and picks the entry that unloads the level.
    void pick(int path) {
        switch (path) {
        case 0: pickNewGame(); break;
        case 1: pickMainGame(); break;
        case 2: pickPackage(EditorMenu::PlayEntry, "playScene"); break;
        case 3: pickPackage(EditorMenu::EditEntry, "editScene"); break;
        default: pickFullScreen(); break;
        }
    }
};

TEST_F(LevelChangeQuestionPaths, EveryMenuPathThatUnloadsTheLevelAsksFirstAndCancelKeepsTheEdit) {
    const char* const names[] = {"NEW GAME", "MAIN GAME", "PLAY", "EDIT", "full screen"};
    for (int path = 0; path < 5; ++path) {
        SCOPED_TRACE(names[path]);
        startWithAnEditAndPlay();
        const FixedSymbol userBefore = TUL::SavegameManager::instance().user;
        pick(path);
        ASSERT_TRUE(asked()) << "the question comes before anything of the path";
        EXPECT_TRUE(editor().editorEnabled) << "shown in the editor's window";
        EXPECT_EQ(TUL::SavegameManager::instance().user, userBefore);
        EXPECT_FALSE(TUL::RenderContext::instance().fullscreen());
        // Frames pass while the question waits: nothing unloads.
        endFrame();
        endFrame();
        EXPECT_EQ(edited(), V2f(5.0f, 5.0f));

        answer("UnsavedCancel");
        endFrame();
        endFrame();
        EXPECT_FALSE(asked());
        EXPECT_FALSE(editor().editorEnabled) << "the play-test goes on";
        EXPECT_EQ(edited(), V2f(5.0f, 5.0f)) << "the edit is there";
        EXPECT_TRUE(editor().hasUnsavedEdits());
        EXPECT_EQ(TUL::SavegameManager::instance().user, userBefore);
        EXPECT_FALSE(TUL::RenderContext::instance().fullscreen());
        quietly([] { editor().shutdown(); });
    }
}

TEST_F(LevelChangeQuestionPaths, AfterDiscardEveryMenuPathGoesOnAndTheLevelLoadsFromItsFiles) {
    const char* const names[] = {"NEW GAME", "MAIN GAME", "PLAY", "EDIT", "full screen"};
    for (int path = 0; path < 5; ++path) {
        SCOPED_TRACE(names[path]);
        startWithAnEditAndPlay();
        pick(path);
        ASSERT_TRUE(asked());
        answer("UnsavedDiscard");
        EXPECT_FALSE(editor().hasUnsavedEdits());
        // The answer's task, then the path's own at the end of its frame.
        for (int frame = 0; frame < 3; ++frame) endFrame();
        EXPECT_FALSE(asked());
        EXPECT_EQ(edited(), V2f(0.0f, 0.0f)) << "loaded anew";
        EXPECT_FALSE(editor().hasUnsavedEdits());
        if (path == 4) {
            EXPECT_TRUE(TUL::RenderContext::instance().fullscreen());
        }
        quietly([] { editor().shutdown(); });
        TUL::SavegameManager::instance().user = FixedSymbol();
        TUL::RenderContext::instance().setFullscreen(false);
    }
}

} // namespace
} // namespace KestraneTest
