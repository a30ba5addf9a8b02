#pragma once
// A component for trying the action system on a node from the editor or a
// level script: "trigger" runs one fixed tree (an eased move and a fade in
// parallel, then a short off-and-on blink, the whole eased out); "stop"
// removes the last tree it started.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class ActionsTest : public Component {
    TUL_COMPONENT(ActionsTest, Component)
public:
    struct Def : Component::Def {
        f32 easeOutFactor = 1.0f;
        f32 easeInFactor = 1.0f;
        V2f moveBy{10.0f, 0.0f};
        f32 moveDuration = 2.0f;
        f32 fadeDuration = 1.0f;
        V4f fadeToColor{1.0f, 1.0f, 1.0f, 0.0f};
    };

    ActionsTest() : Component(&s_componentType) {}

    // Stages 0 and 3 forget the last tree.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void triggerAction();
    void stopAction();
    PoolHandle actionHandle() const { return m_action; }

    f32 moveDuration = 2.0f;
    V2f moveBy{10.0f, 0.0f};
    f32 easeInFactor = 1.0f;
    f32 easeOutFactor = 1.0f;
    f32 fadeDuration = 1.0f;
    V4f fadeToColor{1.0f, 1.0f, 1.0f, 0.0f};

private:
    PoolHandle m_action;
};

} // namespace TUL
