#pragma once
// Keeps the collision grids current around a physics object that moves:
// it makes the fixtures of its node count for the grids although the body
// is not static, and has every grid re-mark its cells around the node's
// previous and present world bounds
//   - when the node has moved farther than updateDistance while its body
//     is awake (checked in every fixed step after the physics step),
//   - when the body falls asleep, and when it wakes (with updateOnWakeUp),
//   - when the component is switched on or off,
//   - on demand ("apply").
//
//   <node name="crate"><Box2dBody /><Box2dFixture ... /><CollisionGridUpdate updateDistance="5" /></node>
//
// A node without a Box2dBody never re-marks by itself. The grids are
// collected anew at each re-marking, so a grid that went with its level is
// never touched.
#include <vector>
#include "componentsystem/Component.h"
#include "core/Rect2f.h"

namespace TUL {

class CollisionGridUpdate : public Component {
    TUL_COMPONENT(CollisionGridUpdate, Component)
public:
    struct Def : Component::Def {
        f32 updateDistance = 10.0f;
        bool updateWhileMoving = true;
        bool updateOnWakeUp = true;
        bool enabled = false;
    };

    CollisionGridUpdate() : Component(&s_componentType) {}

    // Stage 2 takes the node's bounds and, on a node with a Box2dBody, its
    // "awake" state and the body's "sleep" and "wakeup" events.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // After set-up a switch re-marks at once: the grids count the node's
    // fixtures only while the component is on.
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Has every live grid re-mark around the last and the present bounds,
    // which then become the last.
    void apply();
    // Phase 16: the movement check.
    void update(u32 phase);
    void onWakeUp(void* sender);
    void onSleep(void* sender);

    const Rect2f& lastBounds() const { return m_lastBounds; }

    // A distance that is no finite number keeps the one in force, one below
    // 0 is taken as 0; either is said once a level.
    void setUpdateDistance(f32 distance);
    f32 getUpdateDistance() const { return updateDistance; }

    f32 updateDistance = 10.0f;
    bool updateWhileMoving = true;
    bool updateOnWakeUp = true;
    // True while the body is awake, which is when the movement check runs.
    bool enabled = false;

private:
    void takeUpdateDistance(f32 distance, f32 fallback);

    Rect2f m_lastBounds;
};

} // namespace TUL
