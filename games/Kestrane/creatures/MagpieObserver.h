#pragma once
// stand-in: the magpie's observer until the magpie species lands (type
// name kept). Only the three readings that a guarding magpie takes from
// it, which the holder (a test) writes here; the real observer sorts its
// candidates into magpies, shards and the player and decides which team
// member is closest to the shard. No update phase of its own.
#include <vector>
#include "Kestrane/creatures/CreaturesObserver.h"

namespace TulvarGames {

class MagpieObserver : public CreaturesObserver {
    TUL_COMPONENT(MagpieObserver, CreaturesObserver)
public:
    struct Def : CreaturesObserver::Def {};

    MagpieObserver() : CreaturesObserver(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // The team member its team protects, or null when it sees no shard.
    MagpieObserver* closest = nullptr;
    // The team it sees, its own entry first.
    std::vector<MagpieObserver*> magpies;
    // The player node it sees, or null.
    TUL::Node* player = nullptr;
};

} // namespace TulvarGames
