/*
 * Measures how hard the node's own body is hit and reports the hits that pass as a node event.
 * Stage 2 binds the body, asks it for post-solve events and subscribes onPostSolve, which tests
 * each contact for strength, time since the last accepted hit and the other node's name. An
 * accepted hit is stored in the m_last fields and marked pending. The update after physics then
 * calls onImpact and sends the event with this component as payload, so listeners read the details
 * from it.
 */
#include "components/box2d/OnCollision.h"

#include <box2d/box2d.h>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/ContactInfo.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TUL {

// The phase after physics, so update finds what the contact callbacks of the step have just
// recorded.
TUL_REGISTER_COMPONENT(OnCollision, UpdatePhase::FixedPostPhysics)

namespace {

// Turns a missing component into an empty handle, since a contact may lack a body or fixture
// component on either side.
PoolHandle onCollisionHandleOf(const Component* component) { return component ? component->handle() : PoolHandle(); }

} // namespace

void OnCollision::registerProperties() {
    const PropertyRegistrar<Def> defs{"OnCollision::Def"};
    defs.field<f32>(ValueType::F32, "minInterval", "", &Def::minInterval, 0.5f);
    defs.field<f32>(ValueType::F32, "threshold", "", &Def::threshold, 0.2f);
    defs.field<bool>(ValueType::Bool, "massIndependent", "", &Def::massIndependent, true);
    defs.field<Symbol>(ValueType::SymbolName, "event", "", &Def::event, FixedSymbol("collision"));
    defs.field<FixedSymbolArray>(ValueType::FixedSymbolList, "category", "", &Def::category, FixedSymbolArray());
    defs.field<SymbolArray>(ValueType::SymbolList, "nodes", "", &Def::nodes, SymbolArray());

    using C = OnCollision;
    const PropertyRegistrar<C> live{"OnCollision"};
    live.field<f32>(ValueType::F32, "minInterval", "", &C::minInterval, 0.5f);
    live.field<f32>(ValueType::F32, "threshold", "", &C::threshold, 0.2f);
    live.field<bool>(ValueType::Bool, "massIndependent", "", &C::massIndependent, true);
    live.field<Symbol>(ValueType::SymbolName, "event", "", &C::event, FixedSymbol("collision"));
    live.rw<FixedSymbolArray, &C::category, &C::setCategory>(ValueType::FixedSymbolList, "category", "",
                                                            FixedSymbolArray());
    live.rw<SymbolArray, &C::nodes, &C::setNodes>(ValueType::SymbolList, "nodes", "", SymbolArray());
    live.ro<f32, &C::lastImpactStrength>(ValueType::F32, "lastImpactStrength");
}

void OnCollision::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_body = PoolHandle();
        m_lastImpactStrength = 0.0f;
        m_lastImpactTime = 0.0f;
        m_lastImpactPoint = V2f(0.0f, 0.0f);
        m_lastOtherBody = PoolHandle();
        m_lastOtherFixture = PoolHandle();
        m_lastOwnFixture = PoolHandle();
        m_pending = false;
    } else if (stage == 2) {
        Box2dBody* own = m_node ? m_node->getComponent<Box2dBody>() : nullptr;
        if (!own) {
            TUL_LOG("OnCollision on node '%s' has no Box2dBody: it measures no collisions",
                    m_node ? m_node->fullName().c_str() : "");
            // Without a body nothing is subscribed, so the component stays idle until stage 2 runs
            // again and finds one.
            return;
        }
        m_body = own->handle();
        // Has to be asked for on the body; the subscription below only listens for what the body
        // sends.
        own->setUsePostSolveEvent(true);
        applyActive(true);
    }
}

void OnCollision::release() {
    m_body = PoolHandle();
    m_pending = false;
    Component::release();
}

u32 OnCollision::applyActive(bool active) {
    const u32 state = Component::applyActive(active);
    // Ties the subscription to the active state, so an inactive component costs nothing per
    // contact. Before stage 2 no body is bound yet, and stage 2 itself calls in here once it has
    // one.
    if (m_initStage >= 2) subscribe(active && body());
    return state;
}

// Connecting is recorded in two places, the event and the EventManager, and both have to be undone
// together. When turning off, a missing event simply means there is nothing to undo.
void OnCollision::subscribe(bool on) {
    if (!m_node) return;
    EventManager& events = EventManager::instance();
    const Symbol key = EventManager::eventKey(m_node, "onPostSolveCollision");
    Event* post = on ? events.getEvent(key) : events.findEvent(key);
    if (!post) return;
    if (!on) {
        post->disconnect(this);
        events.forgetListener(this, post);
        return;
    }
    // Stage 2 and a later activation can both arrive here; a second connection would handle each
    // contact twice.
    if (post->isConnected(this)) return;
    post->connect(this, [](void* self, void* payload) {
        static_cast<OnCollision*>(self)->onPostSolve(*static_cast<const ContactInfo*>(payload));
    });
    events.addListener(this, post);
}

