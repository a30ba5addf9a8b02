/*
 * Gives a collectible its emission from a dispenser, its way into an altar and its flight to the
 * player, on top of the flight and collection of Dispensible. onDispensed launches the sliver and
 * schedules the homing task; touching an altar cancels that task, steers to the altar's path node
 * and waits for "consumerFilled", which may schedule the task again. Collecting a sliver, or
 * settling one that was dispensed, consumes the UniqueObject on its node. The homing task is built
 * at stage 4 and reused through its handle, and wasDispensed tells settle which way to go.
 */
#include "Kestrane/collectibles/Sliver.h"

#include <cmath>
#include <cstring>

#include "Kestrane/GameState.h"
#include "Kestrane/collectibles/SliverContainer.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/ContactInfo.h"
#include "components/logic/NodeFilter.h"
#include "components/logic/UniqueObject.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/UniqueObjectManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Sliver, UpdatePhase::FixedLogic)
TUL_REGISTER_COMPONENT(SliverContainer, UpdatePhase::None)
TUL_REGISTER_COMPONENT(SliverDispenser, UpdatePhase::None)

namespace {

constexpr f64 sliverDegreesToRadians = 3.14159265358979323846 / 180.0;

// Positive degrees turn from the x axis toward the y axis: (1, 0) by 90 degrees gives (0, 1).
V2f sliverRotated(V2f v, f32 degrees) {
    const f32 radians = static_cast<f32>(degrees * sliverDegreesToRadians);
    const f32 c = std::cos(radians), s = std::sin(radians);
    return V2f(v.x * c - v.y * s, v.x * s + v.y * c);
}

// The velocity of the playable character in the first slot of its pool.
V2f firstCharacterVelocity() {
    ComponentPool<PlayableCharacter>* characters = PlayableCharacter::pool();
    Component* first = characters ? characters->at(0) : nullptr;
    // State 0 is treated like an empty slot, as in uniqueObject(). A missing pool, node or body
    // also ends in zero, and the launch then has its emission speed alone.
    if (!first || first->state() == 0 || !first->getNode()) return V2f(0.0f, 0.0f);
    const Box2dBody* body = first->getNode()->getComponent<Box2dBody>();
    return body && body->b2body() ? body->velocity() : V2f(0.0f, 0.0f);
}

} // namespace

// ---- Sliver -------------------------------------------------------------------------

void Sliver::registerProperties() {
    const PropertyRegistrar<Def> defs{"Sliver::Def"};
    // The defaults here and below repeat the initialisers of Def and Sliver in the header, so a
    // change has to be made in all of these places.
    defs.field<f32>(ValueType::F32, "dispenseTimeout", "", &Def::dispenseTimeout, 0.8f);
    defs.field<f32>(ValueType::F32, "emissionSpeed", "", &Def::emissionSpeed, 50.0f);
    defs.field<f32>(ValueType::F32, "emissionVariance", "", &Def::emissionVariance, 5.0f);
    const PropertyRegistrar<Sliver> own{"Sliver"};
    own.field<f32>(ValueType::F32, "dispenseTimeout", "", &Sliver::dispenseTimeout, 0.8f);
    own.field<f32>(ValueType::F32, "emissionSpeed", "", &Sliver::emissionSpeed, 50.0f);
    own.field<f32>(ValueType::F32, "emissionVariance", "", &Sliver::emissionVariance, 5.0f);
}

void Sliver::onInitStage(const Component::Def* def, u32 stage) {
    Dispensible::onInitStage(def, stage);
    if (stage == 0) {
        // The handles are cleared without a cancel; ending an earlier task is the work of
        // release().
        m_uniqueObject = m_homingTask = PoolHandle();
        wasDispensed = false;
    } else if (stage == 4) {
        wasDispensed = false;
        // Without the player's Health there is nobody to home to.
        if (m_homingTask.isNull() && playerHealth())
            m_homingTask = (new Task0<void, Sliver>(this, &Sliver::homeToPlayer))->handle();
        // Kept as a handle, so that uniqueObject() can look it up in the pool at each use instead
        // of holding a pointer that may dangle.
        const UniqueObject* unique = m_node ? m_node->getComponent<UniqueObject>() : nullptr;
        m_uniqueObject = unique ? unique->handle() : PoolHandle();
    }
}

void Sliver::release() {
    // The cancel needs the handle, so it comes before the reset. The task is bound to this sliver
    // and must not call homeToPlayer after the release.
    TaskManager::instance().cancel(m_homingTask, true);
    m_homingTask = PoolHandle();
    Dispensible::release();
}

void Sliver::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Dispensible::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    dispenseTimeout = def->dispenseTimeout;
    emissionSpeed = def->emissionSpeed;
    emissionVariance = def->emissionVariance;
    if (reinit) onInitStage(nullptr, 1);
}

void Sliver::writeDef(Component::Def* base) const {
    if (!base) return;
    Dispensible::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->dispenseTimeout = dispenseTimeout;
    def->emissionSpeed = emissionSpeed;
    def->emissionVariance = emissionVariance;
}

Component::Def* Sliver::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Sliver::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

UniqueObject* Sliver::uniqueObject() const {
    if (m_uniqueObject.isNull() || !UniqueObject::pool()) return nullptr;
    UniqueObject* unique = UniqueObject::pool()->get(m_uniqueObject);
    return unique && unique->state() != 0 ? unique : nullptr;
}

void Sliver::homeToPlayer() {
    // Looked up again when the task runs, since the player of stage 4 may be gone by now. Without
    // one the sliver simply flies on.
    Health* health = playerHealth();
    if (Node* player = health ? health->getNode() : nullptr) flyTo(player, true);
}

