/*
 * Changes and watches the named counters of StatisticsManager. A handler or callback finds the
 * entry, writes currentValue in place and then calls announceChange; AchievementReached hears
 * that, looks the entry up afresh and may send its own event. The value has to be written before
 * the announcement, because listeners get only the name and read the number from the manager.
 * AchievementBits stands apart and writes without announcing. The timer and AchievementReached
 * join their events at stage 3 of onInitStage.
 */
#include "components/logic/AchievementEvent.h"

#include "componentsystem/ComponentManager.h"
#include "components/logic/SaturatingAdd.h"
#include "components/motion/MotionSupport.h"
#include "core/EventManager.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(AchievementEvent, UpdatePhase::None)
TUL_REGISTER_COMPONENT(AchievementTimer, UpdatePhase::None)
TUL_REGISTER_COMPONENT(AchievementInfo, UpdatePhase::None)
TUL_REGISTER_COMPONENT(AchievementReached, UpdatePhase::None)
TUL_REGISTER_COMPONENT(AchievementBits, UpdatePhase::None)

namespace AchievementValues {

// The pointer leads to the manager's own entry, so a caller changes the achievement by writing
// through it. Null has to be handled at each call.
StatisticsManager::AchievementEntry* find(FixedSymbol name) {
    return StatisticsManager::instance().findAchievement(name);
}

void announceChange(FixedSymbol name) {
    // A handler may rename the sender meanwhile: the listeners get a copy
    // that stays as it is for the whole send.
    FixedSymbol changed = name;
    EventManager::instance().send(nullptr, ".achievementChanged", &changed);
}

} // namespace AchievementValues

namespace {

// Built at the first call, so it does not depend on the order in which static objects are
// initialised. The text must match the one in announceChange, or AchievementReached would never
// hear a change.
const FixedSymbol& achievementChangedPath() {
    static const FixedSymbol path(".achievementChanged");
    return path;
}

// The Def's and the component's "achievementName", which every class of
// the file registers first.
template <class C> void registerName(const PropertyRegistrar<typename C::Def>& defs) {
    // The word template is needed because the type of defs depends on C; without it the < would be
    // parsed as a comparison.
    defs.template field<FixedSymbol>(ValueType::FixedSymbolName, "achievementName", "", &C::Def::achievementName,
                                     FixedSymbol());
}
template <class C> void registerLiveName(const PropertyRegistrar<C>& live) {
    live.template field<FixedSymbol>(ValueType::FixedSymbolName, "achievementName", "", &C::achievementName,
                                     FixedSymbol());
}

} // namespace

// ---- AchievementEvent ---------------------------------------------------------

void AchievementEvent::registerProperties() {
    const PropertyRegistrar<Def> defs{"AchievementEvent::Def"};
    registerName<AchievementEvent>(defs);
    // The default 1 is repeated from the initialisers in Def and in the class; change all of them
    // together.
    defs.field<i32>(ValueType::I32, "value", "", &Def::value, 1);
    const PropertyRegistrar<AchievementEvent> live{"AchievementEvent"};
    registerLiveName(live);
    live.field<i32>(ValueType::I32, "value", "", &AchievementEvent::value, 1);
}

void AchievementEvent::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    readEventDef(*own);
    achievementName = own->achievementName;
    value = own->value;
    // The restart comes last, so that the stages it runs see the new values and not a mixture of
    // old and new ones.
    if (reinit)
        onInitStage(nullptr, 1);
}

void AchievementEvent::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    writeEventDef(*own);
    own->achievementName = achievementName;
    own->value = value;
}

Component::Def* AchievementEvent::createDef() const {
    // Allocates exactly this class's Def, which the static_cast in writeDef relies on.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* AchievementEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void AchievementEvent::onEvent(void*) {
    // With 2147483640 stored and a value of 10 the result stops at 2147483647. A negative value
    // lowers the counter. maxValue is not consulted, so the counter may run past it.
    if (StatisticsManager::AchievementEntry* entry = AchievementValues::find(achievementName))
        entry->currentValue = saturatingAdd(entry->currentValue, value);
    AchievementValues::announceChange(achievementName);
}

// ---- AchievementTimer ---------------------------------------------------------

void AchievementTimer::registerProperties() {
    const PropertyRegistrar<Def> defs{"AchievementTimer::Def"};
    registerName<AchievementTimer>(defs);
    defs.field<Symbol>(ValueType::SymbolName, "endEvent", "", &Def::endEvent, Symbol());
    const PropertyRegistrar<AchievementTimer> live{"AchievementTimer"};
    registerLiveName(live);
    // Goes through the setter, not a plain field: a new name assigned at run time must also move
    // the handler from the old event to the new one.
    live.rw<Symbol, &AchievementTimer::endEvent, &AchievementTimer::setEndEvent>(ValueType::SymbolName, "endEvent",
                                                                                 "", Symbol());
}

