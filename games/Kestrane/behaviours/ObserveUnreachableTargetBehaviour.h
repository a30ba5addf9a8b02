#pragma once
// Watches a target that the creature has given up on: while its brain
// state lasts it compares the WorldView's intruder with where that
// intruder stood when the state began, and raises the read-only
// "tryAgain" once the intruder has moved more than newSearchDistance away
// or is gone. The brain's transitions read "tryAgain" to leave the state
// and try again. It steers nothing, and only the next entry with a target
// lowers the flag.
//
//   <ObserveUnreachableTargetBehaviour state="waitForTarget" newSearchDistance="0.5"/>
//
// The WorldView is held by handle; a node without one counts as having no
// target, so entering raises "tryAgain" at once.
#include "components/ai/Behaviour.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class WorldView;
} // namespace TUL

namespace TulvarGames {

class ObserveUnreachableTargetBehaviour : public TUL::Behaviour {
    TUL_COMPONENT(ObserveUnreachableTargetBehaviour, TUL::Behaviour)
public:
    struct Def : TUL::Behaviour::Def {
        TUL::f32 newSearchDistance = 0.2f;
    };

    ObserveUnreachableTargetBehaviour() : TUL::Behaviour(&s_componentType) {}

    // Stage 2 binds the node's WorldView (exactly that type).
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // With a target: watch it from where it is now. Without one: "tryAgain"
    // at once, and nothing to watch.
    void enter(void* previousState) override;

    // Phase 8, while active.
    void update(TUL::u32 /*phase*/) { observe(); }
    void observe();

    bool tryAgain() const { return m_tryAgain; }
    TUL::V2f targetStart() const { return m_targetStart; }
    // The bound WorldView while it lives.
    TUL::WorldView* worldView() const;

    TUL::f32 newSearchDistance = 0.2f;

private:
    // The WorldView's intruder; null without a WorldView or an intruder.
    TUL::Node* target() const;

    TUL::PoolHandle m_worldView;
    TUL::V2f m_targetStart{0.0f, 0.0f};
    bool m_tryAgain = false;
};

} // namespace TulvarGames