void Sliver::onDispensed(Node* dispenser) {
    (void)dispenser;
    if (isHealthAlive(playerHealth())) {
        const V2f carried = firstCharacterVelocity();
        // Spreads the angle evenly around the goal direction. With a variance of 5, a fraction of
        // 0 gives -5 degrees, 0.5 gives 0 and 0.75 gives 2.5.
        const f64 angle = -static_cast<f64>(emissionVariance) + randomFraction() * 2.0 * emissionVariance;
        const V2f direction = sliverRotated(sliverDirection(), static_cast<f32>(angle));
        // The character's velocity is added after the scaling, so it is not multiplied by the
        // speed: direction (1, 0) at 50 with (10, 0) carried launches at (60, 0).
        launch(direction * emissionSpeed + carried, true);
        // The emission meets what the definition meets, and altars.
        if (Box2dFixture* own = fixture()) {
            // The reset has to come first, as it would wipe out the altar bit added on the next
            // line.
            own->resetCollisionMask();
            own->modifyCollisionMask(altarCategory, 0);
        }
        // The handle is null when stage 4 found no player Health; such a sliver is launched but
        // does not home.
        if (!m_homingTask.isNull()) TaskManager::instance().schedule(m_homingTask, false, false, dispenseTimeout);
    } else {
        // With no living player there is no goal: the sliver leaves in a random direction of the
        // full circle, with no carried velocity, altar bit or homing. A fraction of 0.25 gives 90
        // degrees, so at speed 50 the launch is (0, 50).
        const f32 angle = static_cast<f32>(randomFraction() * 360.0);
        launch(sliverRotated(V2f(1.0f, 0.0f), angle) * emissionSpeed, true);
    }
    // Set in both cases, so that settle() counts the sliver as collected even when it was emitted
    // without a living player.
    wasDispensed = true;
}

void Sliver::onBeginContact(const ContactInfo& contact) {
    Box2dFixture* other = contact.otherFixture;
    Node* node = other ? other->getNode() : nullptr;
    if (!other || !node || !m_node) return;
    // The filter belongs to the other fixture and judges this sliver's node; a refusal ends the
    // contact before altar or player is considered.
    if (NodeFilter* filter = other->nodeFilter(); filter && !filter->accepts(m_node)) return;
    // Steering into an altar: nothing else may catch it on the way.
    if (hasCollector() && !homing) return;
    if (!isHealthAlive(playerHealth())) return;
    // An altar needs both the category bit and a sensor. Category bits 66 contain 64 and pass the
    // first test, 2 does not; anything that is not an altar is an ordinary contact for the base.
    if ((other->collisionCategoryBits() & altarCategory) == 0 || !other->sensor()) {
        Dispensible::onBeginContact(contact);
        return;
    }
    // The flag is false here but true in release(): the task has to outlive this cancel, because
    // onConsumerFilled schedules the same handle again.
    TaskManager::instance().cancel(m_homingTask, false);
    flyTo(node->findChild(Symbol("sliverCollisionPath"), false), false);
    // Without a path node the sliver keeps drifting, and still out of the
    // player's reach, until the altar fills up or a save settles it.
    if (Box2dFixture* own = fixture()) own->modifyExcludeMask(playerCategory, 0);
    Event* filled = EventManager::instance().getNodeEvent(node, "consumerFilled");
    // Touching the same altar again must not connect twice, or one fill would run onConsumerFilled
    // twice.
    if (filled && !filled->isConnected(this)) {
        filled->connect(this, [](void* self, void* payload) {
            static_cast<Sliver*>(self)->onConsumerFilled(static_cast<UniqueObjectContainer*>(payload));
        });
        EventManager::instance().addListener(this, filled);
    }
}

void Sliver::flyTo(Node* target, bool homingFlight) { Dispensible::flyTo(target, homingFlight); }

void Sliver::update(u32 phase) { Dispensible::update(phase); }

void Sliver::onConsumerFilled(UniqueObjectContainer* container) {
    const UniqueObject* unique = uniqueObject();
    // The sliver stays only when its identity is live, the container takes the same template and
    // the records list it as stored. If one of these fails, the altar filled up without it and it
    // goes to the player.
    if (unique && container &&
        std::strcmp(unique->templateName.c_str(), container->templateName().c_str()) == 0 &&
        UniqueObjectManager::instance().isStored(unique))
        return;
    // A delay of 0 spares the sliver a second wait of dispenseTimeout.
    if (!m_homingTask.isNull()) TaskManager::instance().schedule(m_homingTask, false, false, 0.0f);
}

void Sliver::consumeIdentity() {
    const UniqueObject* unique = m_node ? m_node->getComponent<UniqueObject>() : nullptr;
    if (unique) UniqueObjectManager::instance().consume(unique);
}

void Sliver::collect(Node* by) {
    EventManager& events = EventManager::instance();
    // Both nodes are told before the identity is consumed, so a listener still finds it
    // unconsumed. Without a collector only the sliver's own node hears of it, and the rest goes on
    // as usual.
    if (by) events.send(by, "sliverCollected", this);
    if (m_node) events.send(m_node, "sliverCollected", this);
    consumeIdentity();
    Dispensible::collect(by);
}

void Sliver::settle() {
    if (!wasDispensed) {
        Dispensible::settle();
        return;
    }
    // Still in flight from a dispenser: it counts as collected.
    consumeIdentity();
    // Stays the last step: the node carries this component, so no member should be touched
    // afterwards.
    if (m_node) Node::destroy(m_node, false);
}

// ---- SliverContainer and SliverDispenser -----------------------------------------

void SliverContainer::registerProperties() {}

// Needed although Def adds no fields, so that the definition has this class's own type; the
// inherited writeDef fills it.
Component::Def* SliverContainer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SliverContainer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void SliverDispenser::registerProperties() {}

Component::Def* SliverDispenser::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SliverDispenser::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
