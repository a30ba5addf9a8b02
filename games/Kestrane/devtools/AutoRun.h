#pragma once
// Plays through the game without a player, for soak runs: each global
// "roundStarts" schedules a level change `duration` seconds of engine time
// later. The change restarts the level (repeatLevel, the default), goes on
// to the next level of the list, wrapping at its end (everything), or picks
// a random single-player level, possibly the current one.
//
// The pending changes are tasks bound to this component; they are
// cancelled when it is released, so none of them reads a component slot
// that the pool may have handed to someone else.
#include <vector>
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class AutoRun : public TUL::Component {
    TUL_COMPONENT(AutoRun, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        bool printMemStats = false;
        bool repeatLevel = true;
        TUL::f32 duration = 5.0f;
        bool everything = false;
    };

    AutoRun() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // "roundStarts": schedules one more level change.
    void onRoundStarts();
    // Runs from the task.
    void changeLevel();

    // Scheduled changes not yet run.
    TUL::u32 pendingCount() const;

    // Stored and saved only.
    bool printMemStats = false;
    bool repeatLevel = true;
    bool everything = false;
    TUL::f32 duration = 5.0f;
    std::vector<TUL::Symbol> levelKinds;

private:
    std::vector<TUL::PoolHandle> m_pending;
};

} // namespace TulvarGames
