#pragma once
// The in-game level editor's manager: switches the editor on and off, owns
// the tools, the node selection and the camera navigator, routes the
// window's keys and mouse to the current tool while the editor is on (then
// to the navigator), keeps the editor's settings as properties bound to
// "Options.xml", and hands notifications to the editor window.
//
// The engine calls init at start-up, update once per frame and shutdown at
// teardown; ctrl + 'e' in the game's key handler, the editor menu and level
// changes call setEditorEnabled. Tool codes: 1 select, 2 path, 4 force grid,
// 5 animation, 6 joint, 7 colour (the select tool under its own code).
//
//   GUIManager& editor = GUIManager::instance();
//   editor.setEditorEnabled(true);      // pauses, renders through the editor camera
//   editor.setTool(GUIManager::animationToolCode);
//   editor.notifyComponent(1, "camera not found", this);
#include <functional>
#include <vector>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"
#include "ui/tulved/RecoveryCopy.h"

namespace TUL {

class CameraNavigator;
class Component;
class Node;
class NodeSelection;
class TulvedEditorBase;

class GUIManager {
public:
    static GUIManager& instance();

    // The animation tool's code, which several components give way to.
    static constexpr u32 animationToolCode = 5;

    void init();
    // Once a frame, with the frame's real time (the engine's frame time).
    void update();
    void update(f32 frameSeconds);
    void shutdown();

    void setEditorEnabled(bool on);
    void setTool(u32 code);
    void switchToolTemporarily(u32 code);
    void restoreTool();
    void setNavigatorEnabled(bool on);
    // The editor is on and the engine paused.
    bool isPausedForEditing() const;
    void saveCamera();
    void restoreCamera();
    void onSceneLoaded();
    void clearSelection();
    void cancelTool();
    void refreshNodeBrowser();
    // Places a node the window has just made from a template.
    void placeNewNode(Node* node);

    // Rows of the window's notification list: 0 note, 1 warning, 2 error.
    void notify(u32 level, const char* text);
    void notifyNode(u32 level, const char* text, Node* node);
    // "<component type>: <text>", cut at 127 characters, with the
    // component's node.
    void notifyComponent(u32 level, const char* text, const Component* component);

    // Unsaved edits of the open level: every edit the undo history records
    // counts (and every undo and redo), and so does noteEdit for an edit it
    // doesn't record; noteSaved (a save that wrote the level, or a level
    // loaded anew) clears them.
    bool hasUnsavedEdits() const;
    void noteEdit();
    void noteSaved();
    // Runs `then` when nothing unsaved would be lost by it. Otherwise asks
    // in the editor window's own pop-up ("Unsaved Changes") and runs it at
    // the end of the frame after "Save" (once the save wrote the level) or
    // "Discard"; "Cancel", or closing the pop-up, leaves everything as it
    // was. While a question is open, another request is dropped. Without a
    // window to ask in, nothing is dropped: the request is refused (logged).
    // True when `then` ran at once.
    bool whenEditsMayGo(std::function<void()> then);
    enum class Answer { Save, Discard, Cancel };
    void answerUnsavedEdits(Answer answer);
    bool isAskingAboutUnsavedEdits() const { return static_cast<bool>(afterAnswer); }
    // The level was written whole by a save: no longer unsaved, and the
    // recovery copy of its edits goes.
    void noteLevelWritten();

    // The recovery copy of unsaved edits (RecoveryCopy). The editor's update
    // hands on each frame's time, the editor on or off (a play-test); every
    // recoveryInterval seconds of it, a level with unsaved edits changed
    // since the last copy is copied again. The first time the editor is on after a
    // level loaded, a copy left of that level by an earlier run (a crash, a
    // program ended without saving) is offered in the window's pop-up
    // ("Recovered Changes"): Restore loads it, the level marked unsaved
    // and its own files untouched; Discard removes it. A copy that is not
    // whole is dropped with a log line and an error row.
    f32 recoveryInterval = 60.0f;
    void passEditingTime(f32 seconds);
    // A level change the game makes in play (a death, a gate) asks
    // nothing: unsaved edits are written into the recovery copy first, and
    // the next start of the editor on the level offers them. A copy that
    // can't be written is said (log line and error row).
    void keepEditsForRecovery();
    enum class RecoveryAnswer { Restore, Discard };
    void answerRecovery(RecoveryAnswer answer);
    bool isOfferingRecovery() const { return offeringRecovery; }

    // The world position of the pointer as the current tool last computed
    // it; (0, 0) before init.
    V2f pointerWorldPosition() const;

    // The tool of a code (the select tool for codes without a tool of their
    // own); null before init.
    TulvedEditorBase* toolFor(u32 code) const;

    bool initialised = false;
    bool editorEnabled = false;
    bool navigatorEnabled = false;
    bool pressInScene = false;
    bool pauseWhileEditing = true;
    bool selectPartiallyVisibleNodes = false;
    V2f savedCameraPosition{0.0f, 0.0f};
    f32 savedCameraZoom = 1.0f;
    std::vector<Symbol> stackedObjects;
    u32 currentToolCode = 1;
    u32 rememberedToolCode = 0;
    V2f grid{0.5f, 0.5f};
    bool showGrid = false;
    CameraNavigator* navigator = nullptr;
    NodeSelection* selection = nullptr;
    TulvedEditorBase* currentTool = nullptr;
    TulvedEditorBase* pathEditor = nullptr;
    TulvedEditorBase* graphicalEditor = nullptr;
    TulvedEditorBase* forceGridEditor = nullptr;
    TulvedEditorBase* jointEditor = nullptr;
    color4f gridcolor{0.0f, 0.0f, 0.0f, 0.0f};

private:
    GUIManager();

    void runAfterAnswer();
    // The undo history's change count at the last save or load.
    u64 savedChangeCount = 0;
    bool editedOutsideHistory = false;
    // What waits for the answer to the unsaved-edits question; whether the
    // question switched the editor on to be seen.
    std::function<void()> afterAnswer;
    std::function<void()> answered;
    bool editorOnForQuestion = false;

    // Edits outside the undo history, counted; with the history's count
    // they tell whether the edits changed since the last copy.
    u64 outsideEdits = 0;
    u64 editCount() const;
    f32 editingTime = 0.0f;
    // The copy this run wrote (or restored) and the edit count it holds.
    RecoveryCopy ownCopy;
    u64 copiedEditCount = 0;
    // A copy of the loaded level waits to be offered at the editor's next
    // start; the copy offered; the copy whose load was asked for.
    bool recoveryToOffer = false;
    bool offeringRecovery = false;
    RecoveryCopy offeredCopy;
    RecoveryCopy restoringCopy;
    void offerRecoveryCopy();
    void dropOwnCopy();
    // Writes the open level's copy as this run's own; false when not written.
    bool writeOwnCopy();
    void restoreOfferedCopy();

    void registerProperties();
    void connectInput();
    void disconnectInput();

    void onKeyDown(u32 key, bool alt, bool ctrl, bool shift);
    void onKeyUp(u32 key, bool alt, bool ctrl, bool shift);
    void onMousePressed(i32 x, i32 y, u32 button);
    void onDoubleClick(i32 x, i32 y, u32 button);
    void onMouseReleased(i32 x, i32 y, u32 button);
    void onMouseMoved(i32 x, i32 y);
    void onMouseWheel(i32 delta);
    void onMouseLeft();
    void onMouseEntered();
    void onLostFocus();
    void onWindowResized(u32 width, u32 height);
    static void onPauseToggled(void* listener, void* payload);
    static void onSelectionChanged(void* listener, void* payload);
};

} // namespace TUL
