#pragma once
// STAND-IN for the editor's GUI manager until the editor lands: engine
// start-up initialises it, every normal frame updates it, shutdown switches
// the editor off. It keeps only the editor state that node editing reads;
// tests set the fields directly.
#include <string>
#include "core/MathTypes.h"
#include "core/Types.h"
#include "ui/tulved/NodeSelection.h"

namespace TUL {

class Box2dBody;
class Box2dRevoluteJoint;
class Component;

class GUIManager {
public:
    static GUIManager& instance() {
        static GUIManager manager;
        return manager;
    }
    void init() {}
    void update() {}
    void shutdown() { setEditorEnabled(false); }

    // Switching the editor on or off empties the undo history, then sends
    // the global event "onEditorToggled" with a pointer to the on flag.
    void setEditorEnabled(bool on);
    // The editor is on and the engine paused.
    bool isPausedForEditing() const;
    // Refills the editor's package list; there is no list yet, so the
    // requests are counted.
    void refreshPackageList() { ++packageListRefreshes; }
    // A level change has loaded another level (the panels show the new
    // one); there are no panels yet, so the calls are counted.
    void onLevelChanged() { ++levelChangeNotifications; }
    // Opens the dialog that makes the user's own copy of a package they
    // can't edit (and saves the level into it); there is no dialog yet, so
    // the requests are counted.
    void showCopyPackageDialog() { ++copyPackageDialogRequests; }

    // Adds "<component type>: <text>" (at most 127 characters) to the
    // notification list at the level (0 note, 1 warning, 2 error); there is
    // no list yet, so the message is logged and the last one kept.
    void notifyComponent(u32 level, const char* text, const Component* component);
    // STAND-IN: a notification without a node, logged and kept as the last
    // one like notifyComponent (whole, never cut).
    void notify(u32 level, const char* text);

    // The editor's pin joint, which holds a dragged body, and the body it
    // pins; there is no dragging yet, so no joint pins any body.
    Box2dRevoluteJoint* pinJoint() const { return nullptr; }
    Box2dBody* pinnedBody() const { return nullptr; }

    // The editor's node selection.
    NodeSelection selection;
    bool editorEnabled = false;
    // The animation editor's "rootTorque": the torque share with which a
    // physics animator under editor control turns a body without joint.
    f32 rootTorque = 1.0f;
    // 1 select, 2 path, 4 force grid, 5 animation, 6 joint, 7 colour.
    u32 currentTool = 1;
    // The code of the animation tool, which several components give way to.
    static constexpr u32 animationTool = 5;
    // STAND-IN until the editor tools land: the world position of the mouse
    // pointer, which the current tool computes from the pointer's window
    // position when it handles the mouse. Tests set it; the collision
    // grid's cell inspection and the path search read it.
    V2f pointerWorldPosition{0.0f, 0.0f};
    u32 packageListRefreshes = 0;
    u32 levelChangeNotifications = 0;
    u32 copyPackageDialogRequests = 0;
    std::string lastNotification;
    u32 lastNotificationLevel = 0;
    u32 notificationCount = 0;

private:
    GUIManager() = default;
};

} // namespace TUL
