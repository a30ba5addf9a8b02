/*
 * Moves coins between orbs in the level and the shared progress record. Collecting an orb adds its
 * amount, trades a life's worth of coins for a life and tells the listeners. A dispenser goes the
 * other way: it spawns a ring of orbs and, with no life left, empties the count. An orb learns its
 * origin in onSpawned, and the key fixed there later decides in collect whether a user's game has
 * already counted it. The numbers in those keys come from a map shared by all orbs, which has to
 * restart with each load for the keys to match again.
 */
#include "Kestrane/collectibles/CoinOrb.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Kestrane/GameState.h"
#include "Kestrane/GameTags.h"
#include "Kestrane/gameplay/RevivalDirector.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "componentsystem/DataChecks.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(CoinOrb, UpdatePhase::FixedLogic)
TUL_REGISTER_COMPONENT(CoinOrbDispenser, UpdatePhase::None)

// ---- CoinOrb --------------------------------------------------------------------------

void CoinOrb::registerProperties() {
    const PropertyRegistrar<Def> defs{"CoinOrb::Def"};
    defs.field<u32>(ValueType::U32, "amount", "", &Def::amount, 1u);
    defs.field<bool>(ValueType::Bool, "reviving", "", &Def::reviving, false);
    const PropertyRegistrar<CoinOrb> own{"CoinOrb"};
    own.field<u32>(ValueType::U32, "amount", "", &CoinOrb::amount, 1u);
    own.field<bool>(ValueType::Bool, "reviving", "", &CoinOrb::reviving, false);
}

namespace {

// How many coins each spawner of the level has made since the level's load.
std::map<std::string, u32>& coinSpawnNumbers() {
    static std::map<std::string, u32> numbers;
    return numbers;
}

} // namespace

// The same spawner then hands out the same keys in the same order: its third coin ends in "#2"
// after every load, so a coin already taken is recognised.
void CoinOrb::restartSpawnNumbers() { coinSpawnNumbers().clear(); }

// A placed coin's key can be worked out from its node at any time. A spawned coin's key holds a
// running number, so it is fixed at the spawn and only read here.
std::string CoinOrb::takenKey() const { return m_spawned ? m_spawnKey : placeKey(m_node); }

void CoinOrb::onInitStage(const Component::Def* def, u32 stage) {
    if (stage == 0) {
        // Clears the origin left from an earlier use, so that a reused orb is not matched against
        // an old key.
        m_spawned = false;
        m_spawnKey.clear();
    }
    Dispensible::onInitStage(def, stage);
}

void CoinOrb::release() { Dispensible::release(); }

void CoinOrb::update(u32 phase) { Dispensible::update(phase); }

void CoinOrb::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    // Passes false so that the base does not reinitialise before this class has copied its own
    // fields.
    Dispensible::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    // A count above the largest signed one is what a negative count in the
    // level reads as ("-1" is 4294967295): no orb is worth that.
    amount = static_cast<u32>(DataChecks::count(this, "amount", def->amount, 0, 2147483647, Def().amount));
    reviving = def->reviving;
    if (reinit) onInitStage(nullptr, 1);
}

void CoinOrb::writeDef(Component::Def* base) const {
    if (!base) return;
    Dispensible::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->amount = amount;
    def->reviving = reviving;
}

Component::Def* CoinOrb::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CoinOrb::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void CoinOrb::onSpawned(Node* spawner) {
    Node* root = spawner ? spawner->root() : nullptr;
    m_spawned = true;
    m_spawnKey.clear();
    // The tag is looked for on the root, so a spawner anywhere in the player's tree counts as the
    // player's.
    const bool players = root && root->hasAllTags(GameTag::player);
    if (spawner && !players) {
        const std::string place = placeKey(spawner);
        // A place not yet in the map starts at 0, so its first coin ends in "#0" and the next in
        // "#1". If the place has no key, the coin's key stays empty and it counts every time.
        if (!place.empty()) m_spawnKey = place + "#" + std::to_string(coinSpawnNumbers()[place]++);
    }
    if (players) {
        // Replaces the base's onSpawned, which is skipped on this path.
        launch(V2f(0.0f, 0.0f), !hasLivesLeft());
        return;
    }
    Dispensible::onSpawned(spawner);
}