void AchievementTimer::onInitStage(const Component::Def* def, u32 stage) {
    OnEvent::onInitStage(def, stage);
    // Stage 0 assigns m_endEvent directly, since setEndEvent would first try to disconnect a
    // handler that is already gone.
    if (stage == 0) {
        // The connections of the slot's last use are gone with its release;
        // its end event's name must not come back with a component made
        // without a Def.
        m_endEvent = Symbol();
        startTime = -1.0f;
    } else if (stage == 3) {
        startTime = -1.0f;
        // Passes the stored name back in to join an event that readDef could only store before
        // stage 2. As the setter disconnects first, running stage 3 again does not leave two
        // handlers.
        setEndEvent(m_endEvent);
    }
}

void AchievementTimer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    readEventDef(*own);
    achievementName = own->achievementName;
    // On a component that is already initialised this moves the connection at once; before stage 2
    // it just keeps the name.
    setEndEvent(own->endEvent);
    if (reinit)
        onInitStage(nullptr, 1);
}

void AchievementTimer::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    writeEventDef(*own);
    own->achievementName = achievementName;
    own->endEvent = m_endEvent;
}

Component::Def* AchievementTimer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* AchievementTimer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void AchievementTimer::onEvent(void*) { startTime = MotionClock::engine().currentTime(); }

// The listener arrives as a bare void pointer, so it must be the AchievementTimer that made the
// connection; nothing checks the type.
void AchievementTimer::endThunk(void* listener, void* payload) {
    static_cast<AchievementTimer*>(listener)->onEndEvent(payload);
}

void AchievementTimer::onEndEvent(void*) {
    // Turns away the -1 that stands for no start. Written as a negated comparison, it turns away
    // NaN as well.
    if (!(startTime > 0.0f))
        return;
    const f32 now = MotionClock::engine().currentTime();
    // Started at 10.0 and ended at 17.25, this adds 7. A second end at 20.25 counts from 10.0
    // again and adds 10, making 17 in all.
    if (StatisticsManager::AchievementEntry* entry = AchievementValues::find(achievementName))
        entry->currentValue = saturatingAdd(entry->currentValue, wholeSeconds(now - startTime));
    AchievementValues::announceChange(achievementName);
}

void AchievementTimer::setEndEvent(Symbol name) {
    // Must come before the assignment below: the old handler is found by its old name, which is
    // lost once m_endEvent is overwritten.
    if (!m_endEvent.empty())
        disconnectHandler(m_endEvent);
    m_endEvent = name;
    // An empty name leaves the timer without an end event. Before stage 2 the name is only kept,
    // and without a node there is nothing to resolve the path from.
    if (name.empty() || initStage() < 2 || !m_node)
        return;
    connectHandler(name, &AchievementTimer::endThunk);
}

// ---- AchievementInfo ----------------------------------------------------------

void AchievementInfo::registerProperties() {
    const PropertyRegistrar<Def> defs{"AchievementInfo::Def"};
    registerName<AchievementInfo>(defs);
    const PropertyRegistrar<AchievementInfo> live{"AchievementInfo"};
    registerLiveName(live);
    // These three are computed from the manager's entry at each read and have no counterpart in
    // the Def, so they are not written out with the component.
    live.ro<bool, &AchievementInfo::achievementReached>(ValueType::Bool, "achievementReached");
    live.ro<i32, &AchievementInfo::achievementValue>(ValueType::I32, "achievementValue");
    live.ro<i32, &AchievementInfo::achievementMax>(ValueType::I32, "achievementMax");
    PropertyManager::instance().registerProperty(
        new CallbackProperty<AchievementInfo, &AchievementInfo::clear>("AchievementInfo", "clear", ""));
}

void AchievementInfo::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    achievementName = static_cast<const Def*>(def)->achievementName;
    if (reinit)
        onInitStage(nullptr, 1);
}

void AchievementInfo::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    static_cast<Def*>(def)->achievementName = achievementName;
}

Component::Def* AchievementInfo::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* AchievementInfo::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

bool AchievementInfo::achievementReached() const {
    // Every entry the manager holds has been defined (by the definitions
    // file or by a statistic that made it).
    const StatisticsManager::AchievementEntry* entry = AchievementValues::find(achievementName);
    // Without the test for a maximum above 0, an entry with maximum 0 and value 0 would count as
    // reached. With a maximum of 10, 9 is not reached, while 10 and 12 are.
    return entry && entry->maxValue > 0 && entry->currentValue >= entry->maxValue;
}

i32 AchievementInfo::achievementValue() const {
    const StatisticsManager::AchievementEntry* entry = AchievementValues::find(achievementName);
    return entry ? entry->currentValue : -1;
}

i32 AchievementInfo::achievementMax() const {
    const StatisticsManager::AchievementEntry* entry = AchievementValues::find(achievementName);
    return entry ? entry->maxValue : -1;
}

