#pragma once
// The base every editor tool derives from. The editor manager owns one
// instance of each tool and calls these operations from its input handlers
// and its per-frame update; a pointer or key operation returns true when it
// handled the event, so the manager passes it on no further.
//
// The base keeps what every tool reads (the pointer in window pixels and in
// the world, the modifier keys), pauses the game while the left button is
// down or space is held and resumes it 0.2 s of real time after the release,
// switches to the select tool while space is held, zooms with Page Up and
// Page Down, toggles the grid with ctrl + alt + 'g', drags bodies on a mouse
// joint while the game runs, and pins a body in the air for the animation
// tool.
//
// Bodies and the pin joint are held by pool handles: the game runs during a
// drag, and a body destroyed then takes its joints with it. The mouse joint
// is a loose joint whose loss Box2D reports, so it is forgotten rather than
// destroyed twice.
#include "core/MathTypes.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"

#include <box2d/box2d.h>

namespace TUL {

class Box2dBody;
class Box2dRevoluteJoint;
class Camera2D;
class GUIManager;
class NodeSelection;

class TulvedEditorBase {
public:
    TulvedEditorBase();
    virtual ~TulvedEditorBase();
    TulvedEditorBase(const TulvedEditorBase&) = delete;
    TulvedEditorBase& operator=(const TulvedEditorBase&) = delete;

    virtual void setActive(bool on);
    virtual void reset();
    virtual void clearHistory() {}
    virtual void onSceneLoaded();
    virtual void cancel() = 0;
    virtual void draw() = 0;
    virtual void update();
    virtual void setFocusNode(PoolHandle /*node*/) {}
    virtual bool clearModifiers();
    virtual bool releaseButtons();
    virtual void pointerEntered() {}
    virtual bool mousePressed(i32 x, i32 y, u32 button);
    virtual bool doubleClicked(i32 x, i32 y, u32 button);
    virtual bool mouseMoved(i32 x, i32 y);
    virtual bool mouseReleased(i32 x, i32 y, u32 button);
    virtual bool wheel(i32 /*delta*/) { return false; }
    virtual bool keyDown(u32 key, bool alt, bool ctrl, bool shift);
    virtual bool keyUp(u32 key, bool alt, bool ctrl, bool shift);
    virtual void pinBody(Box2dBody* body, bool pin);
    void unpinBody() { pinBody(nullptr, false); }
    virtual void beginBodyDrag(Box2dBody* body);
    virtual void createMouseJoint();
    virtual void endBodyDrag();

    // The pin joint component, or null when there is none (or it died).
    static Box2dRevoluteJoint* pinJointComponent();
    // The body under the mouse joint, or null.
    Box2dBody* draggedBodyComponent() const;
    b2MouseJoint* liveMouseJoint() const { return mouseJoint; }

    GUIManager* manager = nullptr;
    NodeSelection* selection = nullptr;
    Camera2D* camera = nullptr;
    V2f previousScreen{0.0f, 0.0f};
    V2f previousWorld{0.0f, 0.0f};
    V2f pressScreen{0.0f, 0.0f};
    V2f pressWorld{0.0f, 0.0f};
    V2f currentWorld{0.0f, 0.0f};
    V2f currentScreen{0.0f, 0.0f};
    bool altHeld = false;
    bool shiftHeld = false;
    bool ctrlHeld = false;
    bool lockHorizontal = false;
    bool lockVertical = false;
    bool dragged = false;
    bool pressedOnSelection = false;
    bool rectSelecting = false;
    bool rectArmed = false;
    bool axisLockArmed = false;
    bool active = false;
    bool pauseOnMouseDown = false;
    PoolHandle draggedBody;
    // The mouse joint's target in Box2D units.
    b2Vec2 dragTargetPoint{0.0f, 0.0f};
    b2MouseJoint* mouseJoint = nullptr;
    i32 savedBodyType = 2;
    bool bodyTypeSaved = false;
    // The parent body whose type was saved, by handle.
    PoolHandle savedTypeBody;
    bool parentStaticOnlyWithAlt = true;
    bool animatorMotorKept = true;

    // Shared by every tool.
    static bool pausedByMouse;
    static bool pausedBySpace;
    static bool wasPaused;
    static bool pressSeen;
    static PoolHandle resumeTask;
    static PoolHandle resumeAction;
    static PoolHandle pinJoint;

protected:
    void updatePointer(bool press, f32 x, f32 y);
    // Takes the modifier state of a key press; a shift press also arms the
    // axis lock and frees both axes, which the next drag then locks anew.
    void noteModifiersPressed(u32 key, bool alt, bool ctrl, bool shift);
    void scheduleResume();
    // Removes a delayed resume that is still waiting; whether there was one.
    static bool takeOverPendingResume();
    // Pauses a running game for a left press or space (the flag is the
    // one of the cause), unless either cause holds the pause already.
    static void pauseGame(bool& pausedBy);
    // Box2D destroyed the mouse joint with one of its bodies.
    void mouseJointGone();
    bool guiBusy() const;
};

// The body the pin joint holds (body B of its live joint), or null when
// there is no pin joint or it has no live joint.
Box2dBody* dragTarget();

} // namespace TUL
