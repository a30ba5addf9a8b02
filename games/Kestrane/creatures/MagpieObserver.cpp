/*
 * Sorts what a magpie perceives and settles which magpie counts as closest to the shard.
 * selectIntruder fills the lists of magpies and shards and the player; update reads them and
 * writes the winner straight into `closest` of the listed observers, so an observer's value can
 * come from another one's update. claimShard stops the observers it reaches from choosing until
 * their unlock task sets recomputeClosest again. The lists hold handles, so a reader has to cope
 * with entries that have gone.
 */
#include "Kestrane/creatures/MagpieObserver.h"

#include <type_traits>
#include "Kestrane/GameTags.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/creatures/MagpieBrain.h"
#include "Kestrane/environment/Grabable.h"
#include "components/ai/LiveComponent.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TulvarGames {

using namespace TUL;

template <class T> T* MagpieHeld<T>::get() const {
    if constexpr (std::is_same_v<T, Node>)
        return Node::get(m_handle);
    else
        return static_cast<T*>(liveComponent(T::s_componentType.id, m_handle));
}

// The header declares these two extern, so their code is made here; another held type needs a line
// in both places.
template class MagpieHeld<Node>;
template class MagpieHeld<MagpieObserver>;

TUL_REGISTER_COMPONENT(MagpieObserver, UpdatePhase::FixedMotion)

namespace {

// The node's MagpieObserver (exactly that type), or null.
MagpieObserver* magpieObserverOf(Node* node) {
    return node ? static_cast<MagpieObserver*>(node->getComponent(static_cast<u16>(MagpieObserver::s_componentType.id)))
                : nullptr;
}

} // namespace

void MagpieObserver::registerProperties() {
    using M = MagpieObserver;
    const PropertyRegistrar<M> own{"MagpieObserver"};
    // MagpieBrain tests these three by name, so a name changed here has to change there too.
    own.ro<bool, &M::isClosestToShard>(ValueType::Bool, "isClosestToShard");
    own.ro<bool, &M::seesShard>(ValueType::Bool, "seesShard");
    own.ro<bool, &M::seesPlayer>(ValueType::Bool, "seesPlayer");
    // The closest magpie is decided about ten times a second, the
    // observers spread over the fixed steps.
    ComponentManager::setUpdatePeriod(s_componentType.id, UpdatePhase::FixedMotion, 0.1f);
}

void MagpieObserver::onInitStage(const Component::Def* def, u32 stage) {
    CreaturesObserver::onInitStage(def, stage);
    if (stage == 0) {
        recomputeClosest = true;
        closest = nullptr;
        magpies.clear();
        player = nullptr;
        m_shards.clear();
        m_grabber = m_brain = m_unlockTask = PoolHandle();
    } else if (stage == 3) {
        player = nullptr;
        selectClosest = false;
        closest = nullptr;
        recomputeClosest = true;
        Component* found = m_node ? m_node->getComponent(static_cast<u16>(Grabber::s_componentType.id)) : nullptr;
        m_grabber = found ? found->handle() : PoolHandle();
        found = m_node ? m_node->getComponent(static_cast<u16>(MagpieBrain::s_componentType.id)) : nullptr;
        m_brain = found ? found->handle() : PoolHandle();
        // A stage run again keeps a task that is still valid instead of making a second one.
        if (!TaskManager::instance().isValid(m_unlockTask))
            m_unlockTask = (new Task0<void, MagpieObserver>(this, &MagpieObserver::unlockClosest))->handle();
    }
}

void MagpieObserver::release() {
    // The task calls back into this observer, so it has to be cancelled before the observer goes.
    TaskManager::instance().cancel(m_unlockTask, true);
    m_unlockTask = PoolHandle();
    magpies.clear();
    m_shards.clear();
    closest = nullptr;
    player = nullptr;
    CreaturesObserver::release();
}

Component::Def* MagpieObserver::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* MagpieObserver::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Grabber* MagpieObserver::grabber() const {
    return static_cast<Grabber*>(liveComponent(Grabber::s_componentType.id, m_grabber));
}

MagpieBrain* MagpieObserver::brain() const {
    return static_cast<MagpieBrain*>(liveComponent(MagpieBrain::s_componentType.id, m_brain));
}

