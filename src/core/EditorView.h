#pragma once
// The in-game editor as the engine sees it: everything the engine asks of
// the editor, and nothing more. The editor lives above the engine and
// installs its own view from a static initialiser; the engine reaches it
// only through here, so the engine builds and reads without the editor.
//
// - the engine loop drives the editor: init at start-up, update once per
//   frame, shutdown at teardown;
// - components and node editing read its state: whether it is on, whether
//   the game is paused for editing, whether the animation tool is current,
//   the selection and the pointer's world position;
// - the game flow and the scene files ask it for a few things: switch on
//   and off around level changes, keep its camera across a reload, open the
//   New Scene window, list the packages again; run what would drop the
//   open level's unsaved edits once the designer allows it, and hear that
//   the level was saved;
// - loaders and components send it notifications: level 0 note, 1 warning,
//   2 error.
//
// Without an editor the quiet default answers: off, not paused, no tool,
// nothing selected, the pointer at (0, 0), what waits on unsaved edits run
// at once, every other request and notification dropped.
//
//   EditorView& editor = EditorView::current();
//   if (editor.isPausedForEditing()) return;
//   editor.notifyComponent(1, "camera not found", this);
#include <functional>
#include "core/MathTypes.h"
#include "core/Types.h"

namespace TUL {

class Box2dBody;
class Box2dRevoluteJoint;
class Component;
class Node;

class EditorView {
public:
    virtual ~EditorView() = default;

    // The installed editor's view, or the quiet default.
    static EditorView& current();
    // Makes view the current one (null: the quiet default) and returns the
    // one it replaces (null for the quiet default).
    static EditorView* install(EditorView* view);

    // ---- Life cycle, driven by the engine loop
    virtual void init() {}
    virtual void update() {}
    virtual void shutdown() {}

    // ---- State
    virtual bool editorEnabled() const { return false; }
    // The editor is on and the engine paused.
    virtual bool isPausedForEditing() const { return false; }
    // The animation tool is the current tool: several components give way
    // to it, as it poses and records figures itself.
    virtual bool isAnimationToolCurrent() const { return false; }
    // The world position of the pointer as the current tool last computed it.
    virtual V2f pointerWorldPosition() const { return V2f(0.0f, 0.0f); }
    virtual bool isSelected(const Node* /*node*/) const { return false; }

    // ---- The animation tool
    // The force limit that drives a figure's root while the tool plays it.
    virtual f32 animationRootTorque() const { return 0.0f; }
    // The joint that pins a dragged body, and the body it holds; null when
    // there is none.
    virtual Box2dRevoluteJoint* pinJoint() const { return nullptr; }
    virtual Box2dBody* dragTarget() const { return nullptr; }
    // While the tool edits the track of node, the keyframe at its cursor
    // (added when missing) takes position; false when nothing was recorded.
    virtual bool recordKeyframePosition(const Node* /*node*/, const V2f& /*position*/) { return false; }

    // ---- Requests of the game flow and the scene files
    virtual void setEditorEnabled(bool /*on*/) {}
    virtual void saveCamera() {}
    virtual void restoreCamera() {}
    virtual void onSceneLoaded() {}
    virtual void showNewSceneDialog() {}
    virtual void refreshPackageList() {}
    // Runs then when nothing unsaved of the open level would be lost by it;
    // otherwise the editor asks first and may run it later, or never.
    virtual void whenEditsMayGo(std::function<void()> then) {
        if (then) then();
    }
    // The open level was written whole: its edits are no longer unsaved.
    virtual void noteSaved() {}
    // The open level goes without a question (a change the game makes in
    // play): unsaved edits are kept where the editor can offer them again.
    virtual void keepEditsForRecovery() {}

    // ---- Notifications
    virtual void notify(u32 /*level*/, const char* /*text*/) {}
    virtual void notifyNode(u32 /*level*/, const char* /*text*/, Node* /*node*/) {}
    virtual void notifyComponent(u32 /*level*/, const char* /*text*/, const Component* /*component*/) {}
};

} // namespace TUL
