/*
 * Keeps one size and sends every change to it through the virtual setSize, whether it comes from a
 * definition or from the live property. That single route marks the node's bounds as changed and
 * lets subclasses react. Saving reads the size back through the virtual getter, so a subclass that
 * overrides it saves its own answer.
 */
#include "components/motion/Spatial2d.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(Spatial2d)

void Spatial2d::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(
        new Property<Def, V2f>(ValueType::Vec2f, "Spatial2d::Def", "size", "", true, &Def::size, V2f(0.0f, 0.0f)));
    // Written through the virtual setter, so a subclass's own setSize runs.
    pm.registerProperty(new RwProperty<Spatial2d, V2f, &Spatial2d::size, &Spatial2d::setSize>(
        ValueType::Vec2f, "Spatial2d", "size", "", true, V2f(0.0f, 0.0f)));
    pm.registerProperty(
        new RoProperty<Spatial2d, V2f, &Spatial2d::center>(ValueType::Vec2f, "Spatial2d", "center", " readonly=true ",
                                                           false));
}

void Spatial2d::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // Passing false holds back the reinit, so that stage 1 runs after the size is set.
    Component::readDef(def, false);
    setSize(static_cast<const Def*>(def)->size);
    if (reinit)
        onInitStage(nullptr, 1);
}

void Spatial2d::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    static_cast<Def*>(def)->size = size();
}

Component::Def* Spatial2d::createDef() const {
    // A subclass whose writeDef fills a larger Def needs its own createDef, since the virtual
    // writeDef would cast this smaller object to it.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Spatial2d::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Spatial2d::setSize(const V2f& size) {
    m_size = size;
    if (m_node)
        m_node->markLocalBoundsChanged();
}

} // namespace TUL
