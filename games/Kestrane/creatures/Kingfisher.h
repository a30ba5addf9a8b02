#pragma once
// Turns a bird creature into a fisher that lives in a home (its Dweller's
// housing). Leaving its routine it picks a random fish swimming inside the
// home's fixture and hands it to the node's TargetGrabber as the target;
// once the bird holds the fish ("accomplished") it drops it within
// dropFishDistance of the home. A bird under water too long without a
// fish, or out of the water without one, is sent home by forceGoHome
// (alarm -> routine).
//
//   <Kingfisher dropFishDistance="15"/>
//
// The node events "onWaterEntered" and "onWaterLeft" come from the
// level's water set-up.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class TargetGrabber;
class Pilot;
class Dweller;
class CreatureBrain;

class Kingfisher : public TUL::Component {
    TUL_COMPONENT(Kingfisher, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 dropFishDistance = 15.0f;
    };

    Kingfisher() : TUL::Component(&s_componentType) {}

    // Stage 0 makes the pick task; stage 3 binds the siblings, makes the
    // water task, couples the brain, listens and rests.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Phase 8, while the bird holds its fish: the drop near home.
    void update(TUL::u32 phase);

    // A fish inside the home becomes the target, else none and a retry in
    // a second.
    void pickFish();
    // Three seconds after diving in: up with the fish, or home without.
    void checkUnderWater();
    bool forceGoHome() const { return m_forceGoHome; }
    TUL::V2f homePosition() const { return m_homePosition; }

    TUL::f32 dropFishDistance = 15.0f;

private:
    TargetGrabber* targetGrabber() const;
    void onExitRoutine(void*) { pickFish(); }
    void onEnterAlarm(void*) { m_forceGoHome = false; }
    void onEnterAccomplished(void*);
    void onExitAccomplished(void*);
    void onWaterEntered(void*);
    void onWaterLeft(void*);

    TUL::V2f m_homePosition{0.0f, 0.0f};
    bool m_forceGoHome = false;
    TUL::PoolHandle m_targetGrabber, m_pilot, m_dweller, m_brain, m_body;
    TUL::PoolHandle m_waterTask, m_pickFishTask;
};

} // namespace TulvarGames
