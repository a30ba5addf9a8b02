#pragma once
// Keeps its node inside the game camera ("camera1") while the frame's
// render work is done: phase 512 saves the node's position and moves it to
// the nearest point of the camera's view, phase 4096 gives it back. What
// runs between the two (the node pass, the renderers) sees the clamped
// position; the fixed steps see the node's own. Off-screen markers use it.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class RenderInCamera : public Component {
    TUL_COMPONENT(RenderInCamera, Component)
public:
    struct Def : Component::Def {};

    RenderInCamera() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    // Switching off between the two phases gives the node its position back.
    u32 applyActive(bool active) override;
    // So does release.
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 512 clamps, phase 4096 restores.
    void update(u32 phase);

    V2f savedPosition() const { return m_savedPosition; }
    // A clamp is in force whose position has not been given back yet.
    bool clamped() const { return m_clamped; }

private:
    void clamp();
    void restore();

    V2f m_savedPosition{0.0f, 0.0f};
    bool m_clamped = false;
};

} // namespace TUL
