/*
 * Writes a text value into another property on enter and takes it back on leave. At init stage 3
 * setPath resolves the path into m_target and, where a reset partner exists, m_reset. Leaving then
 * either invokes that partner or writes back the text captured at stage 3, so the path must be
 * resolved before the first enter.
 */
#include "components/ai/OverridePropertyBehaviour.h"

#include "componentsystem/ComponentManager.h"
#include "core/PropertyReference.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(OverridePropertyBehaviour, UpdatePhase::None)

void OverridePropertyBehaviour::registerProperties() {
    const PropertyRegistrar<Def> defs{"OverridePropertyBehaviour::Def"};
    defs.field<Symbol>(ValueType::Path, "path", "", &Def::path, Symbol());
    defs.field<std::string>(ValueType::String, "value", "", &Def::value, std::string());
    const PropertyRegistrar<OverridePropertyBehaviour> live{"OverridePropertyBehaviour"};
    live.rw<Symbol, &OverridePropertyBehaviour::path, &OverridePropertyBehaviour::setPath>(ValueType::Path, "path",
                                                                                            "", Symbol());
    live.field<std::string>(ValueType::String, "value", "", &OverridePropertyBehaviour::value, std::string());
}

void OverridePropertyBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    Behaviour::onInitStage(def, stage);
    if (stage == 0) {
        m_target.clear();
        m_reset.clear();
    } else if (stage == 3) {
        setPath(m_path);
        // The one capture of the value to restore: only a target that can't
        // restore itself needs it.
        if (m_target.get() && !m_reset.get()) {
            std::string text;
            m_target.get()->toText(text);
            m_savedValue = std::move(text);
        }
    }
}

// Before stage 3 only the path is stored. From then on "a/speed" splits into "a/" and "speed",
// tries "a/overrideSpeed" as the target, falls back to "a/speed", and looks for "a/resetSpeed". A
// path without a slash leaves both references empty, so enter and leave do nothing.
void OverridePropertyBehaviour::setPath(Symbol path) {
    m_path = path;
    if (initStage() <= 2)
        return;
    m_target.clear();
    m_reset.clear();
    const std::string text = path.c_str();
    const std::string::size_type slash = text.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string prefix = text.substr(0, slash + 1);
    std::string name = text.substr(slash + 1);
    // Partners exist only for names that begin with a lower-case letter.
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') {
        // Plain character arithmetic, limited to a to z by the check above: 's' is 115, and 115 -
        // 97 + 65 gives 83, which is 'S'.
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        m_target.resolve(m_node, prefix + "override" + name);
        if (!m_target.get())
            m_target.resolve(m_node, text);
        // Looked up even when the override partner is missing, so a property written directly can
        // still be undone by its reset partner.
        m_reset.resolve(m_node, prefix + "reset" + name);
    } else {
        m_target.resolve(m_node, text);
    }
}

// The one place where value is applied, so a change made while the state is active waits for the
// next enter.
void OverridePropertyBehaviour::enter(void*) {
    if (PropertyReference* target = m_target.get())
        target->fromText(value.c_str());
}

void OverridePropertyBehaviour::leave(void*) {
    if (PropertyReference* reset = m_reset.get()) {
        if (void* object = reset->liveObject())
            reset->property->invoke(object);
        // Returns even when the reset object is gone: with a reset partner bound, stage 3 captured
        // no text to write back.
        return;
    }
    if (PropertyReference* target = m_target.get())
        target->fromText(m_savedValue.c_str());
}

void OverridePropertyBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto* own = static_cast<const Def*>(def);
    Component::readDef(def, false);
    // Component::readDef is called directly, so the state has to be bound here.
    bindState(own->state);
    setPath(own->path);
    value = own->value;
    if (reinit)
        onInitStage(nullptr, 1);
}

void OverridePropertyBehaviour::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Behaviour::writeDef(def);
    // The path is written as it was given, not as the override partner it may have resolved to.
    static_cast<Def*>(def)->path = m_path;
    static_cast<Def*>(def)->value = value;
}

Component::Def* OverridePropertyBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* OverridePropertyBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
