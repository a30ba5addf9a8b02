/*
 * Switches either one component of the node or the node itself on and off, through two callback
 * properties that both end in setAllActive. The only setting is componentName, which is
 * registered, read and written like any other Def field.
 */
#include "components/motion/Activator.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Activator, UpdatePhase::None)

void Activator::registerProperties() {
    const PropertyRegistrar<Def> defs{"Activator::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "componentName", "", &Def::componentName, Symbol());
    const PropertyRegistrar<Activator> live{"Activator"};
    live.field<Symbol>(ValueType::SymbolName, "componentName", "", &Activator::componentName, Symbol());
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new CallbackProperty<Activator, &Activator::activateAll>("Activator", "activateAll", ""));
    pm.registerProperty(new CallbackProperty<Activator, &Activator::deactivateAll>("Activator", "deactivateAll", ""));
}

void Activator::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    componentName = static_cast<const Def*>(base)->componentName;
    if (reinit) onInitStage(nullptr, 1);
}

void Activator::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    static_cast<Def*>(base)->componentName = componentName;
}

Component::Def* Activator::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Activator::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Despite the name, a set componentName switches at most one component: the first match in the
// node's list. This activator is skipped, so sharing the name does not make it switch itself. If
// the name is empty or matches no other component, control falls through to the node.
void Activator::setAllActive(bool active) {
    if (!m_node) return;
    if (!componentName.empty()) {
        for (Component* component : m_node->components())
            if (component != this && component->name() == componentName) {
                component->applyActive(active);
                return;
            }
    }
    m_node->setActive(active);
}

} // namespace TUL
