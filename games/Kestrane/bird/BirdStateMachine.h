#pragma once
// STAND-IN for the bird's state machine until the bird issues land (type
// and property names kept): whether the bird is the player's in the game
// ("isInGame") and the name of its current state ("underWater" among them).
#include "componentsystem/Component.h"

namespace TulvarGames {

class BirdStateMachine : public TUL::Component {
    TUL_COMPONENT(BirdStateMachine, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        bool isInGame = false;
    };

    BirdStateMachine() : TUL::Component(&s_componentType) {}

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    bool isInState(TUL::Symbol name) const { return currentState == name; }
    // The current state's name; a fixed symbol, so it outlives the level's.
    TUL::FixedSymbol currentState;

private:
    void afterRead() {}

public:
    bool isInGame = false;
};

} // namespace TulvarGames
