#pragma once
// Makes a node a character that a player can control (the player's bird).
// It carries the character's identity: a name, a race and an ID from 0 to
// 4, which is its player slot, through which the input components, the
// level state, the HUD and the bird's animator find the character, its
// player and its colour. At stage 2 it tags its node "player" and
// publishes its colour in its slot; the level state puts it on its start
// position (acquireStartPosition). When its node hears "call" it shows a
// short-lived particle indicator on the line between the character and the
// nearest sliver, shard or incal, and keeps the newest indicator on that
// line, scaled by the distance, every frame.
#include "Kestrane/GameTags.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class PlayableCharacter : public TUL::Component {
    TUL_COMPONENT(PlayableCharacter, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 outsideSurvivalTime = 3.0f;
        TUL::color4f color{1.0f, 1.0f, 1.0f, 1.0f};
        // (near distance, far distance, near scale, far scale).
        TUL::V4f sliverIndicatorScale{2.0f, 200.0f, 0.3f, 20.0f};
        TUL::Symbol characterName;
        TUL::Symbol characterRace;
        TUL::u32 characterID = 0;
    };

    // The game's "Tags" bit named "player".
    static constexpr TUL::u64 playerTag = GameTag::player;
    static constexpr const char* indicatorTemplate = "sliverIndicatorParticles";

    PlayableCharacter() : TUL::Component(&s_componentType) {}

    // Stage 2: the tag, the slot colour, no indicator; stage 3: "call".
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Moves the character's body to the start position that the current
    // level state names for it; nothing without a player in its slot.
    void acquireStartPosition();
    // A player uses the character's slot.
    bool hasPlayer() const;
    // The node event "call".
    void showSliverIndicator();
    // Once per frame: the newest indicator follows the line and is scaled.
    void updateSliverIndicator();
    void update(TUL::u32 phase) { (void)phase, updateSliverIndicator(); }

    TUL::f32 outsideSurvivalTime = 3.0f;
    TUL::color4f color{1.0f, 1.0f, 1.0f, 1.0f};
    TUL::V4f sliverIndicatorScale{2.0f, 200.0f, 0.3f, 20.0f};
    TUL::Symbol characterName;
    TUL::Symbol characterRace;
    TUL::u32 characterID = 0;

    // The newest indicator and the node it points from; either may die
    // before the character does.
    TUL::PoolHandle indicator;
    TUL::PoolHandle indicatorTarget;

private:
    void placeIndicator(TUL::Node* node, TUL::V2f from, TUL::V2f to, TUL::f32 distance);
};

} // namespace TulvarGames
