#include "components/logic/Trigger.h"

#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dFixture.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Trigger, UpdatePhase::None)

void Trigger::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(
        new Property<Def, Symbol>(ValueType::SymbolName, "Trigger::Def", "fixture", "", true, &Def::fixture, Symbol()));
    pm.registerProperty(new Property<Trigger, Symbol>(ValueType::SymbolName, "Trigger", "fixture", "", true,
                                                      &Trigger::fixture, Symbol()));
}

std::vector<Box2dFixture*> Trigger::fixtures() const {
    std::vector<Box2dFixture*> found;
    if (!m_node) return found;
    std::vector<Component*> components;
    m_node->getComponents(components, Box2dFixture::s_componentType.id, true, false, true);
    for (Component* component : components)
        if (fixture.empty() || component->name() == fixture) found.push_back(static_cast<Box2dFixture*>(component));
    return found;
}

void Trigger::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    fixture = static_cast<const Def*>(def)->fixture;
    if (reinit) onInitStage(nullptr, 1);
}

void Trigger::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->fixture = fixture;
}

Component::Def* Trigger::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Trigger::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
