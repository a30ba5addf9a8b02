/*
 * Implements dragging as a small state machine driven by mouse signals and by update. A press only
 * sets m_pickRequested; update later calls pick, which queries the world around the pointer,
 * chooses one body and ties it to the world body with a mouse joint. While m_joint is set, mouse
 * moves shift its target and the render phase draws the line. Release, a new press or the loss of
 * the joint in Box2D returns the picker to idle. Bodies, filter and prioritizer are held as
 * handles and resolved at each use, since they can die in between.
 */
#include "components/box2d/MousePicker.h"

#include "components/box2d/Box2dAdapter.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/logic/NodeFilter.h"
#include "components/logic/Prioritizer.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/Camera2D.h"
#include "graphics/DebugDraw.h"
#include "graphics/RenderManager.h"
#include "platform/InputSignal.h"

namespace TUL {

TUL_REGISTER_COMPONENT(MousePicker, UpdatePhase::FixedLogic | UpdatePhase::FrameRender)

namespace {

// The damping ratio of the drag.
constexpr f32 dampingRatio = 0.7f;

} // namespace

void MousePicker::registerProperties() {
    const PropertyRegistrar<Def> defs{"MousePicker::Def"};
    defs.field<f32>(ValueType::F32, "maxForce", "", &Def::maxForce, 30.0f);
    defs.field<f32>(ValueType::F32, "frequency", "", &Def::frequency, 50.0f);
    defs.field<f32>(ValueType::F32, "radius", "", &Def::radius, 1.0f);

    using C = MousePicker;
    const PropertyRegistrar<C> live{"MousePicker"};
    live.field<f32>(ValueType::F32, "maxForce", "", &C::maxForce, 30.0f);
    live.field<f32>(ValueType::F32, "frequency", "", &C::frequency, 50.0f);
    live.field<f32>(ValueType::F32, "radius", "", &C::radius, 1.0f);
}

// ---- Lifecycle -------------------------------------------------------------------

void MousePicker::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // Stage 0 only clears the pointer and destroys nothing. A joint still held when stage 2
        // comes round again is let go there through releaseJoint.
        m_joint = nullptr;
        m_picked = PoolHandle();
    }
    if (stage != 2) return;
    subscribe();
    m_pickRequested = false;
    m_pointer = V2f(0.0f, 0.0f);
    m_filter = m_prioritizer = PoolHandle();
    // A joint held from before goes through releaseJoint, never forgotten.
    releaseJoint();
    if (!m_node || name().empty()) return;
    // By the picker's own name only, on its own node.
    const u32 filterType = NodeFilter::s_componentType.id;
    const u32 prioritizerType = Prioritizer::s_componentType.id;
    // The id is tested before it is narrowed to u16, since a type without an id cannot be searched
    // for. The handle then stays empty and picking goes on without that helper.
    if (filterType != ComponentType::noId)
        if (Component* found = m_node->findComponent(static_cast<u16>(filterType), true, name(), false, false))
            m_filter = found->handle();
    if (prioritizerType != ComponentType::noId)
        if (Component* found = m_node->findComponent(static_cast<u16>(prioritizerType), true, name(), false, false))
            m_prioritizer = found->handle();
}

void MousePicker::release() {
    unsubscribe();
    // The joint's callback captures this picker, so the joint has to go before the component is
    // given up.
    releaseJoint();
    m_pickRequested = false;
    m_candidates.clear();
    m_filter = m_prioritizer = PoolHandle();
    Component::release();
}

void MousePicker::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    maxForce = def->maxForce;
    frequency = def->frequency;
    radius = def->radius;
    // Runs last, when the new values are in place. A joint already held keeps the force and
    // stiffness it was made with; the new ones apply from the next pick.
    if (reinit) onInitStage(nullptr, 1);
}

void MousePicker::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->maxForce = maxForce;
    def->frequency = frequency;
    def->radius = radius;
}

Component::Def* MousePicker::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* MousePicker::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void MousePicker::subscribe() {
    // A second connect of the same listener is refused by the signal.
    InputSignals::onMousePressed.connect(this, &MousePicker::onMousePressed);
    InputSignals::onMouseReleased.connect(this, &MousePicker::onMouseReleased);
    InputSignals::onMouseMoved.connect(this, &MousePicker::onMouseMoved);
}

void MousePicker::unsubscribe() {
    InputSignals::onMousePressed.disconnect(this);
    InputSignals::onMouseReleased.disconnect(this);
    InputSignals::onMouseMoved.disconnect(this);
}

// ---- Bound components ----------------------------------------------------------------

Box2dBody* MousePicker::picked() const { return Actions::liveComponent<Box2dBody>(m_picked); }
// Null when no filter was bound or when it has died since; ReportFixture then admits every movable
// body under the pointer.
NodeFilter* MousePicker::filter() const { return Actions::liveComponent<NodeFilter>(m_filter); }
Prioritizer* MousePicker::prioritizer() const { return Actions::liveComponent<Prioritizer>(m_prioritizer); }

// ---- Input ------------------------------------------------------------------------------

void MousePicker::onMousePressed(i32 /*x*/, i32 /*y*/, u32 /*button*/) {
    // Any button counts, so a second button pressed during a drag drops the held body and asks for
    // a new pick.
    releaseJoint();
    m_pickRequested = true;
}

void MousePicker::onMouseReleased(i32 /*x*/, i32 /*y*/, u32 /*button*/) {
    // Cleared before the joint is looked at, so that a click released before any update has run
    // does not grab a body afterwards.
    m_pickRequested = false;
    releaseJoint();
}