void OnCollision::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    minInterval = def->minInterval;
    threshold = def->threshold;
    massIndependent = def->massIndependent;
    event = def->event;
    // Goes through the setter because the names are stored as a bit mask, not as a list.
    setCategory(def->category);
    setNodes(def->nodes);
    if (reinit) onInitStage(nullptr, 1);
}

void OnCollision::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->minInterval = minInterval;
    def->threshold = threshold;
    def->massIndependent = massIndependent;
    def->event = event;
    def->category = category();
    def->nodes = m_nodes;
}

Component::Def* OnCollision::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* OnCollision::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

FixedSymbolArray OnCollision::category() const {
    FixedSymbolArray names;
    // Rebuilt from the mask at each call, so the order and any duplicates of the names once given
    // are not preserved.
    Box2dManager::collisionCategoryNames(names, m_categoryMask);
    return names;
}

void OnCollision::setCategory(const FixedSymbolArray& names) {
    m_categoryMask = Box2dManager::collisionCategoryMask(names);
}

Box2dBody* OnCollision::body() const { return Actions::liveComponent<Box2dBody>(m_body); }
Box2dBody* OnCollision::lastOtherBody() const { return Actions::liveComponent<Box2dBody>(m_lastOtherBody); }
Box2dFixture* OnCollision::lastOtherFixture() const { return Actions::liveComponent<Box2dFixture>(m_lastOtherFixture); }
Box2dFixture* OnCollision::lastOwnFixture() const { return Actions::liveComponent<Box2dFixture>(m_lastOwnFixture); }

void OnCollision::onPostSolve(const ContactInfo& info) {
    if (!isActive() || !info.contact || !info.impulse || info.impulse->count <= 0) return;
    // Only the first contact point is measured, also when the contact has two.
    f32 strength = info.impulse->normalImpulses[0];
    if (massIndependent) {
        // A body without mass (static, kinematic) has no change of velocity
        // to speak of: its hit is measured by the impulse itself rather
        // than by a division that would pass every threshold.
        const f32 mass = info.ownB2Fixture->GetBody()->GetMass();
        // Impulse divided by mass is the change in velocity. An impulse of 3 on mass 10 gives 0.3
        // and passes a threshold of 0.2; on mass 20 it gives 0.15 and does not.
        if (mass > 0.0f) strength /= mass;
    }
    // Written as a negated >= so that a strength that is not a number is rejected too.
    if (!(strength >= threshold)) return;
    const f32 now = MotionClock::engine().currentTime();
    // An equal difference is rejected as well: after a hit at 10.0 with minInterval 0.5, one at
    // 10.5 is dropped and one at 10.6 counts. Even with minInterval 0, only the first passing
    // contact at a given clock time is kept, which need not be the strongest.
    if (now - m_lastImpactTime <= minInterval) return;
    if (!m_nodes.empty()) {
        // An empty list admits everything. With names given, a contact whose other side has no
        // fixture component or no node is dropped, as it has no name to compare.
        const Node* other = info.otherFixture ? info.otherFixture->getNode() : nullptr;
        if (!other || !Symbol::isInList(other->name(), m_nodes)) return;
    }
    // Reached only when every test has passed, so a rejected contact neither overwrites the last
    // hit nor restarts the interval.
    m_lastImpactStrength = strength;
    m_lastImpactTime = now;
    m_lastImpactPoint = Box2dManager::contactPoint(info, 0);
    // Handles and not pointers, because the other body may be destroyed before a listener asks for
    // it; the getters then give null.
    m_lastOtherBody = onCollisionHandleOf(info.otherBody);
    m_lastOtherFixture = onCollisionHandleOf(info.otherFixture);
    m_lastOwnFixture = onCollisionHandleOf(info.ownFixture);
    // Box2D keeps its world locked while it solves contacts, so the reaction is left to update,
    // where listeners may create or destroy bodies.
    m_pending = true;
}

void OnCollision::update(u32 phase) {
    if (phase != UpdatePhase::FixedPostPhysics || !m_pending) return;
    // Runs for each recorded hit, even when the event name is empty and nothing is sent.
    onImpact();
    if (!event.empty() && m_node) EventManager::instance().send(m_node, event.c_str(), this);
    m_pending = false;
}

} // namespace TUL
