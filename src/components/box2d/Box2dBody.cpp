#include "components/box2d/Box2dBody.h"

#include <cmath>
#include <box2d/box2d.h>
#include "components/box2d/Box2dAdapter.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/TemplateManager.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Box2dBody, UpdatePhase::None)

void Box2dBody::registerProperties() {}

namespace {

Box2dBody* bodyOf(const Node* node) { return node ? node->getComponent<Box2dBody>() : nullptr; }

template <class F> void forDescendantBodies(const Node* node, F& apply) {
    for (const Node* child : node->children()) {
        if (Box2dBody* body = bodyOf(child)) apply(body);
        forDescendantBodies(child, apply);
    }
}

void markOverridden(Node* node, const PropertyBase* property) {
    if (property)
        TemplateManager::instance().setOverridden(node, property, true);
}

} // namespace

void Box2dBody::onInitStage(const Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 0 || m_b2Body || !Box2dManager::world()) return;
    b2BodyDef bodyDef;
    bodyDef.type = b2_dynamicBody;
    if (m_node) {
        bodyDef.position = Box2dManager::toPhysics(m_node->position());
        bodyDef.angle = m_node->rotation();
    }
    Box2dAdapter::createBody(this, bodyDef);
}

void Box2dBody::release() {
    if (m_b2Body) Box2dAdapter::destroyBody(this);
    m_b2Body = nullptr;
    m_preSolveEvent = Symbol();
    m_postSolveEvent = Symbol();
    Component::release();
}

namespace {
Symbol switchEvent(Node* node, bool on, const char* name) {
    if (!on || !node) return Symbol();
    const Symbol key = EventManager::eventKey(node, name);
    EventManager::instance().getEvent(key);
    return key;
}
} // namespace

void Box2dBody::setUsePreSolveEvent(bool on) { m_preSolveEvent = switchEvent(m_node, on, "onPreSolveCollision"); }
void Box2dBody::setUsePostSolveEvent(bool on) { m_postSolveEvent = switchEvent(m_node, on, "onPostSolveCollision"); }

template <class F> void Box2dBody::forEachBody(bool children, bool parents, F&& apply) {
    apply(this);
    if (!m_node) return;
    if (children) forDescendantBodies(m_node, apply);
    if (parents)
        for (const Node* up = m_node->parent(); up; up = up->parent())
            if (Box2dBody* body = bodyOf(up)) apply(body);
}

void Box2dBody::syncBodyFromNode(bool children, bool parents) {
    forEachBody(children, parents, [](Box2dBody* body) { ++body->syncCount; });
}

void Box2dBody::storeTransformInDef(bool children, bool parents) {
    forEachBody(children, parents, [](Box2dBody* body) {
        Node* node = body->getNode();
        if (!node || !node->def()) return;
        node->def()->position = node->position();
        node->def()->scale = node->scale();
        node->def()->rotation = node->rotation();
        const Node::DefPropertyHandles& handles = Node::defPropertyHandles();
        markOverridden(node, handles.position);
        markOverridden(node, handles.scale);
        markOverridden(node, handles.rotation);
    });
}

void Box2dBody::updateModelMass() { Box2dAdapter::resetMassData(this); }

namespace {
void giveGroup(Node* node, i16 group) {
    std::vector<Component*> fixtures;
    node->getComponents(fixtures, static_cast<u16>(Box2dFixture::s_componentType.id), false, false, true);
    for (Component* component : fixtures) {
        auto* fixture = static_cast<Box2dFixture*>(component);
        Box2dBody* owner = fixture->body();
        if (owner && owner->ignoreModelCollision) fixture->setGroupIndex(group);
    }
    for (Node* child : node->children()) giveGroup(child, group);
}
} // namespace

void Box2dBody::assignUniqueCollisionGroup() {
    if (!m_b2Body || !m_b2Body->GetFixtureList() || !m_node) return;
    giveGroup(m_node, static_cast<i16>(Box2dManager::fetchCollisionGroup()));
}

void Box2dBody::applyForceAtCenter(const V2f& force, bool massIndependent) {
    const bool usable = std::isfinite(force.x) && std::isfinite(force.y) && std::fabs(force.x) <= 57005.0f &&
                        std::fabs(force.y) <= 57005.0f;
    if (!usable) {
        TUL_LOG_ERROR("instable force (%f | %f)", static_cast<double>(force.x), static_cast<double>(force.y));
        return;
    }
    if (!dynamic) return;
    appliedForce += massIndependent ? force * modelMass : force;
    ++forceCount;
}

} // namespace TUL
