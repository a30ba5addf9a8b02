#pragma once
// What a bird is doing: one fixed hierarchy of animation states, the same
// for the player's bird and every bird creature, and the transitions that
// move it on the pilot's flags, its siblings' readings (flight, fold,
// collision, grab, dash, health, stun) and the events sent on its node.
// The state's name is the vocabulary of every other bird component: the
// animator plays its tracks, the movement components compare its name, and
// the entry and exit events drive flapping, diving, dashing and grabbing.
//
// Which states and transitions exist depends on what else the node
// carries when the machine is built (set-up stage 2): a grabber adds the
// grab states, a grabable the grabbed states, a rider grabber "biting", a
// dash movement the way into the dash. Siblings are bound once, then; a
// sibling that a built transition reads but the node lacks is logged once
// and its tests never hold, so nothing is ever read through a missing
// component. A bird always starts in "fly".
#include "components/animation/AnimationStateMachine.h"

namespace TulvarGames {

class BirdStateMachine : public TUL::AnimationStateMachine {
    TUL_COMPONENT(BirdStateMachine, TUL::AnimationStateMachine)
public:
    struct Def : TUL::AnimationStateMachine::Def {
        bool isInGame = true;
    };

    BirdStateMachine() : TUL::AnimationStateMachine(&s_componentType) {}
    ~BirdStateMachine() override;

    // Stage 2 builds the states and transitions; stage 4 starts in "fly".
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void update(TUL::u32 phase) override;

    // False only while the current state itself is "stunned" or "burn"
    // (its children don't count: a hurt bird may fly).
    bool canFly() const;
    // Whether the bird's node carries any of the tag bits; the tag tests
    // of the transitions ask it, so they hold the machine by its handle.
    bool nodeHasTags(TUL::u64 tags) const;

    // Stored for the game (revival, respawn, the level's player set-up);
    // the machine itself never reads it.
    bool isInGame = true;

private:
    // Fill and read one slot per state of the table, null for a state
    // that is not built.
    void buildStates(TUL::AnimationState** states);
    void buildTransitions(TUL::AnimationState* const* states);

    // The optional siblings found when the states were built.
    struct Siblings {
        bool grabber = false;
        bool dash = false;
        bool stunnable = false;
        bool grabable = false;
        bool riderGrabber = false;
        bool flyToPosition = false;
        bool brain = false;
    };

    Siblings m_siblings;
    bool m_built = false;
};

} // namespace TulvarGames
