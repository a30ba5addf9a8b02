#include "components/motion/MotionSupport.h"

#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "graphics/RenderManager.h"
#include "core/Tulvar.h"

namespace TUL {

namespace {
const Tulvar* s_engine = nullptr;
} // namespace

const Tulvar& MotionClock::engine() { return s_engine ? *s_engine : Tulvar::instance(); }
f64 MotionClock::deltaTime() { return engine().scaledDelta(); }
f64 MotionClock::realTime() { return engine().timeSinceStart(); }
void MotionClock::setEngine(const Tulvar* engine) { s_engine = engine; }

f32 MotionClock::runProgress(f32 startTime, f32 duration) {
    const f32 now = static_cast<f32>(realTime());
    return duration > 0.0f ? (now - startTime) / duration : 1.0f;
}

Box2dBody* bodyOf(const Node* node) {
    if (!node)
        return nullptr;
    return static_cast<Box2dBody*>(
        ComponentManager::findComponent(Box2dBody::s_componentType.id, node->components()));
}

void placeNode(Node* node, const V2f& position) {
    if (!node)
        return;
    // A physical node goes the one way bodies are moved: the teleport,
    // which also resets the node's tick interpolator, so that the node is
    // drawn at the new place from the next frame on.
    if (Box2dBody* body = bodyOf(node)) {
        body->teleport(position);
        return;
    }
    node->setPosition(position);
}

} // namespace TUL
