#pragma once
// Fades its node in when it is activated and out when it is deactivated:
// every activation change starts timed actions (scaled time) on the render
// components of the node and its descendants. Activation: sets each one's
// draw alpha to 0, then fades it to 1 over `duration`; deactivation fades
// each from the alpha it has reached to 0. Each new fade first removes the
// one started before, so at most one runs; a finished fade keeps its alpha.
//
// It runs on every activation call, also one that changes nothing, and on
// the activation an applied Def carries. No per-frame work of its own; the
// renderers are gathered when a fade is built.
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {

class FadeInOut : public Component {
    TUL_COMPONENT(FadeInOut, Component)
public:
    struct Def : Component::Def {
        f32 duration = 1.0f;
    };

    FadeInOut() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void fadeIn();
    void fadeOut();
    // The action manager's handle of the fade started last.
    PoolHandle fadeAction() const { return m_fadeAction; }

    f32 duration = 1.0f;

private:
    PoolHandle m_fadeAction;
};

} // namespace TUL
