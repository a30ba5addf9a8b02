#include "components/box2d/Box2dBody.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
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
