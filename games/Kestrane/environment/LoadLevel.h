#pragma once
// The door between levels. When the player's bird enters the trigger of
// its node ("onEnter"), it makes the bird invincible and locks its grabber
// (so it keeps what it carries), announces "levelEnds", waits for the
// loading screen's fade, saves the progress with the carried object as the
// transcending node, hands the bird's state (arrival node, health, speed,
// facing, carried object) to the next level and switches the game there.
// The callback "loadLevel" does the same without a bird.
//
//   <node name="exit"><Box2dFixture sensor="true" .../><Trigger/>
//     <LoadLevel levelName="forest" targetTriggerName="entryFromMeadow"/></node>
//
// Progress is saved only in "Singleplayer" levels; the save comes 0.5 s
// after the entry (0.1 s plus the fade of a "loadingScreen" FadeTo), the
// change 0.1 s after the save. The tasks keep handles: a loading point or
// a bird destroyed meanwhile makes the save go ahead without them.
//
// Main thread only.
#include "componentsystem/Component.h"
#include "core/Symbol.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class LoadLevel : public TUL::Component {
    TUL_COMPONENT(LoadLevel, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::FixedSymbol levelKind;
        TUL::FixedSymbol levelName;
        TUL::Symbol targetTriggerName;
    };

    LoadLevel() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // The handler of the own node's "onEnter" (payload: the entering node).
    void onEnter(void* payload);
    // The callback: the level change without an intruder.
    void loadLevelCallback() { loadLevel(nullptr); }
    void loadLevel(TUL::Node* intruder);
    // Records the transition data from the intruder (none: the record is
    // kept) and saves with the carried object.
    void saveProgress(TUL::Node* intruder);
    // The save without an intruder: no carried object, the record kept.
    static void saveWithoutIntruder();

    TUL::FixedSymbol levelKind;
    TUL::FixedSymbol levelName;
    TUL::Symbol targetTriggerName;
    bool isLoading = false;
};

} // namespace TulvarGames
