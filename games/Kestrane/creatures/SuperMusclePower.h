#pragma once
// Makes chosen joints of a creature's skeleton strong for a while. It
// names nodes below its own; their revolute joints are collected once the
// skeleton is built, and then the component switches itself off. Whatever
// switches it on (level logic, a brain, an event action) makes every
// collected joint's motor torque limit its force, in every fixed step,
// until it is switched off again; switching off restores nothing, the
// joints keep the last limit until something else sets one.
//
//   <SuperMusclePower force="4000">
//       <muscleNodeNames><i>legFront</i><i>legBack.knee</i></muscleNodeNames>
//   </SuperMusclePower>
//
// Only the live Box2D joints are written, never the joints' own saved
// limits. The joints belong to their nodes, which a torn-off limb or the
// editor may remove first: they are held by handle and a gone one is
// passed over.
#include <vector>
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "core/properties/ValueType.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class SuperMusclePower : public TUL::Component {
    TUL_COMPONENT(SuperMusclePower, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::SymbolArray muscleNodeNames;
        TUL::f32 force = 1000.0f;
    };

    SuperMusclePower() : TUL::Component(&s_componentType) {}

    // Stage 2 collects the joints and switches the component off.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Every fixed step while active.
    void update(TUL::u32 phase);

    // The revolute joints (exactly that type) of the node at the path below
    // this component's node; a missing node adds nothing.
    void collectJoints(TUL::Symbol path);
    // Sets the live torque limit of every collected joint that still has a
    // live Box2D joint.
    void applyForce();

    std::size_t jointCount() const { return m_muscleJoints.size(); }

    TUL::SymbolArray muscleNodeNames;
    TUL::f32 force = 1000.0f;

private:
    std::vector<TUL::PoolHandle> m_muscleJoints;
};

} // namespace TulvarGames
