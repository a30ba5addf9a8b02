/*
 * Keeps a creature's hit points and turns changes to them into node events. Damage, heal and
 * revive events reach small handlers that check the payload where there is one and call the public
 * methods, which game code can also call directly. Those methods compare the low and critical
 * states before and after a change and announce only a crossing. Listeners run in the middle of
 * this and may remove the component, so the code checks for that again between sends. A single
 * reusable task ends a timed invincibility.
 */
#include "Kestrane/gameplay/Health.h"

#include <algorithm>
#include "Kestrane/GameState.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Health, UpdatePhase::None)

namespace {

// The order matters: subscribe picks the handler by index, so a change here needs the same change
// there.
const char* const healthEvents[] = {"damage", "heal", "revive"};

} // namespace

void Health::registerProperties() {
    const PropertyRegistrar<Def> defs{"Health::Def"};
    defs.field<f32>(ValueType::F32, "healthMax", "", &Def::healthMax, 3.0f);
    defs.field<f32>(ValueType::F32, "health", "", &Def::health, 1.0f);
    defs.field<f32>(ValueType::F32, "criticalThresholdFactor", "step=0.05 min=0 max=1", &Def::criticalThresholdFactor,
                    0.1f);
    defs.field<f32>(ValueType::F32, "lowThresholdFactor", "step=0.05 min=0 max=1", &Def::lowThresholdFactor, 0.25f);

    PropertyManager& pm = PropertyManager::instance();
    const PropertyRegistrar<Health> own{"Health"};
    own.field<f32>(ValueType::F32, "healthMax", "", &Health::healthMax, 3.0f);
    own.field<f32>(ValueType::F32, "health", "", &Health::health, 1.0f);
    // Write only: assigning to this property calls heal with the value, with the same events and
    // the same limit as a "heal" event.
    pm.registerProperty(new WoProperty<Health, f32, &Health::heal>(ValueType::F32, "Health", "heal", "visible=false",
                                                                   false));
    own.ro<bool, &Health::invincible>(ValueType::Bool, "invincible");
    own.ro<bool, &Health::alive>(ValueType::Bool, "alive");
    own.ro<bool, &Health::low>(ValueType::Bool, "low");
    own.ro<bool, &Health::critical>(ValueType::Bool, "critical");
    own.field<f32>(ValueType::F32, "criticalThresholdFactor", "step=0.05 min=0 max=1",
                   &Health::criticalThresholdFactor, 0.1f);
    own.field<f32>(ValueType::F32, "lowThresholdFactor", "step=0.05 min=0 max=1", &Health::lowThresholdFactor,
                   0.25f);
    own.ro<f32, &Health::coins>(ValueType::F32, "coins");
    // A count: shown as text (on a board, in a label) it is a whole number.
    if (PropertyBase* coins = pm.findProperty("Health", "coins")) coins->format = "%.0f";
    own.ro<f32, &Health::coinsMax>(ValueType::F32, "coinsMax");
    pm.registerProperty(new CallbackProperty<Health, &Health::kill>("Health", "kill", ""));
}

void Health::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_invincible = false;
        m_hasDamageDirector = false;
        m_reportedEmptyPayload = false;
        m_invincibilityTask = PoolHandle();
        return;
    }
    if (!m_node) return;
    if (stage == 3) {
        // A node restored from a save game keeps the health it was saved with.
        if (!m_node->isStoredInSavegame()) health = healthMax;
        m_invincible = false;
        const u32 directorType = ComponentManager::typeIdOrNone(Symbol::find("DamageDirector"));
        // The type id is tested first, so that the "no such type" value is never narrowed to u16
        // and searched for. The answer is kept from here on: a director added later is not noticed
        // until stage 3 runs again.
        m_hasDamageDirector = directorType != ComponentType::noId &&
                              m_node->findComponent(static_cast<u16>(directorType), false, Symbol(), false, false);
        // Stage 3 may come again (a node moved to another tree): one task.
        if (!TaskManager::instance().isValid(m_invincibilityTask))
            m_invincibilityTask = (new Task1<void, Health, bool>(this, &Health::setInvincible, false))->handle();
        if (alive()) m_node->addTags(aliveTag, false);
        // applyActive does not subscribe before stage 3, so a component that is already active has
        // to join its events here.
        if (isActive()) subscribe(true);
    } else if (stage == 4) {
        // damage announces only crossings, so a creature that starts out low, say restored with
        // 0.5 of 3, is announced here. A dead one stays silent.
        if (!alive()) return;
        EventManager& events = EventManager::instance();
        if (low()) events.send(m_node, "healthLow", this);
        if (critical()) events.send(m_node, "healthCritical", this);
    }
}

