/*
 * Narrows the inherited force field: applyTo hands a node on to ForceField::applyTo only if it is
 * the root of its own joint chain and no Grabable found from its tree's root is grabbed.
 */
#include "Kestrane/environment/LevelTransitionPusher.h"

#include <vector>

#include "Kestrane/environment/Grabable.h"
#include "components/box2d/Box2dQueries.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(LevelTransitionPusher, UpdatePhase::None)

// Its properties are the force field's.
void LevelTransitionPusher::registerProperties() {}

Component::Def* LevelTransitionPusher::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* LevelTransitionPusher::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void LevelTransitionPusher::applyTo(Node* node) {
    if (!node || Box2dManager::findJointChainRoot(node) != node) return;
    // Without a registered Grabable type there is no id to search by. The search starts at the
    // root, so a held sibling or parent counts as well.
    if (Grabable::s_componentType.id != ComponentType::noId) {
        std::vector<Component*> grabables;
        node->root()->getComponents(grabables, static_cast<u16>(Grabable::s_componentType.id), false, true, true);
        for (Component* component : grabables)
            if (static_cast<Grabable*>(component)->isGrabbed()) return;
    }
    ForceField::applyTo(node);
}

} // namespace TulvarGames
