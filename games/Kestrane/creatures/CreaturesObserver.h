#pragma once
// The observer of the game's creatures: the engine's observer (triggers,
// priorities, the closest candidate, the sight test) that drops candidates
// a creature should not care about:
//   - invincible ones ("ignoreInvincible");
//   - dead ones ("ignoreDead"; "ignoreStunned" is the same aliveness test,
//     kept as a switch of its own for the levels that name it);
//   - the node the creature is carrying itself ("ignoreGrabbedByMe").
// Since the observer selects again when a candidate turns invincible or
// vincible, dies or comes back, or is grabbed, these take effect at once.
//
//   <Trigger name="observerTrigger"/>
//   <CreaturesObserver ignoreGrabbedByMe="1" viewCollisionCategories="player environment"/>
//
// Two queries for animal brains' transitions: whether the intruder carries
// a weapon, and whether the creature is above the intruder by a margin.
#include "components/ai/Observer.h"

namespace TulvarGames {

class CreaturesObserver : public TUL::Observer {
    TUL_COMPONENT(CreaturesObserver, TUL::Observer)
public:
    struct Def : TUL::Observer::Def {
        bool ignoreInvincible = true;
        bool ignoreDead = true;
        bool ignoreStunned = true;
        bool ignoreGrabbedByMe = false;
    };

    CreaturesObserver() : CreaturesObserver(&s_componentType) {}

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Invincible, dead, then carried by the own node, as switched on.
    bool ignoresCandidate(TUL::Node* candidate) override;

    // The intruder's own Grabber reaches for or holds a node tagged "weapon".
    bool intruderCarriesWeapon() const;
    // The own node's y is above the intruder's y plus the margin; false
    // without intruder.
    bool exceedsIntruderY(TUL::f32 margin) const;

    bool ignoreInvincible = true;
    bool ignoreDead = true;
    bool ignoreStunned = true;
    bool ignoreGrabbedByMe = false;

protected:
    explicit CreaturesObserver(const TUL::ComponentType* type) : TUL::Observer(type) {}
};

} // namespace TulvarGames
