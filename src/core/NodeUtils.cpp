#include "core/NodeUtils.h"

#include "core/Node.h"
#include "core/TemplateManager.h"
#include "core/properties/PropertyManager.h"

namespace TUL::NodeUtils {

namespace {

// With updateDef and a definition: the definition's field takes the value,
// and the property is marked as overridden relative to the node's template.
template <class T> void writeDef(Node* node, bool updateDef, T Node::Def::*field, const T& value, const char* name) {
    if (!updateDef || !node->def()) return;
    node->def()->*field = value;
    if (const PropertyBase* property = PropertyManager::instance().findProperty("Node::Def", name))
        TemplateManager::instance().setOverridden(node, property, true);
}

} // namespace

void moveTo(Node* node, const V2f& position, bool updateDef, bool /*recordUndo*/) {
    if (!node) return;
    node->setPosition(position);
    writeDef(node, updateDef, &Node::Def::position, position, "position");
}

void rotateTo(Node* node, bool updateDef, bool /*recordUndo*/, f32 radians) {
    if (!node) return;
    node->setRotation(radians);
    writeDef(node, updateDef, &Node::Def::rotation, radians, "rotation");
}

void scaleTo(Node* node, const V2f& scale, bool updateDef, bool /*recordUndo*/) {
    if (!node) return;
    node->setScale(scale);
    writeDef(node, updateDef, &Node::Def::scale, scale, "scale");
}

void shearTo(Node* node, const V2f& shear, bool updateDef, bool /*recordUndo*/) {
    if (!node) return;
    node->setShear(shear);
    writeDef(node, updateDef, &Node::Def::shear, shear, "shear");
}

} // namespace TUL::NodeUtils