void Health::release() {
    TaskManager::instance().cancel(m_invincibilityTask, true);
    m_invincibilityTask = PoolHandle();
    Component::release();
}

u32 Health::applyActive(bool active) {
    const u32 state = Component::applyActive(active);
    // Before stage 3 nothing is joined; that stage subscribes by itself if the component is active
    // by then.
    if (m_node && m_initStage >= 3) subscribe(active);
    return state;
}

// Can be called repeatedly with the same value: events already joined, or already left, are
// skipped. Each connect is paired with addListener and each disconnect with forgetListener, so
// both records stay in step.
void Health::subscribe(bool on) {
    EventManager& events = EventManager::instance();
    for (u32 i = 0; i < 3; ++i) {
        if (on) {
            Event* event = events.getNodeEvent(m_node, healthEvents[i]);
            if (!event || event->isConnected(this)) continue;
            if (i == 0)
                event->connect<Health, &Health::onDamageEvent>(this);
            else if (i == 1)
                event->connect<Health, &Health::onHealEvent>(this);
            else
                event->connect<Health, &Health::onReviveEvent>(this);
            events.addListener(this, event);
        } else {
            // Looked up without creating: a record nobody made has no slot.
            Event* event = events.findEvent(EventManager::eventKey(m_node, healthEvents[i]));
            if (!event || !event->isConnected(this)) continue;
            event->disconnect(this);
            events.forgetListener(this, event);
        }
    }
}

// Logs once per component; the flag is cleared again at stage 0.
void Health::reportEmptyPayload(const char* event) {
    if (m_reportedEmptyPayload) return;
    m_reportedEmptyPayload = true;
    TUL_LOG_ERROR("Health on %s: \"%s\" arrived without a value and is ignored", m_node ? m_node->name().c_str() : "?",
                  event);
}

// The payload is cast unchecked, so a sender of "damage" must pass a pointer to a Damage record.
void Health::onDamageEvent(void* payload) {
    if (!payload) return reportEmptyPayload("damage");
    damage(*static_cast<const Damage*>(payload));
}

void Health::onHealEvent(void* payload) {
    if (!payload) return reportEmptyPayload("heal");
    heal(*static_cast<const f32*>(payload));
}

void Health::onReviveEvent(void* /*payload*/) { revive(); }

// A negative count shows as 0.
f32 Health::coins() const { return static_cast<f32>(std::max<i64>(progress.coins, 0)); }

void Health::damage(const Damage& d) {
    // Written as a negation so that a health that is not a number is turned away too.
    if (!(health > 0.0f) || m_invincible || !m_node) return;
    // Taken before the change, to tell a crossing from a state that already held. With a maximum
    // of 3 and the default factors, low begins below 0.75 and critical at 0.3: a hit of 2.5 on
    // full health leaves 0.5 and sends "healthLow" alone.
    const bool wasLow = low();
    const bool wasCritical = critical();
    health -= d.amount;
    if (health < 0.0f) health = 0.0f;
    // The clamp above makes the exact comparison with 0 reliable. The tag goes before "damaged" is
    // sent, so listeners already see a dead node without it.
    if (health == 0.0f) m_node->removeTags(aliveTag, false);

    EventManager& events = EventManager::instance();
    events.send(m_node, "damaged", const_cast<Damage*>(&d));
    // A listener may have removed the component (the editor): nothing more.
    if (gone()) return;
    // Health is read again here because a listener of "damaged" may have healed the creature, in
    // which case no "die" follows.
    if (!m_hasDamageDirector && health <= 0.0f) events.sendNodeEventDelayed(m_node, "die", nullptr, 0.0f);
    if (!wasLow && low() && alive()) events.send(m_node, "healthLow", this);
    if (gone()) return;
    if (!wasCritical && critical() && alive()) {
        events.send(m_node, "healthCritical", this);
        if (!gone()) events.send(m_node, "healthTurnedCritical", this);
    }
}

