#pragma once
// A magpie's perception: the creatures' observer that sorts what it sees
// into shards, other magpies and the player, and runs the magpies'
// competition for a shard.
//   - The intruder is the player while the magpie carries a shard (none
//     without a player), else the first shard it sees, else the observer's
//     own choice. Buzzards and lynxes are passed over whatever they carry.
//   - About every 0.1 s it decides which magpie it sees is closest to the
//     first shard (the holder, when a magpie holds it) and tells every
//     magpie it sees, itself included.
//   - A pass makes the receiver closest for 1 s (claimShard), for the
//     receiver and every magpie it sees.
// The brain reads "seesShard", "seesPlayer" and "isClosestToShard"; the
// guard reads `closest`, `player` and `magpies`.
//
//   <Trigger name="observerTrigger"/>
//   <MagpieObserver viewCollisionCategories="player environment"/>
//
// Shards get collected, magpies killed and players leave while the lists
// still name them: every entry is held by pool handle and reads as null
// once its object is gone (lists skip it), so a gone closest magpie is no
// closest magpie.
#include <vector>
#include "Kestrane/creatures/CreaturesObserver.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class Grabber;
class MagpieBrain;

// A node or component held by handle, read as a pointer: null once the
// object is gone. Instantiated for the types the magpies hold.
template <class T> class MagpieHeld {
public:
    MagpieHeld() = default;
    MagpieHeld(T* object) : m_handle(object ? object->handle() : TUL::PoolHandle()) {}

    T* get() const;
    operator T*() const { return get(); }
    T* operator->() const { return get(); }

private:
    TUL::PoolHandle m_handle;
};

class MagpieObserver;
extern template class MagpieHeld<TUL::Node>;
extern template class MagpieHeld<MagpieObserver>;

class MagpieObserver : public CreaturesObserver {
    TUL_COMPONENT(MagpieObserver, CreaturesObserver)
public:
    struct Def : CreaturesObserver::Def {};

    MagpieObserver() : CreaturesObserver(&s_componentType) {}

    // Stage 3 (after the triggers are bound): selectClosest off, closest
    // cleared, Grabber and MagpieBrain bound, the unlock task made.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // The magpie's way of choosing; without candidates only the intruder
    // goes, the lists stay as they were.
    void selectIntruder() override;
    // Phase 4, about every 0.1 s: the sight test, then the closest magpie.
    void update(TUL::u32 phase) override;

    bool isClosestToShard() const { return closest.get() == this; }
    bool seesShard() const { return !shards().empty(); }
    bool seesPlayer() const { return player.get() != nullptr; }
    // Some other magpie counts as closest.
    bool isOtherClosestToShard() const;

    // The claimant counts as closest for 1 s here and, when this is the
    // claimant, for every magpie it sees.
    void claimShard(MagpieObserver* claimant);
    // The unlock task's run: the closest magpie is recomputed again.
    void unlockClosest() { recomputeClosest = true; }

    // The shards seen at the last evaluation that still live, in order.
    std::vector<TUL::Node*> shards() const;
    Grabber* grabber() const;
    MagpieBrain* brain() const;

    bool recomputeClosest = true;
    // The magpie that counts as closest to the shard, or null.
    MagpieHeld<MagpieObserver> closest;
    // This observer first, then the magpies seen, in candidate order.
    std::vector<MagpieHeld<MagpieObserver>> magpies;
    // The player seen at the last evaluation, or null.
    MagpieHeld<TUL::Node> player;

private:
    void holdClaim(MagpieObserver* claimant);

    TUL::PoolHandle m_unlockTask;
    TUL::PoolHandle m_grabber;
    TUL::PoolHandle m_brain;
    std::vector<TUL::PoolHandle> m_shards;
};

} // namespace TulvarGames
