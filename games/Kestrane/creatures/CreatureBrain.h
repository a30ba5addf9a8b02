#pragma once
// The small brain of the game's simpler creatures: a flat state machine of
// "routine" (where it starts), "alarm" and "accomplished", each firing
// "enter<Name>" and "exit<Name>" on the brain's node. It has no
// transitions of its own; the creature's other components give it its
// shape: the alarm by intruder adds routine <-> alarm, others register
// further states and transitions at their own set-up, or read the current
// state and listen to the states' events.
//
//   <CreatureBrain/>
//   <AlarmedByIntruder triggerNode="alarmTrigger" priorityList="PlayableCharacter"/>
//
// Every fixed step the active brain tests the current state's transitions
// once; an inactive one (a burning bird) keeps its state. It tags its node
// "creature".
#include "componentsystem/Component.h"

namespace TUL {
class State;
class StateMachine;
} // namespace TUL

namespace TulvarGames {

class CreatureBrain : public TUL::Component {
    TUL_COMPONENT(CreatureBrain, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::Symbol currentState;
    };

    CreatureBrain() : TUL::Component(&s_componentType) {}
    ~CreatureBrain() override;

    // Stage 0 makes the machine and its three states, stage 1 tags the
    // node "creature", stage 4 enters "routine".
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Deletes the machine with its states and their transitions.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 8: at most one change of state.
    void update(TUL::u32 phase);

    // The current state's name; empty before the machine has one.
    TUL::Symbol currentStateName() const;
    TUL::Symbol currentState() const { return currentStateName(); }
    // Changes to the registered state of that name; others change nothing.
    void setCurrentStateName(TUL::Symbol name);

    // Registers a further state under the name; the machine owns it from
    // then on. False when the name is taken: the state stays the caller's.
    bool addState(const char* name, TUL::State* state);
    // The registered state of that name, or null.
    TUL::State* getState(const char* name) const;
    TUL::State* currentStateObject() const;

private:
    void deleteMachine();

    TUL::StateMachine* m_machine = nullptr;
};

} // namespace TulvarGames