std::vector<Node*> MagpieObserver::shards() const {
    // Gone shards are left out here but keep their place in m_shards until the lists are next
    // rebuilt. If the first of three has been collected, the second becomes front() for
    // selectIntruder and update.
    std::vector<Node*> out;
    for (PoolHandle handle : m_shards)
        if (Node* node = Node::get(handle)) out.push_back(node);
    return out;
}

bool MagpieObserver::isOtherClosestToShard() const {
    const MagpieObserver* other = closest.get();
    return other && other != this;
}

void MagpieObserver::selectIntruder() {
    gatherCandidates();
    const std::vector<Node*> seen = candidates();
    if (seen.empty()) {
        setIntruder(nullptr);
        return;
    }
    player = nullptr;
    magpies.clear();
    m_shards.clear();
    // This observer takes part in its own contest, so a magpie that sees no other can still be the
    // closest.
    magpies.emplace_back(this);
    for (Node* candidate : seen) {
        if (candidate->hasAnyTag(GameTag::buzzard | GameTag::lynx)) continue;
        if (candidate->hasAnyTag(GameTag::magpie)) {
            // A magpie without an observer can't take part in the contest.
            if (MagpieObserver* other = magpieObserverOf(candidate)) magpies.emplace_back(other);
        } else if (candidate->hasAnyTag(GameTag::shard)) {
            m_shards.push_back(candidate->handle());
        } else if (candidate->hasAnyTag(GameTag::player)) {
            player = candidate;
        }
    }
    const Grabber* own = grabber();
    if (own && own->isHoldingShard()) {
        // The return keeps a carrier from taking a shard, its own included, as the intruder.
        setIntruder(player.get());
        return;
    }
    const std::vector<Node*> live = shards();
    if (live.empty()) {
        Observer::selectIntruder();
        return;
    }
    setIntruder(live.front());
}

void MagpieObserver::update(u32 /*phase*/) {
    perceive();
    // During a claim the sight test above still runs; this observer just makes no choice of its
    // own.
    if (!recomputeClosest) return;
    const std::vector<Node*> live = shards();
    if (live.empty()) {
        closest = nullptr;
        return;
    }
    Node* shard = live.front();
    MagpieObserver* winner = nullptr;
    bool held = false;
    // A shard without a Grabable counts as held by nobody.
    auto* grabable = static_cast<Grabable*>(
        shard->findComponent(static_cast<u16>(Grabable::s_componentType.id), true, Symbol(), false, false));
    if (grabable) {
        const std::vector<Node*> holders = grabable->liveGrabbers();
        // The first holder alone is looked at. If it is the player, the contest goes on by
        // distance; if it is a magpie without an observer, winner stays null and nobody is
        // closest.
        if (!holders.empty() && holders.front()->hasAnyTag(GameTag::magpie)) {
            winner = magpieObserverOf(holders.front());
            held = true;
        }
    }
    std::vector<MagpieObserver*> team;
    for (const MagpieHeld<MagpieObserver>& member : magpies)
        if (MagpieObserver* observer = member.get()) team.push_back(observer);
    if (!held) {
        if (team.empty()) return;
        const V2f at = shard->worldPosition();
        f32 best = 3.4028235e38f;
        for (MagpieObserver* observer : team) {
            Node* node = observer->getNode();
            if (!node) continue;
            const V2f d = node->worldPosition() - at;
            // Squares are enough to compare: offsets (3, 4) and (0, 6) give 25 and 36, so the
            // first wins. On a tie the earlier one in the list stays, and this observer is first
            // in its own list.
            const f32 squared = d.x * d.x + d.y * d.y;
            if (squared < best) {
                best = squared;
                winner = observer;
            }
        }
    }
    for (MagpieObserver* observer : team) observer->closest = winner;
}

void MagpieObserver::holdClaim(MagpieObserver* claimant) {
    recomputeClosest = false;
    closest = claimant;
    TaskManager::instance().schedule(m_unlockTask, false, false, 1.0f);
}

void MagpieObserver::claimShard(MagpieObserver* claimant) {
    holdClaim(claimant);
    if (claimant != this) return;
    for (const MagpieHeld<MagpieObserver>& member : magpies) {
        MagpieObserver* other = member.get();
        // The others get holdClaim, which passes nothing on, so the claim reaches the magpies the
        // claimant lists and not those that they see in turn.
        if (other && other != this) other->holdClaim(claimant);
    }
}

} // namespace TulvarGames
