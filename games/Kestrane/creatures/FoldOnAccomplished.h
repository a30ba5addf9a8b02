#pragma once
// Folds a bird creature's wings into a dive once its brain has done its
// task: "enterAccomplished" on the node becomes "enterNosedive",
// "exitAccomplished" becomes "exitNosedive", and the bird's fold movement
// and animator do the dive.
//
//   <CreatureBrain/>
//   <FoldOnAccomplished/>
//
// It forwards whether it is active or not (activation only changes its
// state word); its release disconnects it.
#include "componentsystem/Component.h"

namespace TulvarGames {

class FoldOnAccomplished : public TUL::Component {
    TUL_COMPONENT(FoldOnAccomplished, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    FoldOnAccomplished() : TUL::Component(&s_componentType) {}

    // Stage 3 joins the brain's two events of "accomplished".
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

private:
    void onEnterAccomplished(void*);
    void onExitAccomplished(void*);
};

} // namespace TulvarGames
