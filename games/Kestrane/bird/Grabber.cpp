#include "Kestrane/bird/Grabber.h"

#include <bit>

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
    state = LetGo;
    holdLock = false;
    grabPoint = V2f(0.0f, 0.0f);
    target = PoolHandle();
    grabable = PoolHandle();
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

Node* Grabber::grabbedNode() const {
    if (!isGrabbing()) return nullptr;
    return target.isNull() ? nullptr : Node::get(target);
}

Grabable* Grabber::heldGrabable() const {
    Component* held =
        grabable.isNull() ? nullptr : ComponentManager::getComponentIfValid(Grabable::s_componentType.id, grabable);
    return held && held->state() != 0 ? static_cast<Grabable*>(held) : nullptr;
}

void Grabber::hold(Node* node) {
    target = node ? node->handle() : PoolHandle();
    state = node ? Holding : LetGo;
}

void Grabber::grab(Grabable* object, V2f point) {
    if (holdLock || !object || !object->getNode()) return;
    if (!object->polygamous && object->isGrabbed()) {
        if (object->hasPullingGrabber()) return;
        object->forceRelease();
    }
    target = object->getNode()->handle();
    grabable = object->handle();
    grabPoint = point;
    state = Pulling;
    if (m_node) object->attach(m_node);
}

void Grabber::grab(Grabable* object, i32 value0, i32 value1) {
    grabValues[0] = value0;
    grabValues[1] = value1;
    grab(object, V2f(std::bit_cast<f32>(value0), std::bit_cast<f32>(value1)));
}

void Grabber::letGo(bool /*forced*/) {
    if (!isGrabbing() || holdLock) return;
    state = LetGo;
    if (Grabable* held = heldGrabable()) held->detach(m_node);
}

} // namespace TulvarGames
