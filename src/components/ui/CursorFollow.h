#pragma once
// A menu's or level's own mouse cursor. CursorFollow puts its node under the
// pointer once per frame, so that a sprite on the node is the visible
// cursor, and reports presses and releases as "onMouseDown" and
// "onMouseUp" on the node (the component is the sender). It records the
// pointer and reports even while inactive, but not while the editor is on.
// CursorHide asks the input manager to hide the system cursor while it is
// active; the input manager's rule decides when the cursor really hides.
#include "componentsystem/Component.h"
#include "core/Layer.h"
#include "core/MathTypes.h"
#include "core/Types.h"

namespace TUL {

class Camera2D;

class CursorFollow : public Component {
    TUL_COMPONENT(CursorFollow, Component)
public:
    struct Def : Component::Def {
        Layer::Value touchLayer = Layer::none;
        // Kept and saved for the cursor's look; nothing here applies them.
        f32 alphaUp = 1.0f;
        f32 alphaDown = 0.7f;
    };

    CursorFollow() : Component(&s_componentType) {}
    ~CursorFollow() override;

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    Layer::Value layer() const { return touchLayer; }
    void setLayer(Layer::Value layer);
    // The cached camera while the render manager still has it.
    Camera2D* camera() const;

    // Phase 512: the node to the last pointer position.
    void update(u32 phase);

    void onPointerDown(i32 x, i32 y);
    void onPointerUp(i32 x, i32 y);
    void onPointerMoved(i32 x, i32 y);

    Layer::Value touchLayer = Layer::none;
    // Window pixels, y up from the bottom edge.
    V2i cursor{0, 0};
    f32 alphaUp = 1.0f;
    f32 alphaDown = 0.7f;

private:
    void sendOnNode(const char* name);
    void connectInput();
    void disconnectInput();

    Camera2D* m_camera = nullptr;
    bool m_connected = false;
};

class CursorHide : public Component {
    TUL_COMPONENT(CursorHide, Component)
public:
    struct Def : Component::Def {};

    CursorHide() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    // Every activation change stands as the input manager's hide request.
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
};

} // namespace TUL