void MousePicker::onMouseMoved(i32 x, i32 y) {
    Camera2D* camera = RenderManager::instance().firstCamera();
    if (!camera) return;
    // The pointer is stored in world units and turned into physics units only where Box2D needs
    // it, so it is kept up to date even while nothing is held.
    m_pointer = camera->screenToWorld(V2f(static_cast<f32>(x), static_cast<f32>(y)));
    if (m_joint) {
        m_target = Box2dManager::toPhysics(m_pointer);
        m_joint->SetTarget(m_target);
    }
}

// ---- Update and pick -----------------------------------------------------------------------

void MousePicker::update(u32 phase) {
    // Drawing replaces picking only while a joint exists. Without one, the render phase falls
    // through and tries a pending pick as well.
    if (phase == UpdatePhase::FrameRender && m_joint) {
        drawLine(Box2dManager::fromPhysics(m_joint->GetAnchorA()), Box2dManager::fromPhysics(m_joint->GetAnchorB()),
                 color4f(1.0f, 1.0f, 1.0f, 0.3f));
        return;
    }
    if (m_pickRequested) pick();
}

void MousePicker::pick() {
    b2World* world = Box2dManager::world();
    if (!world) return;
    // Set before the query because ReportFixture tests its fixtures against m_target, and used
    // again below as the joint's first target.
    m_target = Box2dManager::toPhysics(m_pointer);
    m_picked = PoolHandle();
    b2AABB box;
    // The box only limits which fixtures Box2D reports. With radius 1 and the target at (5, 3) it
    // spans (4, 2) to (6, 4), but a fixture must still contain (5, 3) itself to be taken.
    box.lowerBound = m_target - b2Vec2(radius, radius);
    box.upperBound = m_target + b2Vec2(radius, radius);
    m_candidates.clear();
    Query query;
    query.owner = this;
    world->QueryAABB(&query, box);

    if (!m_candidates.empty()) {
        if (Prioritizer* ranking = prioritizer()) {
            std::vector<Node*> chosen;
            // Only the first node of the ranking is used. If the ranking is empty or that node has
            // no body, nothing is grabbed and the request stays pending.
            ranking->selectByPriority(m_candidates, chosen);
            if (!chosen.empty())
                if (Box2dBody* body = chosen.front()->getComponent<Box2dBody>()) m_picked = body->handle();
        }
        m_candidates.clear();
    }

    // Both ways of choosing meet here: m_picked was set by the ranking above or, without a
    // prioritizer, by ReportFixture during the query.
    Box2dBody* body = picked();
    // Retried in the next update while the button is held.
    if (!body || !body->b2body()) return;
    b2Body* anchor = Box2dManager::worldBody();
    if (!anchor) return;
    b2MouseJointDef def;
    def.bodyA = anchor;
    def.bodyB = body->b2body();
    def.collideConnected = false;
    // Box2D takes the initial target as the grab point on the body, so the body is held where the
    // pointer touched it and does not jump to its centre.
    def.target = m_target;
    def.maxForce = maxForce;
    // Turns a frequency and a damping ratio into the stiffness and damping the joint wants, scaled
    // by mass so that light and heavy bodies respond alike. For mass 1 against a massless anchor,
    // 50 Hz gives about 98696 stiffness and 440 damping.
    b2LinearStiffness(def.stiffness, def.damping, frequency, dampingRatio, def.bodyA, def.bodyB);
    b2Joint* made = Box2dAdapter::createLooseJoint(def, [this] { jointGone(); });
    if (!made) return;
    // Cleared only once the joint exists; each earlier return leaves the request set for the next
    // update.
    m_pickRequested = false;
    m_joint = static_cast<b2MouseJoint*>(made);
}

// Returning true moves on to the next fixture. Sensors, static bodies and fixtures that do not
// contain the target are passed over before the filter is asked.
bool MousePicker::ReportFixture(b2Fixture* fixture) {
    if (fixture->IsSensor()) return true;
    b2Body* b2body = fixture->GetBody();
    if (b2body->GetType() == b2_staticBody) return true;
    if (!fixture->TestPoint(m_target)) return true;
    // A body given up during a step carries no component any more.
    auto* body = reinterpret_cast<Box2dBody*>(b2body->GetUserData().pointer);
    if (!body) return true;
    Node* node = body->getNode();
    if (NodeFilter* admission = filter(); admission && !admission->accepts(node)) return true;
    if (!prioritizer()) {
        // Without a prioritizer the first accepted fixture wins and the query stops. Box2D
        // promises no order for its reports, so overlapping bodies need a Prioritizer for a
        // predictable choice.
        m_picked = body->handle();
        return false;
    }
    // A node with several fixtures under the pointer is added once for each of them.
    if (node) m_candidates.push_back(node);
    return true;
}

void MousePicker::releaseJoint() {
    if (!m_joint) return;
    m_picked = PoolHandle();
    b2Joint* joint = m_joint;
    // Cleared before the adapter is called, so that nothing reached from the destruction can find
    // the old pointer and destroy the joint a second time.
    m_joint = nullptr;
    Box2dAdapter::destroyJoint(joint);
}

// Only forgets the joint, which Box2D has already freed. m_pickRequested was cleared when the
// joint was made, so dragging starts again only with a new press.
void MousePicker::jointGone() {
    m_joint = nullptr;
    m_picked = PoolHandle();
}

} // namespace TUL
