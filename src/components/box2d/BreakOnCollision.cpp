/*
 * Splits a node into separate physical parts when its collision event fires. From stage 2 on the
 * two setters turn stored names into a subscription and a list of component handles, and update()
 * keeps a record of the body's motion from frame to frame. breakApart() then builds the parts from
 * the still intact node, gives them the recorded motion and switches the node off last. Body and
 * copied components are held as handles and looked up at use, since they may go before the break.
 */
#include "components/box2d/BreakOnCollision.h"

#include <cstring>
#include <string>
#include <box2d/box2d.h>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/CollisionEvent.h"
#include "components/motion/Path.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/SavegameManager.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(BreakOnCollision, UpdatePhase::FrameRender)

namespace {

// Compares just the prefix's length: "shape" matches "shape" and "shape_2". An empty prefix would
// match any name, so breakApart() handles an empty pathNode separately.
bool breakOnCollisionStartsWith(Symbol name, Symbol prefix) {
    const std::size_t length = std::strlen(prefix.c_str());
    return std::strncmp(name.c_str(), prefix.c_str(), length) == 0;
}

} // namespace

void BreakOnCollision::registerProperties() {
    const PropertyRegistrar<Def> defs{"BreakOnCollision::Def"};
    defs.field<FixedSymbolArray>(ValueType::FixedSymbolList, "copyComponents", "", &Def::copyComponents,
                                 FixedSymbolArray());
    defs.field<FixedSymbolArray>(ValueType::FixedSymbolList, "keepActive", "", &Def::keepActive, FixedSymbolArray());
    defs.field<Symbol>(ValueType::ObjectName, "collisionEventComponent", "", &Def::collisionEventComponent, Symbol());

    using C = BreakOnCollision;
    const PropertyRegistrar<C> live{"BreakOnCollision"};
    // The setters are used here because a new name needs a new lookup; keepActive is read at the
    // moment of the break and needs none.
    live.rw<FixedSymbolArray, &C::copyComponents, &C::setCopyComponents>(ValueType::FixedSymbolList,
                                                                       "copyComponents", "", FixedSymbolArray());
    live.field<FixedSymbolArray>(ValueType::FixedSymbolList, "keepActive", "", &C::keepActive, FixedSymbolArray());
    live.rw<Symbol, &C::collisionEventComponent, &C::setCollisionEventComponent>(
        ValueType::ObjectName, "collisionEventComponent", "", Symbol());
}

void BreakOnCollision::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_body = PoolHandle();
        m_copyList.clear();
        m_recordedVelocity = V2f(0.0f, 0.0f);
        m_recordedAngularVelocity = 0.0f;
    } else if (stage == 2) {
        Box2dBody* own = m_node ? m_node->getComponent<Box2dBody>() : nullptr;
        m_body = own ? own->handle() : PoolHandle();
        // Before stage 2 these setters just store the names. Calling them again with the stored
        // values does the subscription and the lookup that had to wait for the node's components.
        setCollisionEventComponent(m_collisionEventComponent);
        setCopyComponents(m_copyComponents);
    }
}

void BreakOnCollision::release() {
    m_body = PoolHandle();
    m_copyList.clear();
    Component::release();
}

void BreakOnCollision::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    setCopyComponents(def->copyComponents);
    keepActive = def->keepActive;
    setCollisionEventComponent(def->collisionEventComponent);
    // Restarts at stage 1, so stage 2 can look up the names just read.
    if (reinit) onInitStage(nullptr, 1);
}

void BreakOnCollision::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->copyComponents = m_copyComponents;
    def->keepActive = keepActive;
    def->collisionEventComponent = m_collisionEventComponent;
}

Component::Def* BreakOnCollision::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

// Made on first use and never freed, so the pointer stays valid until the program ends.
const Component::Def* BreakOnCollision::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Box2dBody* BreakOnCollision::body() const { return Actions::liveComponent<Box2dBody>(m_body); }

