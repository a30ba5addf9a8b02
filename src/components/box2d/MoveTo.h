#pragma once
// Carries its node in a straight line at constant speed to a point when
// its callback "move" is invoked, and sends the node event "moveDone"
// (payload: the component) on arrival. Every fixed step moves the node by
// speed / 180 along the direction from where the move began to moveTo;
// the distance travelled is the one measured when the move began, and the
// move ends exactly on moveTo. A node with a body is carried by
// teleporting the body, to the end point too, so that the next sync of
// the node from its body leaves the node where "moveDone" said it is.
//
//   <MoveTo moveTo="90 0" speed="10"/>   then invoke "move"
//
// Deactivation pauses a move; a re-initialisation (stage 3) cancels it
// without "moveDone".
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;

class MoveTo : public Component {
    TUL_COMPONENT(MoveTo, Component)
public:
    struct Def : Component::Def {
        V2f moveTo{0.0f, 0.0f};
        f32 speed = 10.0f;
    };

    MoveTo() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 4: one fixed step of the move.
    void update(u32 phase);

    // Starts a move from the node's position; nothing while moving or
    // inactive.
    void move();
    bool moving() const { return m_moving; }
    f32 remainingDistance() const { return m_remaining; }

    f32 speed = 10.0f;
    V2f moveTo{0.0f, 0.0f};

private:
    Box2dBody* body() const;

    bool m_moving = false;
    PoolHandle m_body;
    V2f m_start{0.0f, 0.0f};
    f32 m_remaining = 0.0f;
};

} // namespace TUL
