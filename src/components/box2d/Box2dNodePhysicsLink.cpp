/*
 * Answers body questions by looking up the Box2dBody on the node at each call, and forwards
 * stepping to Box2dManager. A node without a body reads as position (0, 0) and angle 0, so hasBody
 * is what tells a body at the origin from no body. Unmirroring and remirroring work as a pair
 * through m_unmirrored: the first records the controllers it turned, the second turns back those
 * still alive and empties the list.
 */
#include "components/box2d/Box2dNodePhysicsLink.h"

#include "components/animation/AnimationController.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"

namespace TUL {

namespace {
Box2dBody* box2dNodePhysicsLinkBodyOf(const Node* node) { return node ? node->getComponent<Box2dBody>() : nullptr; }
Box2dNodePhysicsLink s_link;
} // namespace

bool Box2dNodePhysicsLink::hasBody(Node* node) { return box2dNodePhysicsLinkBodyOf(node) != nullptr; }

V2f Box2dNodePhysicsLink::bodyPosition(Node* node) {
    const Box2dBody* body = box2dNodePhysicsLinkBodyOf(node);
    return body ? body->position() : V2f(0.0f, 0.0f);
}

f32 Box2dNodePhysicsLink::bodyAngle(Node* node) {
    const Box2dBody* body = box2dNodePhysicsLinkBodyOf(node);
    return body ? body->angle() : 0.0f;
}

void Box2dNodePhysicsLink::syncBodyFromNode(Node* node) {
    if (Box2dBody* body = box2dNodePhysicsLinkBodyOf(node)) body->syncBodyFromNode(false, false);
}

bool Box2dNodePhysicsLink::unmirrorAnimationControllers() {
    m_unmirrored.clear();
    if (AnimationController::s_componentType.id == ComponentType::noId) return false;
    for (Component* component : ComponentManager::getAllComponents(AnimationController::s_componentType.id)) {
        auto* controller = static_cast<AnimationController*>(component);
        // Runs before isMirrored is read, so the test sees the state after the flip is finished.
        controller->finishFlip();
        if (!controller->isMirrored()) continue;
        controller->setFlipped(false);
        m_unmirrored.push_back(controller->handle());
    }
    return !m_unmirrored.empty();
}

void Box2dNodePhysicsLink::remirrorAnimationControllers() {
    for (PoolHandle handle : m_unmirrored) {
        // Looked up again by handle, because a controller may have gone since it was unmirrored.
        Component* component = ComponentManager::getComponent(handle);
        if (component && component->state() != 0) static_cast<AnimationController*>(component)->setFlipped(true);
    }
    m_unmirrored.clear();
}

void Box2dNodePhysicsLink::stepWorld(f32 seconds) { Box2dManager::step(seconds); }

void Box2dNodePhysicsLink::install() { setNodePhysicsLink(&s_link); }

void Box2dNodePhysicsLink::uninstall() {
    // Removes this link and leaves a different one in place.
    if (nodePhysicsLink() == &s_link) setNodePhysicsLink(nullptr);
}

} // namespace TUL
