/*
 * Takes unique objects that enter its node out of the level and files those of one template in
 * UniqueObjectManager. The node's "onEnter" event leads to onEnter, which checks identity, room
 * and the entering node, lets store do the filing, and schedules a task that removes the object's
 * whole tree. The container keeps no list of its own: its count and full state come from the
 * manager's records, looked up under the identity of the UniqueObject on the same node. That
 * component is found at stage 2, and without it nothing is taken or counted.
 */
#include "components/logic/UniqueObjectContainer.h"

#include <cstring>
#include "componentsystem/ComponentManager.h"
#include "components/logic/UniqueObject.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/UniqueObjectManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/tasks/TaskBase.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(UniqueObjectContainer, UpdatePhase::None)

void UniqueObjectContainer::registerProperties() {
    using C = UniqueObjectContainer;
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, Symbol>(ValueType::SymbolName, "UniqueObjectContainer::Def", "templateName",
                                                  "", true, &Def::templateName, Symbol()));
    pm.registerProperty(new Property<Def, u32>(ValueType::U32, "UniqueObjectContainer::Def", "capacity", "", true,
                                               &Def::capacity, 10u));
    pm.registerProperty(new RwProperty<C, Symbol, &C::templateName, &C::setTemplateName>(
        ValueType::SymbolName, "UniqueObjectContainer", "templateName", "", true, Symbol()));
    pm.registerProperty(
        new Property<C, u32>(ValueType::U32, "UniqueObjectContainer", "capacity", "", true, &C::capacity, 10u));
    // Both read-only properties are computed through their getters, so reading them always gives
    // the current state of the records.
    pm.registerProperty(new RoProperty<C, u32, &C::numStoredObjects>(ValueType::U32, "UniqueObjectContainer",
                                                                     "numStoredObjects", " readonly=true ", false));
    pm.registerProperty(
        new RoProperty<C, bool, &C::full>(ValueType::Bool, "UniqueObjectContainer", "full", " readonly=true ", false));
}

namespace {

// Takes an object that entered a container out of the level at the end of
// the frame. The root is held by handle: one object can enter two
// containers (or one through two of its parts) in a frame, and the first
// task then has destroyed it already.
class UniqueObjectRemovalTask : public TaskBase {
public:
    UniqueObjectRemovalTask(PoolHandle root, bool destroy) : m_root(root), m_destroy(destroy) {}
    void run() override {
        Node* root = Node::get(m_root);
        if (!root)
            return;
        // Either the tree is destroyed for good, or it stays in memory switched off; onEnter made
        // the choice when the object entered.
        if (m_destroy)
            Node::destroy(root, false);
        else
            root->setActive(false);
    }

private:
    PoolHandle m_root;
    bool m_destroy;
};

} // namespace

void UniqueObjectContainer::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_connections.forget();
        m_uniqueObject = PoolHandle();
    }
    if (stage != 2 || !m_node)
        return;
    const UniqueObject* unique = m_node->getComponent<UniqueObject>();
    // Kept as a handle, not a pointer, so that uniqueObject() can notice when the component is
    // gone.
    m_uniqueObject = unique ? unique->handle() : PoolHandle();
    if (!unique)
        TUL_LOG_ERROR("unique object container %s has no UniqueObject on its node: it takes no objects",
                      m_node->fullName().c_str());
    // This is the default enter event of a Trigger without a name; a named trigger puts its name
    // in front and is not heard here.
    m_connections.connect(0, m_node, Symbol("onEnter"), this, &UniqueObjectContainer::onEnterEvent);
    // A name set before stage 2 was only stored. Passing it in again registers the container,
    // which needs the handle resolved above, so this has to come after it.
    setTemplateName(m_templateName);
}

void UniqueObjectContainer::release() {
    Component::release();
    m_connections.forget();
    m_uniqueObject = PoolHandle();
}

UniqueObject* UniqueObjectContainer::uniqueObject() const {
    if (m_uniqueObject.isNull())
        return nullptr;
    // Looked up anew on each call, so the result should not be kept across frames.
    Component* component = ComponentManager::getComponent(m_uniqueObject);
    // The handle could have been reused by a component of another type.
    if (!component || component->state() == 0 || component->getType() != &UniqueObject::s_componentType)
        return nullptr;
    return static_cast<UniqueObject*>(component);
}

