#include "Kestrane/environment/Grabable.h"

#include <algorithm>

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Grabable, UpdatePhase::None)

void Grabable::registerProperties() {
    const PropertyRegistrar<Grabable> own{"Grabable"};
    own.ro<bool, &Grabable::isGrabbed>(ValueType::Bool, "isGrabbed");
}

void Grabable::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    holders.clear();
    if (reinit) onInitStage(nullptr, 1);
}

Component::Def* Grabable::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Grabable::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

bool Grabable::isGrabbedBy(const Node* grabber) const {
    if (!grabber) return false;
    const PoolHandle wanted = grabber->handle();
    return std::find(holders.begin(), holders.end(), wanted) != holders.end() && Node::get(wanted) == grabber;
}

void Grabable::addGrabber(const Node* grabber) {
    if (grabber && !isGrabbedBy(grabber)) holders.push_back(grabber->handle());
}

bool Grabable::isGrabbed() const {
    return std::any_of(holders.begin(), holders.end(), [](PoolHandle holder) { return Node::get(holder) != nullptr; });
}

void Grabable::removeGrabber(const Node* grabber) {
    if (!grabber) return;
    holders.erase(std::remove(holders.begin(), holders.end(), grabber->handle()), holders.end());
}

} // namespace TulvarGames
