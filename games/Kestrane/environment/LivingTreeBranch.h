#pragma once
// A branch of a living tree that reaches for intruders and grabs what comes
// within its grasp. The inverse-kinematics chain on the descendant "ik"
// reaches towards the intruder that the node's WorldView reports; the
// Grabber on the descendant "grabber" takes hold by its own logic. A shard
// in its grasp is carried to the transit point (transitPointName, resolved
// from the "ik" node); anything else is held trashGrabDuration seconds in
// the state "panic" and let go. After every release the branch rests
// postReleaseTimeout seconds with its "grabberTrigger" off.
//
//   <node name="branch"><WorldView/><LivingTreeBranch transitPointName="hollow"/>
//     <node name="ik"><InverseKinemator/></node>
//     <node name="grabber"><Grabber/><Trigger name="grabberTrigger"/></node>
//   </node>
//
// Modes: 0 resting, 1 reaching, 2 carrying, 3 holding. Driven by events
// and three tasks only.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class AnimationStateMachine;
class InverseKinemator;
class Node;
class Trigger;
class WorldView;
} // namespace TUL

namespace TulvarGames {

class Grabber;

class LivingTreeBranch : public TUL::Component {
    TUL_COMPONENT(LivingTreeBranch, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::Symbol transitPointName;
        TUL::f32 postReleaseTimeout = 1.0f;
        TUL::f32 trashGrabDuration = 5.0f;
        TUL::f32 missedHomeTimeout = 2.0f;
        TUL::f32 homeReachedDistance = 5.0f;
    };

    enum : TUL::u32 { Resting = 0, Reaching = 1, Carrying = 2, Holding = 3 };

    LivingTreeBranch() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    TUL::Symbol transitPointName() const { return m_transitPointName; }
    void setTransitPointName(TUL::Symbol name) { m_transitPointName = name; }
    bool hasShard() const;

    void setMode(TUL::u32 mode);
    TUL::u32 mode() const { return m_mode; }
    void resume(bool released);
    void onTargetGrabbed(Grabber* grabber);
    void onIntruderChanged();
    void checkHome();

    TUL::PoolHandle resumeTask() const { return m_resumeTask; }
    TUL::PoolHandle homeCheckTask() const { return m_homeCheckTask; }
    TUL::PoolHandle letGoTask() const { return m_letGoTask; }

    TUL::f32 postReleaseTimeout = 1.0f;
    TUL::f32 missedHomeTimeout = 2.0f;
    TUL::f32 homeReachedDistance = 5.0f;
    TUL::f32 trashGrabDuration = 5.0f;

private:
    TUL::WorldView* worldView() const;
    TUL::InverseKinemator* kinemator() const;
    Grabber* grabber() const;
    TUL::AnimationStateMachine* stateMachine() const;
    TUL::Trigger* grabberTrigger() const;
    void letGrabberGo(bool forced);
    void cancelTasks(bool destroy);

    TUL::PoolHandle m_resumeTask;
    TUL::PoolHandle m_homeCheckTask;
    TUL::PoolHandle m_letGoTask;
    // The siblings are kept as handles: any of them can be removed first.
    TUL::PoolHandle m_worldView;
    TUL::PoolHandle m_kinemator;
    TUL::PoolHandle m_grabber;
    TUL::PoolHandle m_stateMachine;
    TUL::Symbol m_transitPointName;
    TUL::u32 m_mode = Reaching;
};

} // namespace TulvarGames
