/*
 * Turns the current keyframe into an event and a property write. onKeyframeChanged sends the event
 * first, then splits the path into node, component and property, finds each in turn and gives up
 * silently at the first one missing. The property works on an untyped object pointer, so the
 * object and the table the property comes from have to be chosen together.
 */
#include "components/animation/PropertyAnimator.h"

#include <string>
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/PropertyPath.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(PropertyAnimator, UpdatePhase::FrameAnimation)

void PropertyAnimator::registerProperties() {}

void PropertyAnimator::onInitStage(const Component::Def* def, u32 stage) {
    NodeAnimator::onInitStage(def, stage);
    // Set after the base has run, so this kind is the one that stands when stage 0 ends.
    if (stage == 0)
        kind = AnimationType::Property;
}

Component::Def* PropertyAnimator::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

// One shared object that is never freed; createDef in contrast hands a new one to its caller.
const Component::Def* PropertyAnimator::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void PropertyAnimator::onKeyframeChanged() {
    // Copied: the event's handlers may change or drop the track.
    const Animation::Keyframe k = *currentKeyframe();
    if (!k.event().empty() && m_node)
        EventManager::instance().send(m_node, k.event().c_str(), this);
    // The node is tested again because the handlers of the event have run in between.
    if (k.propertyPath().empty() || !m_node)
        return;

    // Points into the local copy k, so it stays valid to the end of the method.
    const char* path = k.propertyPath().c_str();
    const std::string nodePart = PropertyPath::nodePath(path);
    Node* target = m_node;
    if (!nodePart.empty() && nodePart != "owner")
        target = Node::findRelative(m_node, Symbol(nodePart));
    if (!target)
        return;

    const std::string propertyName = PropertyPath::propertyName(path);
    const std::string typeName = PropertyPath::componentType(path);
    // Stays the node for a path such as "door/position", whose component type is empty, and
    // becomes the component otherwise. It must match the type the property was registered for.
    void* object = target;
    const PropertyBase* property = nullptr;
    if (typeName.empty()) {
        property = PropertyManager::instance().findProperty("Node", propertyName.c_str());
    } else {
        // Looked up, not interned: a type name nobody registered names no
        // component.
        const Symbol type = Symbol::find(typeName.c_str());
        const u32 typeId = type ? ComponentManager::typeIdOrNone(type) : ComponentType::noId;
        if (typeId == ComponentType::noId)
            return;
        const std::string componentName = PropertyPath::componentName(path);
        Symbol name;
        if (!componentName.empty()) {
            name = Symbol::find(componentName.c_str());
            // An empty name would match the first component of the type, so a name that is not
            // known as a symbol has to end the search here.
            if (name.empty())
                return;
        }
        Component* component = target->findComponent(static_cast<u16>(typeId), false, name, false, false);
        if (!component)
            return;
        object = component;
        property = ComponentManager::findProperty(type, propertyName.c_str());
    }
    if (!property)
        return;
    // Comes before the test for an empty value, since a callback needs none.
    if (property->isCallback()) {
        property->invoke(object);
        return;
    }
    if (k.propertyValue().empty())
        return;
    property->fromText(object, k.propertyValue().c_str());
}

} // namespace TUL
