/*
 * Carries a component through its stages and states, ties it to a node, and moves its settings
 * between XML, Def and live object. loadDef obtains a Def holding defaults, fills it from
 * attributes through the registered properties, applies it with the virtual readDef and keeps it
 * as m_ownDef. saveXml writes that kept Def, not the live fields. Pooled objects are reused
 * without being destroyed, so stage 0 and release both drop m_ownDef, and the template manager is
 * told when a Def or component goes.
 */
#include "componentsystem/Component.h"

#include <string>
#include <tinyxml.h>
#include <vector>

#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "componentsystem/StartupCallbacks.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/Logger.h"
#include "utils/CompactXml.h"

namespace TUL {

// Constant-initialised, so the record is ready before any start-up code of other files runs and
// can refer to it. The null parent ends every type's chain.
constinit ComponentType Component::s_componentType("Component", nullptr);

namespace {

// The variable exists only so that its initialiser runs at start-up and queues the base's own
// properties, as Component is never registered as a type. The static flag is there to keep them
// from being queued twice.
[[maybe_unused]] const bool s_baseQueued = [] {
    static bool queued = false;
    return ComponentRegistration::queueOnce(queued, &Component::registerProperties);
}();

} // namespace

// ---- Def -------------------------------------------------------------------

Component::Def::~Def() { TemplateManager::instance().removeInstance(this); }

bool Component::Def::writeXml(TiXmlNode* parent, const TemplateInstanceRecord* record, bool syncForm) const {
    if (!parent)
        return false;
    // The type name becomes the element's tag, so nothing can be written without it. saveXml fills
    // it in just before calling here.
    if (typeName.empty()) {
        TUL_LOG_ERROR("component definition without a type name can't be written");
        return false;
    }

    std::vector<PropertyBase*> properties;
    ComponentManager::getDefProperties(properties, typeName);

    // The template's own definition, which the sync form of an instance
    // compares against; without one, against the defaults.
    const Def* templateDef = nullptr;
    // The cast below relies on kind being 0. With any other kind templateDef stays null and the
    // sync form compares against the defaults.
    if (record && record->templ && record->templ->kind == 0)
        templateDef = static_cast<const ComponentTemplate*>(record->templ)->def;

    auto* element = new TiXmlElement(typeName.c_str());
    bool anyWritten = false;
    std::string text;
    for (const PropertyBase* property : properties) {
        if (!property->serialisable || property->typeCode == 0)
            continue;
        // Take a sync property with default 1 that is 2 in both template and instance. Without a
        // record it is written, as 2 differs from 1; in the sync form with a record it is skipped,
        // as it equals the template's. The override form looks only at the recorded overrides, so
        // an override equal to the template's value is still written.
        bool write;
        if (!record)
            write = (!syncForm || property->sync) && !property->isDefault(this);
        else if (!syncForm)
            write = record->overrides.count(property) != 0;
        else
            write = property->sync &&
                    (templateDef ? !property->equals(this, templateDef) : !property->isDefault(this));
        if (!write)
            continue;
        property->toText(this, text);
        element->SetAttribute(property->name.c_str(), text.c_str());
        anyWritten = true;
    }

    // An unchanged template instance leaves no element.
    if (record && !anyWritten) {
        // The element isn't linked to the parent yet, so it has to be freed here. Without a record
        // an element with no attributes is still written, because it alone says that the component
        // exists.
        delete element;
        return false;
    }
    // Set in place when the loop wrote it, else appended last.
    if (!name.empty())
        element->SetAttribute("name", name.c_str());
    // LinkEndChild takes over the element itself, not a copy, so it must not be deleted
    // afterwards.
    parent->LinkEndChild(element);
    return true;
}

// ---- Component ---------------------------------------------------------------

Component::Component(const ComponentType* type) : m_type(type) {}

Component::~Component() {
    // A pool destroyed with live components (project change, shutdown)
    // still owns their definitions.
    if (m_state != 0)
        TemplateManager::instance().removeInstance(this);
    // After a release this is already null and the delete does nothing.
    delete m_ownDef;
    m_ownDef = nullptr;
}

void Component::onInitStage(const Def* /*def*/, u32 stage) {
    m_initStage = stage;
    if (stage == 0) {
        // The pool reuses objects: a Def kept from the previous use belongs
        // to nobody now.
        delete m_ownDef;
        m_ownDef = nullptr;
        m_noSave = false;
    } else if (stage == 3) {
        // This step only switches off: a component that its Def made inactive stays inactive on an
        // active node.
        if (m_node && !m_node->isActive())
            applyActive(false);
    }
}

void Component::release() {
    TemplateManager::instance().removeInstance(this);
    EventManager::instance().disconnectAll(this);
    delete m_ownDef;
    m_ownDef = nullptr;
    // The destructor reads state 0 as already released and then skips the template manager.
    m_state = 0;
}

u32 Component::applyActive(bool active) {
    // Neither value is 0, so this can't free a component; calling it on a freed one would make it
    // count as live again.
    m_state = active ? 1u : 2u;
    return m_state;
}

bool Component::isActive() const { return m_state == 1; }

void Component::readDefXml(const TiXmlElement* element, Def* def) const {
    if (m_type)
        readDefXmlOfType(*m_type, element, def);
}

void Component::writeDefXml(const Def* def, TiXmlElement* element) const {
    if (m_type)
        writeDefXmlOfType(*m_type, def, element);
}

// The reinit flag is unused here: stage 1 is left to the derived class, which runs it once its own
// fields are copied.
void Component::readDef(const Def* def, bool /*reinit*/) {
    if (!def)
        return;
    m_name = def->name;
    applyActive(def->active);
}

void Component::writeDef(Def* def) const {
    if (!def)
        return;
    def->name = m_name;
    // A component switched off at stage 3 because of its inactive node is written as inactive too.
    def->active = isActive();
}

Component::Def* Component::createDef() const { return nullptr; }

const Component::Def* Component::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

bool Component::saveXml(TiXmlNode* parent, bool ignoreTemplate) {
    if (m_noSave || !m_ownDef || !m_type)
        return false;
    m_ownDef->typeName = m_type->name;
    const TemplateInstanceRecord* record =
        ignoreTemplate ? nullptr : TemplateManager::instance().getInstanceInfo(this);
    // Values that differ from their defaults are written when there is no record; with one, only
    // its overrides are, and the result is false for an instance that has none.
    return m_ownDef->writeXml(parent, record, false);
}

void Component::setInitStage(u32 stage) {
    // Stored before the call as well as in the base onInitStage, so an override sees the new stage
    // even ahead of its base call.
    m_initStage = stage;
    onInitStage(nullptr, stage);
}

void Component::setNode(Node* node) {
    if (node) {
        if (m_node == node)
            return;
        // A component belongs to one node: leave the old one first.
        if (m_node)
            m_node->removeComponent(this);
        // Set before addComponent, so the node receives a component that already points to it, and
        // a nested setNode with the same node returns at once.
        m_node = node;
        node->addComponent(this);
        return;
    }
    if (!m_node)
        return;
    m_node->removeComponent(this);
    m_node = nullptr;
}

void Component::loadDef(const TiXmlElement* element) {
    if (!m_type)
        return;
    Def* def = ComponentManager::createDef(m_type->name, nullptr);
    if (!def) {
        TUL_LOG_ERROR("no definition for component type %s", m_type->name.c_str());
        return;
    }
    ComponentManager::readDefXml(m_type->name, element, def);
    readDef(def, true);
    // Kept last: while readDef and its stage 1 run, ownDef() still returns the previous Def, which
    // is deleted only here.
    setOwnDef(def);
}

void Component::loadDef(const CompactXmlAttribute* attributes, u32 count) {
    if (!m_type)
        return;
    // The type's own pool, as the by-name path above finds it.
    ComponentPoolBase* pool = ComponentManager::getPool(m_type->id);
    // A type without a pool ends in the same error as a pool that returns no Def.
    Def* def = pool ? pool->createDef(nullptr) : nullptr;
    if (!def) {
        TUL_LOG_ERROR("no definition for component type %s", m_type->name.c_str());
        return;
    }
    readDefAttributesOfType(pool->type(), attributes, count, def);
    readDef(def, true);
    setOwnDef(def);
}

void Component::setOwnDef(Def* def) {
    // Without this test, passing the Def already held would delete it and then keep the dangling
    // pointer. Null is allowed and just drops the current one.
    if (def == m_ownDef)
        return;
    delete m_ownDef;
    m_ownDef = def;
}

PropertyBase* Component::findProperty(const char* name) const {
    return m_type ? ComponentManager::findProperty(m_type->name, name) : nullptr;
}

namespace {

void readDefAttribute(const ComponentType& type, const char* name, const char* value, Component::Def* def) {
    // This searches the Def's properties, not the live ones that Component::findProperty returns,
    // because fromText writes through an untyped pointer and needs the matching kind of object.
    const PropertyBase* property = ComponentManager::findDefProperty(type.name, name);
    // "ref", misspelt and obsolete attributes are skipped silently.
    if (!property || property->typeCode == 0)
        return;
    property->fromText(def, value);
}

} // namespace

void Component::readDefXmlOfType(const ComponentType& type, const TiXmlElement* element, Def* def) {
    if (!element || !def)
        return;
    // Fields without an attribute are left alone, so the Def must already hold its defaults.
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
        readDefAttribute(type, attribute->Name(), attribute->Value(), def);
}

void Component::readDefAttributesOfType(const ComponentType& type, const CompactXmlAttribute* attributes, u32 count,
                                        Def* def) {
    if (!def)
        return;
    for (u32 i = 0; i < count; ++i)
        readDefAttribute(type, attributes[i].name, attributes[i].value, def);
}

void Component::writeDefXmlOfType(const ComponentType& type, const Def* def, TiXmlElement* element) {
    if (!def || !element)
        return;
    std::vector<PropertyBase*> properties;
    ComponentManager::getDefProperties(properties, type.name);
    std::string text;
    for (const PropertyBase* property : properties) {
        // The only filter here; unlike in writeXml, values equal to their defaults are written
        // too.
        if (property->typeCode == 0)
            continue;
        property->toText(def, text);
        element->SetAttribute(property->name.c_str(), text.c_str());
    }
}

void Component::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    // A fixed symbol: level symbols are freed at every scene unload.
    const Symbol unnamed = FixedSymbol("unnamed");
    // Live properties go through the accessors, so setting "active" runs the virtual applyActive,
    // while the Def properties below write their fields directly.
    pm.registerProperty(new RwProperty<Component, Symbol, &Component::name, &Component::setName>(
        ValueType::ObjectName, "Component", "name", "", true, unnamed));
    pm.registerProperty(new RwProperty<Component, bool, &Component::active, &Component::setActive>(
        ValueType::Bool, "Component", "active", "", true, true));
    pm.registerProperty(new Property<Def, Symbol>(ValueType::ObjectName, "Component::Def", "name", "", true,
                                                  &Def::name, Symbol()));
    // writeXml omits a value equal to the default given here, and a reader then gets the one from
    // Def's initialiser. The two must match, as true does for active.
    pm.registerProperty(
        new Property<Def, bool>(ValueType::Bool, "Component::Def", "active", "", true, &Def::active, true));
}

} // namespace TUL
