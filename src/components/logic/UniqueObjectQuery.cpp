/*
 * Exposes a lookup in UniqueObjectManager as the read-only property "isStored", and copies the
 * identity fields between the component and its Def. The four fields are plain data with no
 * setters, and the result is not cached, so a changed field counts from the next read on. The
 * component registers for no update phase and does its work only when a property is read.
 */
#include "components/logic/UniqueObjectQuery.h"

#include "componentsystem/ComponentManager.h"
#include "core/UniqueObjectManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(UniqueObjectQuery, UpdatePhase::None)

void UniqueObjectQuery::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    // The four fields are registered twice, for the Def and for the live component, with the same
    // names and defaults. A new field needs both entries and a line each in readDef and writeDef.
    const char* def = "UniqueObjectQuery::Def";
    pm.registerProperty(
        new Property<Def, FixedSymbol>(ValueType::FixedSymbolName, def, "path", "", true, &Def::path, FixedSymbol()));
    pm.registerProperty(
        new Property<Def, FixedSymbol>(ValueType::FixedSymbolName, def, "level", "", true, &Def::level, FixedSymbol()));
    pm.registerProperty(new Property<Def, FixedSymbol>(ValueType::FixedSymbolName, def, "templateName", "", true,
                                                       &Def::templateName, FixedSymbol()));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, def, "ignoreLevel", "", true, &Def::ignoreLevel, false));
    const char* own = "UniqueObjectQuery";
    using Q = UniqueObjectQuery;
    pm.registerProperty(
        new Property<Q, FixedSymbol>(ValueType::FixedSymbolName, own, "path", "", true, &Q::path, FixedSymbol()));
    pm.registerProperty(
        new Property<Q, FixedSymbol>(ValueType::FixedSymbolName, own, "level", "", true, &Q::level, FixedSymbol()));
    pm.registerProperty(new Property<Q, FixedSymbol>(ValueType::FixedSymbolName, own, "templateName", "", true,
                                                     &Q::templateName, FixedSymbol()));
    pm.registerProperty(new Property<Q, bool>(ValueType::Bool, own, "ignoreLevel", "", true, &Q::ignoreLevel, false));
    pm.registerProperty(
        new RoProperty<Q, bool, &Q::isStored>(ValueType::Bool, own, "isStored", " readonly=true ", false));
}

bool UniqueObjectQuery::isStored() const {
    const UniqueObjectManager& records = UniqueObjectManager::instance();
    // The level is not passed on here, so its value has no effect. An object consumed in level A
    // but not in B gives true for a query that names B with ignoreLevel, and false without it.
    if (ignoreLevel)
        return records.isPathConsumed(path, templateName);
    UniqueObjectIdentity identity;
    identity.levelName = level;
    identity.path = path;
    identity.templateName = templateName;
    return records.isConsumed(identity);
}

void UniqueObjectQuery::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    path = own->path;
    level = own->level;
    templateName = own->templateName;
    ignoreLevel = own->ignoreLevel;
    // Runs after the fields are copied, so stage 1 sees the new values.
    if (reinit)
        onInitStage(nullptr, 1);
}

void UniqueObjectQuery::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->path = path;
    own->level = level;
    own->templateName = templateName;
    own->ignoreLevel = ignoreLevel;
}

// The new Def holds the current values, not the defaults; no pointer to it is kept here.
Component::Def* UniqueObjectQuery::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* UniqueObjectQuery::defaultDef() const {
    // Built on the first call, then shared by all instances and never freed, so callers must not
    // delete it.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
