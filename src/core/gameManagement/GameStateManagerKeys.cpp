// The developer keys of the game flow. The first group works in every
// mode; the second only while no save-game user is set (development and
// editor use), so a player never reaches the editor or the debug views.
#include "core/gameManagement/GameStateManager.h"

#include <algorithm>

#include "components/box2d/Box2dManager.h"
#include "core/ConfigurationManager.h"
#include "core/EditorView.h"
#include "core/Layer.h"
#include "core/NodeUtils.h"
#include "core/SavegameManager.h"
#include "core/Tulvar.h"
#include "networking/SteamClient.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"
#include "platform/SFML/RenderContext.h"
#include "platform/System.h"

namespace TUL {

// Turns one key press into calls on the game flow, the editor, the debug views and the time scale.
// Actions that leave or reload the level go to the editor's whenEditsMayGo as callbacks, so the
// level change itself sits inside the callback and not in the key branch. The editor's state is
// sampled once on arrival and gates the first switch, while later branches ask the editor again.
// The save-game user splits the method: with a user set it returns halfway, and the remaining keys
// are reached with an empty user.
void GameStateManager::onKeyPressed(u32 key, bool alt, bool control, bool shift) {
    Tulvar& engine = Tulvar::instance();
    const bool plainControl = control && !alt && !shift;
    const bool noModifier = !control && !alt && !shift;

    EditorView& editor = EditorView::current();
    SavegameManager& saves = SavegameManager::instance();
    // Whether the editor was on when the key arrived.
    const bool editing = editor.editorEnabled();
    // Alt is excluded here, which keeps this group apart from the control, alt and shift
    // combination tested further down.
    const bool controlShift = control && shift && !alt;
    if (controlShift && !editing) {
        switch (key) {
        case Key::N:
            editor.whenEditsMayGo([this] { startNewGame(); });
            break;
        case Key::X:
            InputManager::instance().releaseAllKeys();
            // The user is emptied before restartLevel, so the level comes up again with no
            // save-game user and the second key group is open from then on.
            editor.whenEditsMayGo([this] {
                SavegameManager::instance().setUser(Symbol());
                restartLevel();
            });
            break;
        case Key::S:
            saves.save(nullptr);
            break;
        case Key::L:
            InputManager::instance().releaseAllKeys();
            // The player has to be the user before continueGame runs; in the other order the
            // request would be made under the previous user.
            editor.whenEditsMayGo([this] {
                SavegameManager::instance().setUser(Symbol(System::getPlayerName()));
                continueGame();
            });
            break;
        default:
            break;
        }
    }
    // Stands outside the switch above because it also works while the editor is on.
    if (controlShift && key == Key::F) {
        InputManager::instance().releaseAllKeys();
        // The switch reloads the level: unsaved edits are asked about first.
        editor.whenEditsMayGo([this] {
            SavegameManager::instance().save(nullptr);
            ConfigurationManager& configuration = ConfigurationManager::instance();
            // The new value is the opposite of what the render context shows now, not of the
            // stored setting. It is written and saved before the restart.
            const bool fullscreen = RenderContext::instance().fullscreen();
            configuration.setValueText(configuration.addValue("fullscreen", "rendering", Symbol(), true, false),
                                       fullscreen ? "false" : "true");
            configuration.save();
            restartLevel();
        });
    }
    if (plainControl && key == Key::P)
        engine.setPaused(!engine.isPaused());
    if (alt && control && shift && key == Key::R && EditorView::current().editorEnabled())
        SteamClient::resetAllStats();

    // The second group follows the user as the first group left it.
    if (!saves.currentUser().empty())
        return;
    // Alt is not tested here, so the report comes with or without it.
    if (control && shift && key == Key::D) {
        NodeUtils::reportDefDeviations();
    } else if (plainControl && key == Key::R) {
        InputManager::instance().releaseAllKeys();
        editor.whenEditsMayGo([this] { restartLevel(); });
    } else if (plainControl && key == Key::E) {
        editor.setEditorEnabled(!editor.editorEnabled());
    } else if (plainControl && key == Key::S) {
        saveCurrentLevel();
    } else if (plainControl && key == Key::C && !editor.editorEnabled()) {
        Layer::showOnly(0, 42, true);
    } else if (noModifier) {
        switch (key) {
        case Key::F1:
            engine.setDebugStageActive(!engine.debugStageActive());
            break;
        case Key::F3:
            Box2dManager::setDrawShapes(!Box2dManager::drawShapes());
            break;
        case Key::F4:
            Box2dManager::setDrawJoints(!Box2dManager::drawJoints());
            break;
        case Key::F5:
            Box2dManager::setDrawCenterOfMass(!Box2dManager::drawCenterOfMass());
            break;
        case Key::F6:
            engine.setSoundDebugActive(!engine.soundDebugActive());
            break;
        // Each press moves the scale by 0.1 and is clamped: from 9.95 plus gives 10.0, and from
        // 0.05 minus gives 0.0. While the editor is on, the scale keys do nothing.
        case Key::PLUS:
            if (!editor.editorEnabled())
                engine.setTimeScale(std::min(engine.timeScale() + 0.1f, 10.0f));
            break;
        case Key::MINUS:
            if (!editor.editorEnabled())
                engine.setTimeScale(std::max(engine.timeScale() - 0.1f, 0.0f));
            break;
        case 0:
        case Key::NUM0:
            if (!editor.editorEnabled())
                engine.setTimeScale(1.0f);
            break;
        default:
            break;
        }
    }
}

} // namespace TUL
