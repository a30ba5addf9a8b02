#pragma once
// Makes a grabbing creature face the way the object it holds faces: when
// the held node (one that carries any of the listed tags) has an animation
// controller mirrored the other way, the creature's own controller starts
// a flip. A flip is started only while neither controller is flipping, so
// one flip runs to its end before the facings are compared again. Nothing
// is given back when the grab ends: the creature keeps its facing.
//
//   <Grabber/>
//   <AnimationController/>
//   <TrackGrabbedFlip tags="rabbit squirrel"/>
//
// The grabber and the controller are bound at stage 2 by exact type and
// held by handle; the held node and its controller are looked up at every
// step, since the held object may be destroyed while held.
#include <vector>
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class AnimationController;
}

namespace TulvarGames {

class Grabber;

class TrackGrabbedFlip : public TUL::Component {
    TUL_COMPONENT(TrackGrabbedFlip, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        std::vector<TUL::FixedSymbol> tags;
    };

    TrackGrabbedFlip() : TUL::Component(&s_componentType) {}

    // Stage 0 clears the tag mask; stage 2 binds grabber and controller.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Phase 8: a flip when the held object faces the other way.
    void update(TUL::u32 phase);

    std::vector<TUL::FixedSymbol> tags() const { return m_tags; }
    // Also recomputes the tag mask (names that are no tag add nothing).
    void setTags(std::vector<TUL::FixedSymbol> tags);
    TUL::u64 tagMask() const { return m_tagMask; }

private:
    Grabber* grabber() const;
    TUL::AnimationController* controller() const;

    std::vector<TUL::FixedSymbol> m_tags;
    TUL::u64 m_tagMask = 0;
    TUL::PoolHandle m_grabber;
    TUL::PoolHandle m_controller;
};

} // namespace TulvarGames
