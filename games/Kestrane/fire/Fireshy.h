#pragma once
// Makes a flying creature shy of fire. While it is afraid it keeps
// fireDistance from its target ("FlyToPosition" / "waitingDistance"); when
// the fear has passed the distance goes back to 0. The level's beacon (the
// root node "beacon" and its torch) frightens it for fearFleeTime, renewed
// in every fixed step while the beacon burns and no fear runs; hitting a
// burning torch or cresset frightens it for fireFleeTime, replacing any
// fear that runs. A flee time below the float epsilon switches that fear
// off. The beacon is held by handle: a beacon that burnt away frightens no
// more.
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {
struct CollisionImpact;
}

namespace TulvarGames {

class Torch;

class Fireshy : public TUL::Component {
    TUL_COMPONENT(Fireshy, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 fireDistance = 30.0f;
        TUL::f32 fearFleeTime = 0.1f;
        TUL::f32 fireFleeTime = 3.0f;
    };

    // The smallest duration that counts (the single-precision epsilon).
    static constexpr TUL::f32 epsilon = 1.1920929e-7f;

    Fireshy() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 2: the beacon fear.
    void update(TUL::u32 phase);
    // Handler of "onCollision".
    void onCollision(const TUL::CollisionImpact* impact);
    void flee(TUL::f32 duration);
    void calmDown();

    // The bound beacon torch while it lives, or null.
    Torch* beacon() const;
    TUL::PoolHandle calmDownTask() const { return m_calmDownTask; }

    TUL::f32 fireDistance = 30.0f;
    TUL::f32 fearFleeTime = 0.1f;
    TUL::f32 fireFleeTime = 3.0f;

private:
    void setWaitingDistance(TUL::f32 distance);

    TUL::PoolHandle m_beacon;
    TUL::PoolHandle m_calmDownTask;
};

} // namespace TulvarGames