CollisionEvent* BreakOnCollision::findCollisionEvent() const {
    const u32 typeId = CollisionEvent::s_componentType.id;
    if (!m_node || typeId == ComponentType::noId) return nullptr;
    if (m_collisionEventComponent.empty()) {
        std::vector<Component*> found;
        m_node->getComponents(found, static_cast<u16>(typeId), true, false, true);
        return found.empty() ? nullptr : static_cast<CollisionEvent*>(found.front());
    }
    return static_cast<CollisionEvent*>(
        m_node->findComponent(static_cast<u16>(typeId), false, m_collisionEventComponent, false, false));
}

void BreakOnCollision::setCollisionEventComponent(Symbol name) {
    m_collisionEventComponent = name;
    if (m_initStage < 2 || !m_node) return;
    CollisionEvent* source = findCollisionEvent();
    if (!source) {
        TUL_LOG("BreakOnCollision on node '%s': no collision event component '%s', nothing will break it",
                m_node->fullName().c_str(), name.c_str());
        return;
    }
    // A source without an event name has nothing to subscribe to; a name given to it later is
    // noticed only when this setter runs again.
    if (source->event.empty()) return;
    EventManager& events = EventManager::instance();
    Event* record = events.getNodeEvent(m_node, source->event.c_str());
    // The setter can run repeatedly for the same event; a second connection would call
    // breakApart() twice for one hit.
    if (!record || record->isConnected(this)) return;
    // The pointer goes in and comes back as BreakOnCollision*, and breakApart() is virtual, so a
    // subclass's own version is the one that runs.
    record->connect(this, [](void* self, void* /*payload*/) { static_cast<BreakOnCollision*>(self)->breakApart(); });
    events.addListener(this, record);
}

// An unknown type name is logged and skipped while the others still count. A type listed twice
// enters its components twice, and a part then gets two clones of them.
void BreakOnCollision::setCopyComponents(const FixedSymbolArray& names) {
    m_copyComponents = names;
    if (m_initStage < 2 || !m_node || names.empty()) return;
    m_copyList.clear();
    for (const FixedSymbol& name : names) {
        const u32 typeId = ComponentManager::typeIdOrNone(name);
        if (typeId == ComponentType::noId) {
            TUL_LOG("BreakOnCollision on node '%s': '%s' is no component type, not copied", m_node->fullName().c_str(),
                    name.c_str());
            continue;
        }
        std::vector<Component*> found;
        m_node->getComponents(found, static_cast<u16>(typeId), false, false, true);
        for (Component* component : found) m_copyList.push_back(component->handle());
    }
}

std::vector<Component*> BreakOnCollision::resolvedCopyList() const {
    std::vector<Component*> out;
    for (const PoolHandle handle : m_copyList)
        if (Component* component = Actions::liveComponent<Component>(handle)) out.push_back(component);
    return out;
}

// The break comes after the world's step, when the hit has already changed the body's velocity;
// the record holds the motion from before it. A body that is not dynamic leaves the record as it
// was.
void BreakOnCollision::update(u32 phase) {
    if (phase != UpdatePhase::FrameRender) return;
    Box2dBody* own = body();
    if (!own || !own->b2body() || own->b2body()->GetType() != b2_dynamicBody) return;
    m_recordedVelocity = own->velocity();
    m_recordedAngularVelocity = own->b2body()->GetAngularVelocity();
}

