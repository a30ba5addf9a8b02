#pragma once
// A whirlwind that catches a body entering its trigger, whirls it around
// its centre for a random time and throws it out sideways. The caught node
// hears "whirl" at the catch and "recover" one second after the throw.
//
//   <Twister twistDurationRange="1 2" spitOutForce="20" />
//
// The caught body is held by handle: a creature killed or a rock removed
// while it whirls ends the whirl without a throw.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Node;
class ParticleSystem;
} // namespace TUL

namespace TulvarGames {

class Twister : public TUL::Component {
    TUL_COMPONENT(Twister, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::V2f twistDurationRange{1.0f, 1.0f};
        TUL::V2f distanceRange{0.5f, 7.0f};
        TUL::V2f twistAngleRange{20.0f, 70.0f};
        TUL::V2f twistForceRange{100.0f, 300.0f};
        TUL::f32 damping = 2.0f;
        TUL::f32 spitOutForce = 20.0f;
    };

    Twister() : TUL::Component(&s_componentType) {}
    ~Twister() override;

    // Stage 0 makes the throw's task; stage 3 listens to the node's
    // "onEnter", collects the particle systems and waits inactive.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 8, every fixed step: pushes the caught body around the centre.
    void update(TUL::u32 phase);
    void whirl();
    // Catches the entering node's body unless one whirls already.
    void onEnter(TUL::Node* entering);
    // Ends the whirl with a spin and a sideways impulse.
    void spitOut();

    // The force the whirl gives a body at that offset from it to the centre
    // (the pull direction turned counter-clockwise, scaled by strength).
    TUL::V2f whirlForce(TUL::V2f towardsCentre) const;
    // The impulse of the throw for a body at that offset to the centre.
    TUL::V2f spitOutImpulse(TUL::V2f towardsCentre) const;

    bool holding() const { return m_holding; }
    TUL::Box2dBody* caughtBody() const;
    TUL::PoolHandle spitOutTask() const { return m_spitOutTask; }
    const std::vector<TUL::PoolHandle>& particleSystems() const { return m_particleSystems; }

    TUL::V2f twistDurationRange{1.0f, 1.0f};
    TUL::V2f twistAngleRange{20.0f, 70.0f};
    TUL::V2f twistForceRange{100.0f, 300.0f};
    TUL::V2f distanceRange{0.5f, 7.0f};
    TUL::f32 damping = 2.0f;
    TUL::f32 spitOutForce = 20.0f;

private:
    void dropTask();
    // Ends the whirl of a body that is gone: no throw, nothing sent.
    void letGo();

    TUL::PoolHandle m_spitOutTask;
    TUL::PoolHandle m_body;
    bool m_holding = false;
    std::vector<TUL::PoolHandle> m_particleSystems;
};

} // namespace TulvarGames