void Health::heal(f32 amount) {
    if (gone()) return;
    EventManager& events = EventManager::instance();
    // Sent even at full health, where the method then stops without "healed".
    events.send(m_node, "healthReceived", this);
    if (gone() || !(healthMax > health)) return;
    const bool wasLow = low();
    const bool wasCritical = critical();
    const f32 before = health;
    health = std::min(health + amount, healthMax);
    // Old value minus new, so a gain arrives as a negative number: healing 1 at 2.5 of 3 stops at
    // 3 and sends -0.5.
    f32 change = before - health;
    events.send(m_node, "healed", &change);
    if (gone()) return;
    if (health >= healthMax) events.send(m_node, "fullyHealed", this);
    if (gone()) return;
    if (wasLow && !low()) events.send(m_node, "healthNotLow", this);
    if (gone()) return;
    if (wasCritical && !critical()) events.send(m_node, "healthNotCritical", this);
}

// Takes the ordinary damage path, so listeners get the same events as for a hit.
void Health::kill() {
    Damage lethal;
    lethal.amount = 1000.0f;
    lethal.type = Damage::Scratch;
    damage(lethal);
}

void Health::revive() {
    // Runs first, so listeners of "healed" are called while the tag is still missing and the
    // invincibility still set. They may also remove the component, hence the node check below.
    heal(healthMax - health);
    m_invincible = false;
    if (m_node) m_node->addTags(aliveTag, false);
}

void Health::setInvincible(bool on) {
    m_invincible = on;
    if (m_node) EventManager::instance().send(m_node, on ? "invincible" : "vincible", m_node);
}

void Health::setInvincibleFor(f32 seconds) {
    setInvincible(true);
    TaskManager& tasks = TaskManager::instance();
    // Takes the task off the schedule without freeing it, as it is scheduled again below. A later
    // call thus replaces the earlier end: 5 seconds, followed 2 seconds later by a call with 10,
    // ends 12 seconds after the first.
    tasks.cancel(m_invincibilityTask, false);
    if (alive()) tasks.schedule(m_invincibilityTask, false, false, seconds);
}

void Health::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // A value that is not a finite number would compare false with every
    // threshold (or make one so): the creature could neither be hurt nor
    // die. Any other finite value is arithmetic the tests take: a factor
    // above 1 makes a creature that is always low, a health at or below 0
    // one that starts dead; the editor's 0 to 1 is a hint, not a bound.
    // A maximum at or below 0 is refused: the creature would start dead
    // without dying (a hit on it is dropped, so no "die"), and a revive,
    // healing only up to the maximum, would tag it alive while it stays dead.
    const Def defaults;
    healthMax = DataChecks::above(this, "healthMax", own->healthMax, 0.0f, defaults.healthMax);
    // For a node that is not restored from a save game this value lasts only until stage 3, which
    // sets the health to the maximum.
    health = DataChecks::finite(this, "health", own->health, defaults.health);
    criticalThresholdFactor =
        DataChecks::finite(this, "criticalThresholdFactor", own->criticalThresholdFactor, defaults.criticalThresholdFactor);
    lowThresholdFactor = DataChecks::finite(this, "lowThresholdFactor", own->lowThresholdFactor, defaults.lowThresholdFactor);
    // Comes last so that initialisation sees the new values; the base call above was given false
    // for that reason.
    if (reinit) onInitStage(nullptr, 1);
}

void Health::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->healthMax = healthMax;
    own->health = health;
    own->criticalThresholdFactor = criticalThresholdFactor;
    own->lowThresholdFactor = lowThresholdFactor;
}

// Hands out a new definition holding the present values, the current health included, not the
// defaults.
Component::Def* Health::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Health::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
