/*
 * Keeps a path to a reflected property as a checked, reusable reference and gives event-driven
 * components a base that stores, resolves, loads and saves that path. The path arrives through
 * setPath, from a definition or the live property, and is only stored until stage 3, when it is
 * resolved through resolveChecked. That step asks the subclass whether it can use the property
 * found and drops the reference if not. Readers then go through HeldPropertyReference, which
 * compares release counts before it hands out the record.
 */
#include "components/logic/EventPropertyBase.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TUL {

// ---- HeldPropertyReference ----------------------------------------------------

void HeldPropertyReference::resolve(Node* from, Symbol path) {
    // The count is read before the lookup, so a release that happened during the lookup would
    // leave the record stale, not wrongly current.
    PropertyReferenceManager& references = PropertyReferenceManager::instance();
    m_releaseCount = references.releaseCount();
    m_reference = path.empty() ? nullptr : references.getReference(from, path.c_str());
}

void HeldPropertyReference::resolve(Node* from, const std::string& path) {
    PropertyReferenceManager& references = PropertyReferenceManager::instance();
    m_releaseCount = references.releaseCount();
    m_reference = path.empty() ? nullptr : references.getReference(from, path.c_str());
}

PropertyReference* HeldPropertyReference::get() const {
    // The counts are compared without touching the record, which may already be deleted. A
    // reference resolved at count 4 yields null once the count is 5, until the path is resolved
    // again.
    if (!m_reference || m_releaseCount != PropertyReferenceManager::instance().releaseCount())
        return nullptr;
    return m_reference;
}

PropertyBase* HeldPropertyReference::property() const {
    PropertyReference* reference = get();
    return reference ? reference->property : nullptr;
}

// ---- EventPropertyBase --------------------------------------------------------

void EventPropertyBase::registerProperties() {
    const PropertyRegistrar<Def> defs{"EventPropertyBase::Def"};
    defs.field<Symbol>(ValueType::Path, "path", "", &Def::path, Symbol());
    const PropertyRegistrar<EventPropertyBase> live{"EventPropertyBase"};
    live.rw<Symbol, &EventPropertyBase::path, &EventPropertyBase::setPath>(ValueType::Path, "path", "", Symbol());
}

void EventPropertyBase::onInitStage(const Component::Def* def, u32 stage) {
    OnEvent::onInitStage(def, stage);
    if (stage == 0) {
        m_reference.clear();
    } else if (stage == 1) {
        if (m_node)
            m_node->makeDynamic(true);
    } else if (stage == 3) {
        setPath(m_path);
    }
}

void EventPropertyBase::release() { OnEvent::release(); }

void EventPropertyBase::setPath(Symbol path) {
    m_path = path;
    if (initStage() < 3)
        return;
    resolveChecked(m_reference, m_path, false);
}

void EventPropertyBase::resolveChecked(HeldPropertyReference& held, Symbol path, bool source) {
    held.resolve(m_node, path);
    const PropertyBase* property = held.property();
    // A path that names no property returns here silently; only a property of the wrong kind goes
    // on to the log line and is cleared.
    if (!property || (source ? acceptsSource(*property) : acceptsTarget(*property)))
        return;
    const char* what = source ? "source" : "target";
    const char* type = m_type ? m_type->className : "EventPropertyBase";
    TUL_LOG_ERROR("%s '%s' on node '%s': the %s '%s' holds %s, a value type it can't take; it stays unresolved",
                  type, name().c_str(), m_node ? m_node->fullName().c_str() : "", what, path.c_str(),
                  describe(*property).c_str());
    held.clear();
}

std::string EventPropertyBase::describe(const PropertyBase& property) {
    if (property.typeCode == ValueType::Callback)
        return "a callback";
    const char* name = ValueType::name(property.typeCode);
    return name && *name ? name : "no value";
}

void EventPropertyBase::readBaseDef(const Def& def) {
    // The false leaves the reinit step to the outer readDef, which runs it after the fields are
    // loaded.
    Component::readDef(&def, false);
    readEventDef(def);
    setPath(def.path);
}

void EventPropertyBase::writeBaseDef(Def& def) const {
    Component::writeDef(&def);
    writeEventDef(def);
    // The stored path is written even when it is unresolved or was refused, so saving doesn't lose
    // it.
    def.path = m_path;
}

void EventPropertyBase::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    readBaseDef(*static_cast<const Def*>(def));
    if (reinit)
        onInitStage(nullptr, 1);
}

void EventPropertyBase::writeDef(Component::Def* def) const {
    if (def)
        writeBaseDef(*static_cast<Def*>(def));
}

Component::Def* EventPropertyBase::createDef() const {
    auto* def = new Def();
    // writeDef is virtual: a subclass whose writeDef casts to a larger Def must override createDef
    // too, or it would write past this allocation.
    writeDef(def);
    return def;
}

const Component::Def* EventPropertyBase::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