void UniqueObjectContainer::setTemplateName(Symbol name) {
    m_templateName = name;
    // The name is stored in any case; registration waits until there is a name and stage 2 is
    // reached, since the identity is not resolved earlier.
    if (m_templateName.empty() || initStage() < 2)
        return;
    if (const UniqueObject* unique = uniqueObject())
        UniqueObjectManager::instance().registerContainer(m_templateName.c_str(), unique);
}

u32 UniqueObjectContainer::numStoredObjects() const {
    const UniqueObject* unique = uniqueObject();
    if (!unique)
        return 0;
    // Asked of the records each time instead of being counted here, so objects filed earlier under
    // the same identity are included.
    return UniqueObjectManager::instance().getStoredCount(m_templateName.c_str(), unique->identity());
}

bool UniqueObjectContainer::isStored(const UniqueObject* object) const {
    // The two names have different symbol types, so their text is compared. The question below
    // names the object alone; this container's identity is not part of it.
    if (!object || std::strcmp(object->identity().templateName.c_str(), m_templateName.c_str()) != 0)
        return false;
    return UniqueObjectManager::instance().isStored(object);
}

void UniqueObjectContainer::onEnterEvent(void* listener, void* payload) {
    static_cast<UniqueObjectContainer*>(listener)->onEnter(static_cast<Node*>(payload));
}

void UniqueObjectContainer::onEnter(Node* entering) {
    // Without an identity nothing can be filed: the object stays.
    if (!uniqueObject())
        return;
    // With capacity 10, an object arriving at 9 stored is let in and one arriving at 10 stays in
    // the level. A capacity of 0 takes nothing. The entering node can be null, because trigger
    // listeners must expect that.
    if (numStoredObjects() >= capacity || !entering)
        return;
    // Only the entering node itself is searched, so it must carry the UniqueObject directly.
    UniqueObject* object = entering->getComponent<UniqueObject>();
    if (!object)
        return;
    // What store does decides nothing here: every object that got this far
    // leaves the level.
    Node* objectNode = object->getNode();
    // The whole tree goes, not just the part that touched the container.
    Node* root = objectNode->root();
    // While saving is enabled the tree is destroyed. While it is disabled, a node with an empty
    // scope is still destroyed, but one with a scope is only deactivated.
    const bool destroy = !Tulvar::instance().isSavingDisabled() || objectNode->scope().empty();
    store(object);
    // Removal is left to a task so that the node still exists for the other listeners of this
    // event. The task gets a handle because the tree may be gone before it runs.
    auto* task = new UniqueObjectRemovalTask(root->handle(), destroy);
    TaskManager::instance().schedule(task->handle(), true, false, 0.0f);
}

void UniqueObjectContainer::store(UniqueObject* object) {
    const UniqueObject* unique = uniqueObject();
    if (!object || !unique)
        return;
    // An object of another template is neither filed nor announced, though onEnter still has it
    // removed.
    if (std::strcmp(object->identity().templateName.c_str(), m_templateName.c_str()) != 0)
        return;
    UniqueObjectManager& records = UniqueObjectManager::instance();
    // Filed before any event goes out, so listeners of "consumed" already find the object in the
    // records.
    records.storeInContainer(unique->identity(), object->identity());
    EventManager& events = EventManager::instance();
    events.send(m_node, "consumed", object);
    // The count is read again after the "consumed" listeners ran. With capacity 10, the object
    // that raises it from 9 to 10 triggers "consumerFilled". The payloads differ: the object for
    // the first event, the container for the second.
    if (numStoredObjects() >= capacity)
        events.send(m_node, "consumerFilled", this);
}

void UniqueObjectContainer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // Goes through the setter, so a definition read after stage 2 also registers the container for
    // the new template; before that the name is merely stored.
    setTemplateName(own->templateName);
    capacity = own->capacity;
    if (reinit)
        onInitStage(nullptr, 1);
}

// Writes the configuration only; the stored objects belong to the manager's records and are not
// part of the Def.
void UniqueObjectContainer::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->templateName = m_templateName;
    own->capacity = capacity;
}

Component::Def* UniqueObjectContainer::createDef() const {
    // The caller receives a separate copy of the current settings and becomes its owner.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* UniqueObjectContainer::defaultDef() const {
    // One shared instance, created on first use and never freed, so the returned pointer stays
    // valid.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
