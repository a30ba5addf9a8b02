#pragma once
// Sends its event when a target node comes strictly closer to its node than
// `distance` (pivot to pivot, in world units), once per approach: the
// target must be at the distance or farther again before the next send.
//
// The target is named by its full node path and looked up when the path is
// set (from the scene's stage 3 on); the node is held by handle, so a
// target that is destroyed counts as no target.
#include "componentsystem/Component.h"

namespace TUL {

class Node;

class ReachedEvent : public Component {
    TUL_COMPONENT(ReachedEvent, Component)
public:
    struct Def : Component::Def {
        Symbol event;
        f32 distance = 3.0f;
        Symbol target;
    };

    ReachedEvent() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void update(u32 phase);

    Symbol target() const { return m_target; }
    // Stores the path; from stage 3 on also looks the node up at once.
    void setTarget(Symbol path);
    // The target node while it lives, else null.
    Node* targetNode() const;
    bool reached() const { return m_reached; }

    f32 distance = 3.0f;
    Symbol event;

private:
    Symbol m_target;
    PoolHandle m_targetNode;
    bool m_reached = false;
};

} // namespace TUL
