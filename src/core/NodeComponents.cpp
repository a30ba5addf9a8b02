// The components a node holds: attachment, lookups by type and name,
// creation and removal through the type pools, and what the node's
// lifecycle, bounds and depth spreading need of its components.
#include <cstring>
#include "components/motion/Spatial2d.h"
#include "components/rendering/RenderBase2D.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/NodeRegistry.h"
#include "core/SceneState.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"

namespace TUL {

namespace {

// The type id of a registered class name, or ComponentType::noId.
u32 typeIdOf(const char* className) {
    // An unknown name and an unregistered class both end as noId, so callers have a single value
    // to test.
    const FixedSymbol name = FixedSymbol::find(className);
    return name.empty() ? ComponentType::noId : ComponentManager::typeIdOrNone(name);
}

// A component without a type matches nothing. The exact id is compared first, so the subtype query
// runs only when the ids differ and the caller accepts derived types.
bool isOfType(const Component* component, u32 typeId, bool includeDerived) {
    const ComponentType* type = component->getType();
    if (!type)
        return false;
    if (type->id == typeId)
        return true;
    return includeDerived && ComponentManager::isSubtypeOf(type->id, typeId, true);
}

// Compares the exact type name, so a component of a type derived from the body type does not
// count.
bool holdsBody(const Node* node) {
    const FixedSymbol body = FixedSymbol::find("Box2dBody");
    if (body.empty())
        return false;
    for (const Component* component : node->components())
        if (component->getType() && component->getType()->name == body)
            return true;
    return false;
}

} // namespace

// Only appends the pointer to the list and leaves the component's own node link alone;
// attachComponent goes through setNode instead. Adding the same pointer twice gives two entries.
void Node::addComponent(Component* component) {
    if (component)
        m_components.push_back(component);
}

// Takes out the first matching entry and keeps the others in order, which matters because lookups
// and render depths follow list order. An unlisted pointer changes nothing.
void Node::removeComponent(Component* component) {
    for (auto it = m_components.begin(); it != m_components.end(); ++it) {
        if (*it == component) {
            m_components.erase(it);
            // The erase invalidates the iterator, so the loop must end here.
            return;
        }
    }
}

// Exact id only; for derived types use findComponent. The first match in list order wins.
Component* Node::getComponent(u16 typeId) const {
    for (Component* component : m_components)
        if (component->getType() && component->getType()->id == typeId)
            return component;
    return nullptr;
}

// Tries this node's exact name match, then the type-only fallback, then the children. With
// components "a" and "b" of the type and name "c", the fallback returns "b", the last one seen;
// without it the search goes on to the children or ends in null. A fallback hit here therefore
// wins over an exact name further down.
Component* Node::findComponent(u16 typeId, bool includeDerived, Symbol name, bool anyNameFallback,
                               bool recursive) const {
    Component* lastTypeMatch = nullptr;
    for (Component* component : m_components) {
        if (!isOfType(component, typeId, includeDerived))
            continue;
        // An empty name accepts the first component of the type, so lastTypeMatch only ever holds
        // components whose name differs from the one wanted.
        if (name.empty() || component->name() == name)
            return component;
        lastTypeMatch = component;
    }
    if (!name.empty() && anyNameFallback && lastTypeMatch)
        return lastTypeMatch;
    // Depth first: a child's whole subtree is searched before its next sibling.
    if (recursive)
        for (const Node* child : m_children)
            if (Component* found = child->findComponent(typeId, includeDerived, name, anyNameFallback, true))
                return found;
    return nullptr;
}

// Appends to out without clearing it, parents ahead of their children. includeSelf has an effect
// only in a recursive call; a flat call always collects from this node.
void Node::getComponents(std::vector<Component*>& out, u16 typeId, bool includeDerived, bool recursive,
                         bool includeSelf) const {
    if (!recursive || includeSelf)
        for (Component* component : m_components)
            if (isOfType(component, typeId, includeDerived))
                out.push_back(component);
    if (recursive)
        for (const Node* child : m_children)
            child->getComponents(out, typeId, includeDerived, true, true);
}

// The cast from void does no checking or pointer adjustment, so def must be null or the address of
// a Component::Def.
Component* Node::addComponent(u16 typeId, const void* def) {
    return ComponentManager::createComponent(typeId, this, static_cast<const Component::Def*>(def));
}

Component* Node::addComponentByName(Symbol typeName, const void* def) {
    const u32 typeId = ComponentManager::typeIdOrNone(typeName);
    // Tested while the id is still 32 bits wide, because narrowing to u16 could make noId look
    // like an ordinary id.
    if (typeId == ComponentType::noId)
        return nullptr;
    return addComponent(static_cast<u16>(typeId), def);
}

void Node::attachComponent(Component* component) {
    if (component)
        component->setNode(this);
}

// Destruction goes to the pool selected by type id, using the component's handle. A component
// without a type has no such id, so it is only detached even when destroy is true.
void Node::removeComponent(Component* component, bool destroy) {
    if (!component)
        return;
    if (destroy && component->getType())
        ComponentManager::destroyComponent(component->getType()->id, component->handle());
    else
        component->setNode(nullptr);
}

void Node::removeComponentByName(Symbol typeName) {
    for (Component* component : m_components) {
        if (component->getType() && component->getType()->name == typeName) {
            removeComponent(component, true);
            // Removal can change m_components under the range loop, so the loop must not continue.
            // Only the first component of that exact type is removed.
            return;
        }
    }
}

// The copy is created on this node, whichever node holds the source. State travels through a
// temporary def: the source writes it, the copy reads it, and it is deleted here. If no def can be
// created, the copy is still returned with its default state.
Component* Node::cloneComponent(Component* source) {
    if (!source || !source->getType())
        return nullptr;
    const ComponentType* type = source->getType();
    Component* copy = addComponent(static_cast<u16>(type->id), nullptr);
    if (!copy)
        return nullptr;
    Component::Def* def = ComponentManager::createDef(type->name, nullptr);
    if (def) {
        source->writeDef(def);
        copy->readDef(def, true);
        delete def;
    }
    // Set outside the def block, so the flag carries over even when there was no def.
    copy->setNoSave(source->noSave());
    return copy;
}

// Brings a component up to the scene's progress one stage at a time: load state 0 stops at stage
// 2, 1 goes through 2 and 3, and 2 or more goes through 2, 3 and 4.
void Node::raiseComponentStage(Component* component) {
    if (!component)
        return;
    component->setInitStage(2);
    const i32 loadState = SceneState::loadState();
    if (loadState > 0)
        component->setInitStage(3);
    if (loadState > 1)
        component->setInitStage(4);
}

// Shared lookup behind the get, set and callback functions. Both outputs are cleared first, but
// found can be set while component is still null, so callers must go by the return value.
bool Node::findComponentProperty(const char* className, const char* componentName, const char* property,
                                 Component*& component, const PropertyBase*& found) const {
    component = nullptr;
    found = nullptr;
    if (!className || !property)
        return false;
    const FixedSymbol typeName = FixedSymbol::find(className);
    if (typeName.empty())
        return false;
    const u32 typeId = ComponentManager::typeIdOrNone(typeName);
    if (typeId == ComponentType::noId)
        return false;
    found = ComponentManager::findProperty(typeName, property);
    if (!found)
        return false;
    Symbol name;
    if (componentName) {
        // Looked up, not interned: a name that was never a symbol names no
        // component.
        name = Symbol::find(componentName);
        if (name.empty())
            return false;
    }
    // Derived components qualify, since the property belongs to the named class. A null
    // componentName leaves name empty and selects the first match; there is no name fallback and
    // children are not searched.
    component = findComponent(static_cast<u16>(typeId), true, name, false, false);
    return component != nullptr;
}

bool Node::getComponentProperty(const char* className, const char* property, void* out) {
    return getNamedComponentProperty(className, nullptr, property, out);
}

bool Node::setComponentProperty(const char* className, const char* property, const void* value) {
    return setNamedComponentProperty(className, nullptr, property, value);
}

bool Node::getNamedComponentProperty(const char* className, const char* componentName, const char* property,
                                     void* out) {
    Component* component;
    const PropertyBase* found;
    // The order of the test matters: found may be null until the lookup has succeeded. out must
    // point to storage fitting the property's type, as nothing here checks it.
    if (!findComponentProperty(className, componentName, property, component, found) || found->isCallback())
        return false;
    return found->get(static_cast<const void*>(component), out);
}

bool Node::setNamedComponentProperty(const char* className, const char* componentName, const char* property,
                                     const void* value) {
    Component* component;
    const PropertyBase* found;
    if (!findComponentProperty(className, componentName, property, component, found) || found->isCallback())
        return false;
    found->set(static_cast<void*>(component), value);
    // Reports that the property was found and set was called, whereas the getter passes on the
    // result of get itself.
    return true;
}

bool Node::callComponentCallback(const char* className, const char* property) {
    return callNamedComponentCallback(className, nullptr, property);
}

bool Node::callNamedComponentCallback(const char* className, const char* componentName, const char* property) {
    Component* component;
    const PropertyBase* found;
    if (!findComponentProperty(className, componentName, property, component, found) || !found->isCallback())
        return false;
    found->invoke(static_cast<void*>(component));
    return true;
}

bool Node::getComponentPropertyByPath(const char* nodePath, const char* className, const char* property,
                                      void* out) {
    Node* node = nodePath ? find(Symbol::find(nodePath)) : nullptr;
    return node && node->getComponentProperty(className, property, out);
}

bool Node::setComponentPropertyByPath(const char* nodePath, const char* className, const char* property,
                                      const void* value) {
    Node* node = nodePath ? find(Symbol::find(nodePath)) : nullptr;
    return node && node->setComponentProperty(className, property, value);
}

TemplateBase* Node::templateInstanceInfo() const {
    const TemplateInstanceRecord* record = TemplateManager::instance().getInstanceInfo(this);
    return record ? record->templ : nullptr;
}

Symbol Node::templateName() const {
    const TemplateBase* templ = templateInstanceInfo();
    return templ ? templ->name : Symbol();
}

bool Node::isPhysical() const { return holdsBody(this); }

bool Node::hasPhysicalChild() const { return countPhysicalChildren() > 0; }

// Looks at direct children only and counts each once, however many bodies it holds. Neither this
// node nor its grandchildren are included.
u32 Node::countPhysicalChildren() const {
    u32 count = 0;
    for (const Node* child : m_children)
        if (holdsBody(child))
            ++count;
    return count;
}

// Searches every live node in the registry, not the subtree below this one, and appends to out.
// Derived types do not match.
void Node::findNodesWithComponent(std::vector<Node*>& out, const char* typeName) {
    const FixedSymbol name = typeName ? FixedSymbol::find(typeName) : FixedSymbol();
    if (name.empty())
        return;
    for (Node* node : NodeRegistry::liveNodes()) {
        for (const Component* component : node->m_components) {
            if (component->getType() && component->getType()->name == name) {
                out.push_back(node);
                // Stops at the first match so that a node with several such components is listed
                // once.
                break;
            }
        }
    }
}

namespace NodeRegistry::Components {

void initStage(Node& node, const void* def, i32 stage) {
    const auto& components = node.components();
    // Re-read after each call: a stage may add components.
    for (std::size_t i = 0; i < components.size(); ++i)
        components[i]->onInitStage(static_cast<const Component::Def*>(def), static_cast<u32>(stage));
}

void applyActive(Node& node, bool active) {
    const auto& components = node.components();
    for (std::size_t i = 0; i < components.size(); ++i)
        components[i]->applyActive(active);
}

void freeAll(Node& node) { ComponentManager::freeComponents(node.components()); }

// Grows the caller's bounds and never resets them; the result tells whether anything was added.
bool spatialBounds(const Node& node, Rect2f& bounds) {
    const u32 spatialId = typeIdOf("Spatial2d");
    if (spatialId == ComponentType::noId)
        return false;
    bool any = false;
    for (Component* component : node.components()) {
        if (!isOfType(component, spatialId, true))
            continue;
        const Spatial2d* spatial = static_cast<const Spatial2d*>(component);
        const V2f half = spatial->size() * 0.5f;
        // Written as a negated test so that NaN sizes are skipped along with zero and negative
        // ones.
        if (!(half.x > 0.0f && half.y > 0.0f))
            continue;
        // A size of 4 by 2 centred on (10, 5) has half (2, 1) and adds the corners (8, 4) and (12,
        // 6).
        const V2f centre = spatial->center();
        bounds.include(centre - half);
        bounds.include(centre + half);
        any = true;
    }
    return any;
}

// Spreads the node's renderers evenly over its share of depth, in list order. With from 10, share
// 2 and four renderers the step is 0.5, giving 10, 10.5, 11 and 11.5; the end value 12 is not
// assigned.
void setRenderDepths(Node& node, f32 from, f32 share) {
    const u32 renderId = typeIdOf("RenderBase2D");
    if (renderId == ComponentType::noId)
        return;
    std::vector<RenderBase2D*> renderers;
    for (Component* component : node.components())
        if (isOfType(component, renderId, true))
            renderers.push_back(static_cast<RenderBase2D*>(component));
    // Without renderers the step below would divide by zero.
    if (renderers.empty())
        return;
    const f32 step = share / static_cast<f32>(renderers.size());
    for (std::size_t i = 0; i < renderers.size(); ++i)
        renderers[i]->setLayerZ(static_cast<f32>(i) * step + from);
}

void refreshRenderTransforms(Node* const* changed, std::size_t count) {
    ComponentManager::refreshRenderTransforms(changed, count);
}

void forgetTemplateInstance(const Node& node) { TemplateManager::instance().removeInstance(&node); }

} // namespace NodeRegistry::Components

} // namespace TUL
