#pragma once
// The biting part of a bird creature that carries a node in its claws.
// While the brain is in "accomplished" it sends "bite" every biteInterval;
// each biting state makes the bird hover and, biteStunDelay later, sends
// "damage" to what the Grabber holds, dropping it once it is dead. With a
// releaseForce above 0, and while something outside keeps it active, it
// lets go when the held node pulls a grab joint harder than that.
//
//   <RiderGrabber biteInterval="1.5" biteDamage="0.5" releaseForce="40"/>
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class Grabber;

class RiderGrabber : public TUL::Component {
    TUL_COMPONENT(RiderGrabber, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 releaseForce = -1.0f;
        TUL::f32 biteInterval = 2.0f;
        TUL::f32 biteStunDelay = 0.2f;
        TUL::f32 biteDamage = 0.5f;
    };

    RiderGrabber() : TUL::Component(&s_componentType) {}

    // Stage 2 binds the Grabber and body; stage 3 makes the tasks, listens
    // to the brain's and the bird's states and rests.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Phase 4, while active: the release check.
    void update(TUL::u32 phase);

    // The bite's damage on the node held now or last.
    void biteTarget();
    bool releaseArmed() const { return m_releaseArmed; }

    TUL::f32 releaseForce = -1.0f;
    TUL::f32 biteInterval = 2.0f;
    TUL::f32 biteStunDelay = 0.2f;
    TUL::f32 biteDamage = 0.5f;

private:
    Grabber* grabber() const;
    TUL::Node* bodyNode() const;
    void armRelease() { m_releaseArmed = true; }
    void sendBite();
    void onEnterAccomplished(void*);
    void onExitAccomplished(void*);
    void onEnterBiting(void*);
    void onExitBiting(void*);

    bool m_releaseArmed = false;
    TUL::PoolHandle m_body, m_grabber;
    TUL::PoolHandle m_biteSendTask, m_armReleaseTask, m_biteDamageTask;
};

} // namespace TulvarGames
