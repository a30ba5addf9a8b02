#pragma once
// Sends one event when its node comes into a camera's view and another when
// it leaves, each after its own delay of game time and at most once per
// stay. The view is that of one named camera, or of every camera when the
// name is empty or names no camera, grown or shrunk by `cameraFactor`; the
// test takes the node's position, or its bounds with `checkBoundingBox`.
//
// The events are kept by key and looked up at each send: another component
// may remove the node's event of the same name (a second one on the node
// renaming its own "enteredCamera"), and a record held across frames would
// then be gone. The camera is checked against the render manager's cameras
// at each use for the same reason.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class Camera2D;

class CameraTriggered : public Component {
    TUL_COMPONENT(CameraTriggered, Component)
public:
    struct Def : Component::Def {
        Symbol useCamera;
        f32 cameraFactor = 1.0f;
        bool checkBoundingBox = false;
        Symbol onScreenEvent = FixedSymbol("enteredCamera");
        Symbol offScreenEvent = FixedSymbol("leftCamera");
        V2f eventDelayTimes{0.0f, 0.0f};
    };

    CameraTriggered() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void update(u32 phase);

    Symbol useCamera() const { return m_useCamera; }
    // Stores the name and looks the camera up once, now.
    void setUseCamera(Symbol name);
    Symbol onScreenEvent() const { return m_onScreenEvent; }
    Symbol offScreenEvent() const { return m_offScreenEvent; }
    // A name already bound takes the node's event of that name with it, and
    // every listener of it.
    void setOnScreenEvent(Symbol name);
    void setOffScreenEvent(Symbol name);
    bool insideCamera() const { return m_insideCamera; }
    // Set by whoever knows better than the last update (no event goes out).
    void setInsideCamera(bool inside) { m_insideCamera = inside; }
    // The camera its useCamera names while the render manager has it; null
    // otherwise.
    const Camera2D* camera() { return liveCamera(); }
    // The node in the camera's view (every camera's without one).
    bool isOnScreen();

    f32 cameraFactor = 1.0f;
    bool checkBoundingBox = false;
    V2f eventDelayTimes{0.0f, 0.0f};

private:
    // The camera found by setUseCamera while the render manager still has
    // it; null otherwise (and forgotten then).
    const Camera2D* liveCamera();
    // Binds the node's event of the name, after removing the one bound
    // under `key`; the new key (empty for the empty name) goes to `key`.
    void rebind(Symbol& key, Symbol& stored, Symbol name);
    void sendEvent(Symbol key);

    Symbol m_useCamera;
    Symbol m_onScreenEvent = FixedSymbol("enteredCamera");
    Symbol m_offScreenEvent = FixedSymbol("leftCamera");
    bool m_insideCamera = false;
    f32 m_offScreenDue = 0.0f;
    f32 m_onScreenDue = 0.0f;
    bool m_onScreenSent = false;
    bool m_offScreenSent = false;
    Symbol m_onScreenKey;
    Symbol m_offScreenKey;
    const Camera2D* m_camera = nullptr;
};

} // namespace TUL
