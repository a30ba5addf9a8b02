#pragma once
// STAND-IN for the playable character until the single-player level lands:
// the characterID (0 to 4), which is the character's player slot, through
// which the game finds the character, its player and its colour.
#include "componentsystem/Component.h"

namespace TulvarGames {

class PlayableCharacter : public TUL::Component {
    TUL_COMPONENT(PlayableCharacter, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::u32 characterID = 0;
    };

    PlayableCharacter() : TUL::Component(&s_componentType) {}

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    TUL::u32 characterID = 0;
};

} // namespace TulvarGames
