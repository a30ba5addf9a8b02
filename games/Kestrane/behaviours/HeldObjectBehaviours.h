#pragma once
// What a bird creature does with the object its grabber holds.
//
// ThrowBehaviour passes or throws it: once armed with an impulse
// (setThrowImpulse, by the creature's brain) it keeps the creature turning
// while its state lasts, and as soon as the held object moves close enough
// along the armed direction it lets go and sets the object's velocity to
// the impulse ("doThrow" first). The thrower can't catch its own throw
// again for a second.
//
// BiteBehaviour bites the held victim: "damage" with a kinetic record,
// then the creature lets go at once (the bite kills the player), after a
// short pause (another victim survives) or after a longer one (it died).
//
// Both let go only through the pilot's grab request, which the Grabber
// follows.
#include "components/ai/NavigateBehaviours.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class Grabber;
class Pilot;

class ThrowBehaviour : public TUL::NavigateBehaviour {
    TUL_COMPONENT(ThrowBehaviour, TUL::NavigateBehaviour)
public:
    struct Def : TUL::NavigateBehaviour::Def {
        TUL::f32 passImpulse = 30.0f;
        TUL::f32 upwardImpulseFactor = 30.0f;
        TUL::f32 turnSpeed = 360.0f;
        TUL::f32 throwDirectionCompliance = 0.7f;
    };

    ThrowBehaviour() : TUL::NavigateBehaviour(&s_componentType) {}

    // Stage 0 disarms; stage 2 joins "targetReleased" for good; stage 3
    // binds the Pilot and the Grabber.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // The Navigate goes without path finder, router and near-target
    // distance while the state lasts; leaving gives them back.
    void enter(void* previousState) override;
    void leave(void* nextState) override;
    // The fixed step: steers while armed, and throws.
    void update(TUL::u32 phase);

    // Arms a throw along the impulse, at its length; an impulse shorter
    // than the float epsilon is ignored. Callable while inactive.
    void setThrowImpulse(const TUL::V2f& impulse);
    // What the magpie's brain calls it.
    void prepareThrow(const TUL::V2f& impulse) { setThrowImpulse(impulse); }
    bool isThrowPrepared() const { return armed; }
    void onTargetReleased(void* sender);

    Pilot* birdPilot() const;
    Grabber* grabber() const;

    TUL::f32 passImpulse = 30.0f;
    TUL::f32 upwardImpulseFactor = 30.0f;
    TUL::f32 turnSpeed = 360.0f;
    TUL::f32 throwDirectionCompliance = 0.7f;
    bool armed = false;
    TUL::V2f throwDirection{0.0f, 0.0f};
    TUL::f32 throwSpeed = 0.0f;

private:
    void doThrow();

    TUL::PoolHandle m_pilot;
    TUL::u32 m_pilotType = 0;
    TUL::PoolHandle m_grabber;
};

class BiteBehaviour : public TUL::Behaviour {
    TUL_COMPONENT(BiteBehaviour, TUL::Behaviour)
public:
    struct Def : TUL::Behaviour::Def {
        TUL::f32 biteDamage = 20.0f;
        TUL::f32 postBitePreReleaseDuration = 1.0f;
        TUL::f32 disembowelDuration = 3.0f;
    };

    BiteBehaviour() : TUL::Behaviour(&s_componentType) {}

    // Stage 2 binds the Grabber and makes the release task.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // One bite of the held victim; nothing while nothing is held or a
    // release is pending.
    void bite();
    TUL::PoolHandle releaseTask() const { return m_releaseTask; }
    Grabber* grabber() const;

    TUL::f32 biteDamage = 20.0f;
    TUL::f32 postBitePreReleaseDuration = 1.0f;
    TUL::f32 disembowelDuration = 3.0f;

private:
    // The release task's body: the pilot, reached through its handle.
    void letGo();

    TUL::PoolHandle m_grabber;
    TUL::PoolHandle m_releaseTask;
};

} // namespace TulvarGames
