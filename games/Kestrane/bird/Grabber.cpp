#include "Kestrane/bird/Grabber.h"

#include "Kestrane/environment/Grabable.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Grabber, UpdatePhase::None)

void Grabber::registerProperties() {
    PropertyManager::instance().registerProperty(new RoProperty<Grabber, bool, &Grabber::isGrabbing>(
        ValueType::Bool, "Grabber", "isGrabbing", " readonly=true ", false));
    PropertyManager::instance().registerProperty(new RoProperty<Grabber, bool, &Grabber::hasTarget>(
        ValueType::Bool, "Grabber", "hasTarget", " readonly=true ", false));
}

void Grabber::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    grabbing = false;
    target = PoolHandle();
    if (reinit) onInitStage(nullptr, 1);
}

Component::Def* Grabber::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Grabber::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Node* Grabber::grabbedNode() const { return target.isNull() ? nullptr : Node::get(target); }

void Grabber::hold(Node* node) {
    target = node ? node->handle() : PoolHandle();
    grabbing = node != nullptr;
}

void Grabber::grab(Grabable* grabable, i32 value0, i32 value1) {
    if (!grabable || !grabable->getNode()) return;
    hold(grabable->getNode());
    grabValues[0] = value0;
    grabValues[1] = value1;
    if (m_node) grabable->addGrabber(m_node);
}

} // namespace TulvarGames
