#pragma once
// Carries its node around the points of a path that another node carries:
// it heads for one point at a time and takes the next one (clockwise: the
// following index) once it is within reachedDistance. A node with a body
// is driven by a force (or, strict, an impulse) toward speed along the way
// and turned by torque; a node without one is moved and turned directly,
// by the fixed step's length of engine time in each fixed step. At the
// end of the path (the wrap point) resetOnEnd switches the node off and,
// resetDelay seconds later, puts it back on the wrap point and on again.
//
//   <FollowPath pathNodeName="track" speed="4" resetOnEnd="true"/>
//
// The follower compares its node's own position with the path's points in
// world space: it is meant for root nodes (or parents without transform).
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Activator;
class Box2dBody;
class Node;
class Path;

class FollowPath : public Component {
    TUL_COMPONENT(FollowPath, Component)
public:
    struct Def : Component::Def {
        Symbol pathNodeName;
        f32 speed = 10.0f;
        f32 inertia = 0.0f;
        bool strict = false;
        bool damped = false;
        bool clockwise = true;
        bool resetOnEnd = false;
        f32 resetDelay = 0.0f;
        bool orient = true;
        f32 orientationOffset = 0.0f;
        f32 rotationSpeed = 150.0f;
        f32 rotationInertia = 0.8f;
        f32 reachedDistance = 5.0f;
    };

    FollowPath() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 8: one fixed step along the path.
    void update(u32 phase);
    // The reset task: back to the wrap point and on again.
    void reset();

    // The velocity the last step aimed at (game units per second).
    V2f currentSpeed() const { return m_currentSpeed; }
    i32 index() const { return m_index; }
    V2f target() const { return m_target; }
    PoolHandle resetTask() const { return m_resetTask; }
    // The last orientation error (radians), within [-pi, pi].
    f32 orientationError() const { return m_error; }

    Symbol pathNodeName;
    f32 speed = 10.0f;
    f32 inertia = 0.0f;
    bool clockwise = true;
    bool resetOnEnd = false;
    f32 resetDelay = 0.0f;
    bool orient = true;
    f32 orientationOffset = 0.0f;
    bool strict = false;
    f32 rotationSpeed = 150.0f;
    f32 rotationInertia = 0.8f;
    f32 reachedDistance = 5.0f;
    bool damped = false;

private:
    Path* path() const;
    Box2dBody* body() const;
    Activator* activator() const;
    // The point of the path node's space at the index, in world space.
    V2f worldPoint(Path* path, i32 index);
    void setNodeActive(bool active);
    void markMoved();

    V2f m_smoothed{0.0f, 0.0f};
    PoolHandle m_resetTask;
    PoolHandle m_path;
    PoolHandle m_pathNode;
    PoolHandle m_body;
    PoolHandle m_activator;
    i32 m_index = 0;
    V2f m_target{0.0f, 0.0f};
    V2f m_currentSpeed{0.0f, 0.0f};
    f32 m_error = 0.0f;
};

} // namespace TUL