void CoinOrb::collect(Node* by) {
    // A user's game counts a coin of the level once: taken again after a
    // death reloaded the level, it adds nothing.
    if (!SavegameManager::instance().currentUser().empty()) {
        const std::string key = takenKey();
        // The empty test comes first, so a coin without a key is never noted in the list. A coin
        // noted before still sends the global event and is removed, but the collector gets no
        // event.
        if (!key.empty() && !noteOnce(progress.takenCoins, key)) {
            EventManager::instance().send(nullptr, "coinCollected", this);
            Dispensible::collect(by);
            return;
        }
    }
    // In 64 bits: neither the saved count nor a level's amount can wrap it.
    i64 coins = std::max<i64>(progress.coins, 0) + amount;
    EventManager& events = EventManager::instance();
    // With 78 coins, an orb worth 5 makes 83: one life, and 3 coins stay. From 0, an orb worth 200
    // also gives one life and leaves 120, so the next collection gives another.
    const bool lifeUp = coins >= static_cast<i64>(coinsPerLife);
    if (lifeUp) {
        // One life per collection, however large the sum.
        progress.lives += 1;
        coins -= coinsPerLife;
    }
    // Lives and coins are both stored before the first event, so listeners read the final numbers.
    progress.coins = coins;
    if (lifeUp) events.send(nullptr, "oneLifeUp", this);
    events.send(nullptr, "coinCollected", this);
    if (by) events.send(by, "coinCollected", m_node);
    // Comes last because it removes the orb, while the events above still pass this component and
    // its node.
    Dispensible::collect(by);
}

// ---- CoinOrbDispenser -----------------------------------------------------------------

void CoinOrbDispenser::registerProperties() {
    const PropertyRegistrar<Def> defs{"CoinOrbDispenser::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "event", "", &Def::event, Symbol());
    defs.field<f32>(ValueType::F32, "spawnSpeed", "step=5 min=0 max=10000", &Def::spawnSpeed, 10.0f);
    using D = CoinOrbDispenser;
    const PropertyRegistrar<D> own{"CoinOrbDispenser"};
    own.rw<Symbol, &D::event, &D::setEvent>(ValueType::SymbolName, "event", "", Symbol());
    own.field<f32>(ValueType::F32, "spawnSpeed", "step=5 min=0 max=10000", &D::spawnSpeed, 10.0f);
}

void CoinOrbDispenser::onInitStage(const Component::Def* def, u32 stage) {
    SpawnerBase::onInitStage(def, stage);
    if (stage == 0) {
        m_event = Symbol();
        m_reportedNoDirector = false;
    } else if (stage == 3) {
        // Before this stage the name was only stored; passing it in again makes the subscription.
        setEvent(m_event);
    }
}

void CoinOrbDispenser::release() { SpawnerBase::release(); }

void CoinOrbDispenser::setEvent(Symbol name) {
    EventManager& events = EventManager::instance();
    if (!m_event.empty() && m_node) {
        // Undoes both halves of the subscription made below, the connection and the listener
        // entry. It has to run before m_event changes, because the key is built from the old name.
        if (Event* old = events.findEvent(EventManager::eventKey(m_node, m_event.c_str()))) {
            old->disconnect(this);
            events.forgetListener(this, old);
        }
    }
    m_event = name;
    if (m_initStage < 3 || name.empty() || !m_node) return;
    Event* event = events.getNodeEvent(m_node, name.c_str());
    if (!event || event->isConnected(this)) return;
    // The lambda captures nothing; the component reaches it through the first argument. That is
    // the same pointer isConnected tests and disconnect removes.
    event->connect(this, [](void* self, void*) { static_cast<CoinOrbDispenser*>(self)->dispenseCoins(); });
    events.addListener(this, event);
}

void CoinOrbDispenser::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    readBase(*def);
    // On a dispenser already past stage 3 this moves the subscription at once; earlier it only
    // stores the name.
    setEvent(def->event);
    // Each orb flies off at this speed: one that is no number (or below 0)
    // would reach its body as a broken velocity.
    spawnSpeed = DataChecks::atLeast(this, "spawnSpeed", def->spawnSpeed, 0.0f, Def().spawnSpeed);
    if (reinit) onInitStage(nullptr, 1);
}

