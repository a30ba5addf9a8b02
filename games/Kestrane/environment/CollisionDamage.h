#pragma once
// Turns the hard impacts that a CollisionEvent on the same node measures
// into Kinetic damage for this node: the amount (scaled by the impact's
// strength when impactHealthFactor is above 0), a push along the impact
// normal and a spin, sent as "damage" on the own node.
//
//   <CollisionEvent threshold="2" event="hit"/>
//   <CollisionDamage amount="1" impactHealthFactor="0.1"/>
//
// When the body that hit a creature belongs to the object tree that the
// player's bird holds or held last, "playerDealtDamage" goes first, on that
// body's node and globally. Naming another collision event at run time
// listens to it as well; the older connection stays. Without any collision
// event the component logs once and deals nothing. The player's grabber is
// held by handle.
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class CollisionEvent;
struct CollisionImpact;
} // namespace TUL

namespace TulvarGames {

class Grabber;

class CollisionDamage : public TUL::Component {
    TUL_COMPONENT(CollisionDamage, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 amount = 1.0f;
        TUL::f32 impactHealthFactor = -1.0f;
        TUL::f32 angularImpulse = 1.0f;
        TUL::f32 linearImpulseFactor = 2.0f;
        TUL::f32 recoverDuration = 1.0f;
        TUL::Symbol collisionEventComponent;
    };

    CollisionDamage() : TUL::Component(&s_componentType) {}

    // Stage 0 clears the bindings, stage 3 binds the collision event,
    // stage 4 the player's grabber.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    TUL::Symbol collisionEventComponent() const { return m_collisionEventComponent; }
    // Stores the name; from stage 2 on it connects to that component's event.
    void setCollisionEventComponent(TUL::Symbol name);
    void onCollision(const TUL::CollisionImpact& impact);

    // The collision event bound last while it lives, or null.
    TUL::CollisionEvent* collisionEvent() const;
    // The player's grabber bound at stage 4 while it lives, or null.
    Grabber* playerGrabber() const;

    TUL::f32 amount = 1.0f;
    TUL::f32 impactHealthFactor = -1.0f;
    TUL::f32 linearImpulseFactor = 2.0f;
    TUL::f32 angularImpulse = 1.0f;
    TUL::f32 recoverDuration = 1.0f;

private:
    TUL::Symbol m_collisionEventComponent;
    TUL::PoolHandle m_collisionEvent;
    TUL::PoolHandle m_playerGrabber;
    bool m_reportedMissing = false;
};

} // namespace TulvarGames
