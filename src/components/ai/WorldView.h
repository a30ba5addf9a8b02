#pragma once
// STAND-IN for a creature's perception record until its own component
// lands: the current intruder with its lock, the visible flag and the
// "suspicious" flag that the brain reads. Sensing (observers, ranges) is
// done elsewhere; this record only keeps what they found.
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Behaviour;
class Node;

class WorldView : public Component {
    TUL_COMPONENT(WorldView, Component)
public:
    struct Def : Component::Def {
        bool intruderAlwaysVisible = false;
        f32 unsuspiciousDelay = 0.0f;
        f32 visibleRange = 100.0f;
    };

    WorldView() : Component(&s_componentType) {}

    // Stage 0 clears the intruder and the lock and makes the clearing task.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Destroys the clearing task.
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Ignored while another behaviour holds the lock, and when the intruder
    // doesn't change. A node makes the creature suspicious at once; null
    // clears "suspicious" after unsuspiciousDelay (at once for 0 or less).
    // From stage 3 on, "intruderChanged" is sent with the new intruder.
    void setIntruder(Node* intruder, const Behaviour* owner);
    // The current intruder, or null (also when its node is gone).
    Node* intruder() const;
    bool intruderVisible() const;
    void setIntruderVisible(bool visible) { m_visible = visible; }
    f32 visibleRange() const { return m_visibleRange; }

    // The behaviour holding the intruder lock, or null.
    const Behaviour* lockHolder() const;
    // Takes the lock for the behaviour (null frees it).
    void setLockHolder(const Behaviour* holder);

    bool suspicious = false;
    bool intruderAlwaysVisible = false;
    f32 unsuspiciousDelay = 0.0f;
    f32 m_visibleRange = 100.0f;

private:
    void becomeUnsuspicious() { suspicious = false; }

    PoolHandle m_intruder;
    // The lock's holder by its handle and type: it may be released first.
    PoolHandle m_lockHandle;
    u32 m_lockType = 0;
    bool m_visible = false;
    PoolHandle m_clearTask;
};

} // namespace TUL
