/*
 * Turns events and property writes into numbers for SteamClient::setStat. In both classes a change
 * goes through setValue, which stores the number first and reports it only once the component has
 * reached stage 3 and has an id. AchievementStat moves its number in steps and can mirror the peak
 * in StatisticsManager, while AchievementUniqueStat takes its number from UniqueObjectManager in
 * refresh. Stage 3 picks the starting value, so what was loaded before it decides what is sent
 * first.
 */
#include "components/logic/AchievementStat.h"

#include <algorithm>
#include "componentsystem/ComponentManager.h"
#include "components/logic/AchievementEvent.h"
#include "components/logic/SaturatingAdd.h"
#include "core/UniqueObjectManager.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "networking/SteamClient.h"
#include "stats/StatisticsManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(AchievementStat, UpdatePhase::None)
TUL_REGISTER_COMPONENT(AchievementUniqueStat, UpdatePhase::None)

// ---- AchievementStat ----------------------------------------------------------

void AchievementStat::registerProperties() {
    const PropertyRegistrar<Def> defs{"AchievementStat::Def"};
    defs.field<i32>(ValueType::I32, "value", "", &Def::value, 0);
    defs.field<i32>(ValueType::I32, "increment", "", &Def::increment, 1);
    defs.field<bool>(ValueType::Bool, "persistent", "", &Def::persistent, false);
    using Self = AchievementStat;
    const PropertyRegistrar<Self> live{"AchievementStat"};
    // A write to the live value runs setValue, so from stage 3 on it reports just as an event
    // does. The increment and persistent fields are plain data and take effect at the next change.
    live.rw<i32, &Self::value, &Self::setValue>(ValueType::I32, "value", "", 0);
    live.field<i32>(ValueType::I32, "increment", "", &Self::increment, 1);
    live.field<bool>(ValueType::Bool, "persistent", "", &Self::persistent, false);
}

void AchievementStat::onInitStage(const Component::Def* def, u32 stage) {
    Achievement::onInitStage(def, stage);
    if (stage != 3)
        return;
    if (persistent && !id.empty()) {
        StatisticsManager& stats = StatisticsManager::instance();
        // A missing record is made with zeros and then looked up again; if there still is none,
        // the value becomes -1. With a record at 12, setValue(12) leaves the record as it is,
        // announces it and sends 12.
        if (!stats.findAchievement(id))
            stats.addAchievement(id, FixedSymbol(), 0, 0);
        const StatisticsManager::AchievementEntry* record = stats.findAchievement(id);
        setValue(record ? record->currentValue : -1);
        return;
    }
    // A statistic of its own reaches the store when the level starts.
    setValue(m_value);
}

void AchievementStat::release() { Achievement::release(); }

void AchievementStat::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The base gets false, so the re-initialising call is made here, after the fields of this
    // class are in place.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    readAchievementDef(*own);
    // Before persistent is taken from the Def: only stored while loading.
    setValue(own->value);
    increment = own->increment;
    persistent = own->persistent;
    // Stage 1 goes to the base alone; the stage 3 code that picks the starting value does not run
    // again.
    if (reinit)
        onInitStage(nullptr, 1);
}

void AchievementStat::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    // The cast is not checked at run time, so the caller must pass a Def of this class.
    auto* own = static_cast<Def*>(def);
    writeAchievementDef(*own);
    own->value = m_value;
    own->increment = increment;
    own->persistent = persistent;
}

Component::Def* AchievementStat::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* AchievementStat::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// The sum is clamped: at 2147483646 with an increment of 5 the value becomes 2147483647. A
// negative increment counts down.
void AchievementStat::onEvent(void*) { setValue(saturatingAdd(m_value, increment)); }

void AchievementStat::setValue(i32 value) {
    m_value = value;
    if (initStage() <= 2 || id.empty())
        return;
    // The record holds the peak, the store gets the present value: with a record of 7, setValue(5)
    // leaves 7 in the record and sends 5. The record is raised before the announcement, so a
    // listener that reads it finds the new peak.
    if (persistent) {
        if (StatisticsManager::AchievementEntry* record = StatisticsManager::instance().findAchievement(id))
            record->currentValue = std::max(record->currentValue, value);
        AchievementValues::announceChange(id);
    }
    SteamClient::setStat(id, value);
}

// ---- AchievementUniqueStat ----------------------------------------------------

namespace {

// The listener arrives as a void pointer, so only an AchievementUniqueStat may be connected with
// this function.
void consumedThunk(void* listener, void* payload) { static_cast<AchievementUniqueStat*>(listener)->onConsumed(payload); }

const FixedSymbol& consumedPath() {
    static const FixedSymbol path(".consumedUniqueObject");
    return path;
}

} // namespace

void AchievementUniqueStat::registerProperties() {
    const PropertyRegistrar<Def> defs{"AchievementUniqueStat::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "templateName", "", &Def::templateName, Symbol());
    defs.field<i32>(ValueType::I32, "value", "", &Def::value, 0, false);
    using Self = AchievementUniqueStat;
    const PropertyRegistrar<Self> live{"AchievementUniqueStat"};
    live.field<Symbol>(ValueType::ObjectName, "templateName", "", &Self::templateName, Symbol());
    live.rw<i32, &Self::value, &Self::setValue>(ValueType::I32, "value", "", 0, false);
}

void AchievementUniqueStat::onInitStage(const Component::Def* def, u32 stage) {
    Achievement::onInitStage(def, stage);
    if (stage != 3)
        return;
    // The count at the level's start is sent first, and the handler keeps it current from then on.
    // With a template name this count replaces the value read from the Def.
    refresh();
    connectHandler(consumedPath(), &consumedThunk);
}

void AchievementUniqueStat::release() { Achievement::release(); }

void AchievementUniqueStat::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    readAchievementDef(*own);
    templateName = own->templateName;
    setValue(own->value);
    if (reinit)
        onInitStage(nullptr, 1);
}

void AchievementUniqueStat::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    writeAchievementDef(*own);
    own->templateName = templateName;
    own->value = m_value;
}

Component::Def* AchievementUniqueStat::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* AchievementUniqueStat::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void AchievementUniqueStat::onEvent(void*) { refresh(); }

void AchievementUniqueStat::setValue(i32 value) {
    // No record is raised here as in AchievementStat: UniqueObjectManager knows the consumed
    // objects, so the number can be fetched again at any start.
    m_value = value;
    if (initStage() >= 3 && !id.empty())
        SteamClient::setStat(id, value);
}

void AchievementUniqueStat::refresh() {
    if (templateName.empty())
        return;
    const u32 count = UniqueObjectManager::instance().getConsumedCount(templateName.c_str());
    // The u32 count is widened to i64 and clamped, so 3000000000 becomes 2147483647; a plain cast
    // to i32 would make it negative.
    setValue(saturatingAdd(0, static_cast<i64>(count)));
}

void AchievementUniqueStat::onConsumed(void* identity) {
    // The event is global, so objects of other templates arrive here too and are skipped, as is a
    // null payload. The count is fetched again instead of raised by one, so a repeated event adds
    // nothing by itself.
    const auto* consumed = static_cast<const UniqueObjectIdentity*>(identity);
    if (consumed && !templateName.empty() && consumed->templateName == templateName)
        refresh();
}

} // namespace TUL