void AchievementInfo::clear() {
    // Only the value is reset; the maximum stays. The announcement that follows can itself trigger
    // an AchievementReached whose value is 0 and whose condition is Equal, which are its defaults.
    if (StatisticsManager::AchievementEntry* entry = AchievementValues::find(achievementName))
        entry->currentValue = 0;
    AchievementValues::announceChange(achievementName);
}

// ---- AchievementReached -------------------------------------------------------

void AchievementReached::registerProperties() {
    const PropertyRegistrar<Def> defs{"AchievementReached::Def"};
    registerName<AchievementReached>(defs);
    defs.field<i32>(ValueType::I32, "value", "", &Def::value, 0);
    defs.field<Symbol>(ValueType::SymbolName, "event", "", &Def::event, FixedSymbol("reached"));
    defs.field<Conditionals::Enum>(ValueType::Conditional, "condition", "", &Def::condition, Conditionals::Equal);
    using Self = AchievementReached;
    const PropertyRegistrar<Self> live{"AchievementReached"};
    registerLiveName(live);
    live.field<i32>(ValueType::I32, "value", "", &Self::value, 0);
    live.field<Symbol>(ValueType::SymbolName, "event", "", &Self::event, FixedSymbol("reached"));
    live.field<Conditionals::Enum>(ValueType::Conditional, "condition", "", &Self::condition, Conditionals::Equal);
}

void AchievementReached::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // Only drops the record of an earlier use, so that isListening does not mistake it for a
        // live connection at stage 3.
        m_connections.forget();
    } else if (stage == 3 && m_node && !isListening()) {
        // The isListening test keeps a repeated stage 3 from connecting twice, which would send
        // the event twice for one change. The payload is cast unchecked, so whoever sends
        // ".achievementChanged" must pass a pointer to a FixedSymbol.
        m_connections.connect(0, m_node, achievementChangedPath(), this, [](void* listener, void* payload) {
            static_cast<AchievementReached*>(listener)->onAchievementChanged(static_cast<const FixedSymbol*>(payload));
        });
    }
}

void AchievementReached::release() {
    Component::release();
    // The base has disconnected every slot of the component.
    m_connections.forget();
}

bool AchievementReached::isListening() const { return m_connections.isConnected(0, this); }

void AchievementReached::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // A new name needs no reconnecting: the same event announces all achievements, and the handler
    // compares names at each change.
    achievementName = own->achievementName;
    value = own->value;
    event = own->event;
    condition = own->condition;
    if (reinit)
        onInitStage(nullptr, 1);
}

void AchievementReached::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->achievementName = achievementName;
    own->value = value;
    own->event = event;
    own->condition = condition;
}

Component::Def* AchievementReached::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* AchievementReached::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void AchievementReached::onAchievementChanged(const FixedSymbol* name) {
    if (event.empty() || !name || *name != achievementName)
        return;
    const StatisticsManager::AchievementEntry* entry = AchievementValues::find(achievementName);
    // Reads the value as it is now, not a difference. With Equal and a value of 10, an addition of
    // 5 to 8 gives 13 and passes 10 without an event.
    const i32 current = entry ? entry->currentValue : -1;
    // Sent while ".achievementChanged" is still being delivered. A handler that changes and
    // announces the same achievement comes back into onAchievementChanged before this send
    // returns, so it needs a condition that stops holding.
    if (ConditionalDetail::holds(current, value, static_cast<u32>(condition)))
        EventManager::instance().send(m_node, event.c_str(), this);
}

// ---- AchievementBits ----------------------------------------------------------

void AchievementBits::registerProperties() {
    const PropertyRegistrar<Def> defs{"AchievementBits::Def"};
    registerName<AchievementBits>(defs);
    const PropertyRegistrar<AchievementBits> live{"AchievementBits"};
    registerLiveName(live);
}

void AchievementBits::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    achievementName = static_cast<const Def*>(def)->achievementName;
    if (reinit)
        onInitStage(nullptr, 1);
}

void AchievementBits::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    static_cast<Def*>(def)->achievementName = achievementName;
}

Component::Def* AchievementBits::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* AchievementBits::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

bool AchievementBits::isBitSet(u32 bit) const {
    const StatisticsManager::AchievementEntry* entry = AchievementValues::find(achievementName);
    // The range test has to precede the shift, as shifting a 32-bit value by 32 or more is
    // undefined. With a value of 5, bits 0 and 2 are set and bit 1 is not.
    return entry && bit < 32 && (static_cast<u32>(entry->currentValue) & (1u << bit)) != 0;
}

void AchievementBits::setBit(u32 bit) {
    StatisticsManager::AchievementEntry* entry = AchievementValues::find(achievementName);
    if (!entry || bit >= 32)
        return;
    // Setting bit 1 in 5 gives 7; setting it again changes nothing. The work is done unsigned so
    // that bit 31 can be used, but that bit makes the stored value negative, and
    // achievementReached is then false. An AchievementReached of the same name compares the new
    // value only at the next announcement from elsewhere.
    entry->currentValue = static_cast<i32>(static_cast<u32>(entry->currentValue) | (1u << bit));
}

} // namespace TUL