void CoinOrbDispenser::writeDef(Component::Def* base) const {
    if (!base) return;
    SpawnerBase::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->event = m_event;
    def->spawnSpeed = spawnSpeed;
}

Component::Def* CoinOrbDispenser::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CoinOrbDispenser::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void CoinOrbDispenser::dispenseCoins() {
    if (!m_node) return;
    const bool livesLeft = hasLivesLeft();
    u32 count = CoinOrb::coinsPerLife;
    if (!livesLeft) {
        const i64 coins = std::max<i64>(progress.coins, 0);
        // One orb per coin up to the limit: 12 coins give 12 orbs, 500 give 80 and an error in the
        // log.
        count = static_cast<u32>(std::min<i64>(coins, CoinOrb::maxBurstOrbs));
        if (coins > static_cast<i64>(CoinOrb::maxBurstOrbs))
            TUL_LOG_ERROR("CoinOrbDispenser on node '%s': %" PRId64 " coins burst out as %u orbs, the most a burst makes",
                          m_node->fullName().c_str(), coins, CoinOrb::maxBurstOrbs);
    }
    // Can only happen with no life left. It has to be handled before the division by count below,
    // and the assignment also clears a negative saved count.
    if (count == 0) {
        progress.coins = 0;
        return;
    }
    // Both cases close a full circle: 80 steps of 4.5 degrees, or 30 degrees each for 12 orbs.
    const f32 step = livesLeft ? lifeRingStepDegrees : 360.0f / static_cast<f32>(count);
    const f32 radians = step * 0.017453292f;
    const f32 c = std::cos(radians), s = std::sin(radians);
    // Taken before the first spawn, so that the loop can tell whether this component and its node
    // are still the ones that started the burst.
    const PoolHandle self = m_handle;
    const PoolHandle ownNode = m_node->handle();
    V2f dir(1.0f, 0.0f);
    std::vector<Node*> burst;
    std::vector<PoolHandle> burstHandles;
    for (u32 i = 0; i < count; ++i) {
        std::vector<PoolHandle> spawned;
        // Spawns one orb per round, so the checks below run after each set of listeners and not
        // only after the whole burst.
        spawnAtNode(1, &spawned);
        // A listener of "spawned" may have ended the dispenser.
        if (m_state == 0 || m_handle != self || !Node::get(ownNode)) return;
        // Turned before use, so the first orb flies one step off +x and the last of a full ring
        // flies along +x. With 30 degree steps the first direction is about (0.866, 0.5).
        dir = V2f(dir.x * c - dir.y * s, dir.x * s + dir.y * c);
        Node* orb = spawned.empty() ? nullptr : Node::get(spawned.back());
        // A spawn that failed (its pool is full, its template missing) was
        // reported; the next ones would fail alike.
        if (!orb) break;
        // The orbs of a revival share one speed, so the ring stays even. Otherwise the speed
        // varies from orb to orb: a fraction of 0 gives 0.7 times spawnSpeed, and 0.5 gives
        // exactly spawnSpeed.
        const f32 factor =
            livesLeft ? 1.0f
                      : static_cast<f32>(randomFraction() * 0.6 + 0.7);
        if (Box2dBody* body = orb->getComponent<Box2dBody>()) body->setVelocity(dir * (spawnSpeed * factor));
        // Handles are kept instead of pointers, because a listener of a later spawn may remove an
        // orb made earlier.
        if (livesLeft) burstHandles.push_back(orb->handle());
    }
    // The count goes to 0 even when a failed spawn ended the loop early. With a life left, the
    // count is not touched here.
    if (!livesLeft) {
        progress.coins = 0;
        return;
    }
    RevivalDirector* director = m_node->getComponent<RevivalDirector>();
    if (!director) {
        if (!m_reportedNoDirector) {
            m_reportedNoDirector = true;
            TUL_LOG("CoinOrbDispenser on node '%s': no RevivalDirector on the node, the %u orbs stay plain coins",
                    m_node->fullName().c_str(), static_cast<unsigned>(burstHandles.size()));
        }
        return;
    }
    // Orbs gone since their spawn are left out, so the director may get fewer than 80.
    for (PoolHandle handle : burstHandles)
        if (Node* orb = Node::get(handle)) burst.push_back(orb);
    director->startRecover(burst);
}

} // namespace TulvarGames