void BreakOnCollision::breakApart() {
    // The node is deactivated at the end of a break, so a further event finds the component
    // inactive and makes no second set of parts, unless keepActive or other code switches it on
    // again.
    if (!isActive() || !m_node) return;
    Node* node = m_node;
    const u32 fixtureType = Box2dFixture::s_componentType.id;
    std::vector<Component*> fixtures;
    if (fixtureType != ComponentType::noId)
        node->getComponents(fixtures, static_cast<u16>(fixtureType), false, false, true);
    const std::vector<Node*> children = node->children();
    Box2dBody* own = body();
    // The parts copy the node's position and rotation, so the node must first catch up with where
    // the body is now.
    if (own) own->syncNodeFromBody();

    const bool saving = !SavegameManager::instance().currentUser().empty();
    const Symbol scope = saving ? Symbol("level") : Symbol();
    const std::vector<Component*> copies = resolvedCopyList();
    // Counts fixtures from 1 in the order the node returns them; a node "crate" with two fixtures
    // gives "crate_part_1" and "crate_part_2".
    i32 k = 0;
    for (Component* component : fixtures) {
        auto* fixture = static_cast<Box2dFixture*>(component);
        ++k;
        // Built whole: with saving on the parts are unique objects keyed by
        // their path, so two parts must never share a name.
        const std::string name = std::string(node->name().c_str()) + "_part_" + std::to_string(k);
        Node* part = NodeUtils::createNode(name.c_str(), scope);
        if (!part) {
            TUL_LOG("BreakOnCollision on node '%s': no node left for part %d", node->fullName().c_str(), k);
            // Fixtures from this one on get no part, yet the node is still deactivated below.
            break;
        }
        m_parts.push_back(part->handle());
        part->makeDynamic(true);
        part->setPosition(node->position());
        part->invalidateTransform();
        part->markTransformChanged(true, true);
        part->setRotation(node->rotation());
        part->invalidateTransform();
        part->markTransformChanged(true, true);
        part->setScale(node->scale());
        part->invalidateTransform();
        part->markTransformChanged(true, true);

        auto* partBody = own ? static_cast<Box2dBody*>(part->cloneComponent(own)) : nullptr;
        // The clone takes over the original's type, and a part of a static or kinematic body has
        // to be able to fall.
        if (partBody) partBody->setBodyType(b2_dynamicBody);
        part->cloneComponent(fixture);

        if (saving) {
            part->addComponentByName(FixedSymbol("UniqueObject"), nullptr);
            Node::rootNodes().push_back(part);
        }

        // The shape comes either from the node's own Path or from copies of the children whose
        // names start with pathNode. With "shape", both "shape_1" and "shape_2" go to this part.
        if (fixture->pathNode.empty()) {
            if (Component* path = node->getComponent<Path>())
                part->cloneComponent(path);
            else
                TUL_LOG("BreakOnCollision on node '%s': fixture %d has no pathNode and the node no Path: part '%s' "
                        "gets no shape",
                        node->fullName().c_str(), k, name.c_str());
        } else {
            for (Node* child : children) {
                if (!breakOnCollisionStartsWith(child->name(), fixture->pathNode)) continue;
                Node* shape = NodeUtils::copy(child);
                if (!shape) continue;
                part->addChild(shape->handle());
                shape->setActive(true);
            }
        }

        for (Component* copy : copies) part->cloneComponent(copy);

        if (Node* root = node->root()) part->updateLayer(root->layer());
        // Runs once body, fixture, shape and copied components are in place, and before the mass
        // centre is read for the velocity.
        part->initialize(nullptr);

        if (own && own->b2body() && own->b2body()->GetType() != b2_staticBody && partBody) {
            // A part moves as its point of the turning whole did: v + w x r. With w = 2, a part
            // centred at r = (3, 0) from the old centre gets (0, 6) on top of the recorded
            // velocity, one at (0, 1) gets (-2, 0).
            const V2f r = partBody->massCenter() - own->massCenter();
            const f32 w = m_recordedAngularVelocity;
            partBody->setAngularVelocity(w);
            partBody->setVelocity(m_recordedVelocity + V2f(-w * r.y, w * r.x));
        }
    }

    // Comes after the loop because the clones are taken from the live node, and before keepActive
    // because it would switch those components off again.
    node->setActive(false);
    for (const FixedSymbol& typeName : keepActive) {
        if (Component* keep = ComponentManager::findComponentByTypeName(typeName, node->components()))
            keep->applyActive(true);
        else
            TUL_LOG("BreakOnCollision on node '%s': no '%s' component to keep active", node->fullName().c_str(),
                    typeName.c_str());
    }
}

} // namespace TUL
