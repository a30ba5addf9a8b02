/*
 * Adds an offset to the node's position, either when the inherited event fires or when the
 * "displace" callback is called. The event path goes through onEvent, which checks the activation;
 * the callback enters displace directly.
 */
#include "components/motion/Displace.h"

#include "componentsystem/ComponentManager.h"
#include "components/motion/MotionSupport.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "utils/Random.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Displace, UpdatePhase::None)

void Displace::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(
        new Property<Def, V2f>(ValueType::Vec2f, "Displace::Def", "offset", "", true, &Def::offset, V2f(0.0f)));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, "Displace::Def", "random", "", true, &Def::random, false));
    pm.registerProperty(
        new Property<Displace, V2f>(ValueType::Vec2f, "Displace", "offset", "", true, &Displace::offset, V2f(0.0f)));
    pm.registerProperty(
        new Property<Displace, bool>(ValueType::Bool, "Displace", "random", "", true, &Displace::random, false));
    pm.registerProperty(new CallbackProperty<Displace, &Displace::displace>("Displace", "displace", ""));
}

void Displace::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // The inherited event settings are read separately from the Component part, and both come
    // before a possible stage 1.
    readEventDef(*own);
    offset = own->offset;
    random = own->random;
    if (reinit)
        onInitStage(nullptr, 1);
}

void Displace::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    writeEventDef(*own);
    own->offset = offset;
    own->random = random;
}

Component::Def* Displace::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Displace::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Displace::onEvent(void* /*sender*/) {
    if (isActive())
        displace();
}

void Displace::displace() {
    if (!m_node)
        return;
    V2f by = offset;
    // Subtracting 0.5 centres the draw on zero, so the sign of the offset does not fix the
    // direction. With offset (10, 4) and draws 0.75 and 0.25 the node moves by (2.5, -1). An axis
    // with offset 0 still uses up a draw.
    if (random) {
        // Two statements: the x draw must come first.
        by.x = (randomFloat(1.0f) - 0.5f) * offset.x;
        by.y = (randomFloat(1.0f) - 0.5f) * offset.y;
    }
    // Counted from the current position, so repeated calls add up: three with offset (10, 0) ask
    // for 30 along x.
    placeNode(m_node, m_node->position() + by);
}

} // namespace TUL
