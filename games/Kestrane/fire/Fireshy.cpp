/*
 * Runs a fear timer that raises a flight distance at its start and sets it back to 0 at its end.
 * Two sources feed flee(): update() polls the beacon torch, and onCollision() checks what was hit.
 * Both share m_calmDownTask, whose being scheduled is the only record that the creature is afraid.
 */
#include "Kestrane/fire/Fireshy.h"

#include "Kestrane/fire/FireSupport.h"
#include "Kestrane/fire/Torch.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/CollisionEvent.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Fireshy, UpdatePhase::FixedEarly)

void Fireshy::registerProperties() {
    const PropertyRegistrar<Def> defs{"Fireshy::Def"};
    defs.field<f32>(ValueType::F32, "fireDistance", "min=0", &Def::fireDistance, 30.0f);
    defs.field<f32>(ValueType::F32, "fearFleeTime", "min=0", &Def::fearFleeTime, 0.1f);
    defs.field<f32>(ValueType::F32, "fireFleeTime", "min=0", &Def::fireFleeTime, 3.0f);
    const PropertyRegistrar<Fireshy> own{"Fireshy"};
    own.field<f32>(ValueType::F32, "fireDistance", "min=0", &Fireshy::fireDistance, 30.0f);
    own.field<f32>(ValueType::F32, "fearFleeTime", "min=0", &Fireshy::fearFleeTime, 0.1f);
    own.field<f32>(ValueType::F32, "fireFleeTime", "min=0", &Fireshy::fireFleeTime, 3.0f);
}

void Fireshy::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_calmDownTask = PoolHandle();
        m_beacon = PoolHandle();
        return;
    }
    if (stage != 3) return;
    // The beacon is looked up at this stage and not again in update(), so a "beacon" node created
    // later goes unnoticed.
    m_beacon = PoolHandle();
    if (Node* beaconNode = Node::lookup(Symbol("beacon")))
        if (Component* torch = beaconNode->findComponent(static_cast<u16>(Torch::s_componentType.id), true,
                                                         Symbol(), true, false))
            m_beacon = torch->handle();
    joinNodeEvent(this, m_node, "onCollision", [](void* self, void* payload) {
        static_cast<Fireshy*>(self)->onCollision(static_cast<const CollisionImpact*>(payload));
    });
}

void Fireshy::release() {
    TaskManager& tasks = TaskManager::instance();
    // The timer calls calmDown() on a plain pointer to this component and must be gone before the
    // component is released.
    if (tasks.isScheduled(m_calmDownTask)) tasks.cancel(m_calmDownTask, true);
    m_calmDownTask = PoolHandle();
    m_beacon = PoolHandle();
    Component::release();
}

void Fireshy::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    fireDistance = def->fireDistance;
    fearFleeTime = def->fearFleeTime;
    fireFleeTime = def->fireFleeTime;
    if (reinit) onInitStage(nullptr, 1);
}

void Fireshy::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->fireDistance = fireDistance;
    def->fearFleeTime = fearFleeTime;
    def->fireFleeTime = fireFleeTime;
}

Component::Def* Fireshy::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Fireshy::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Resolves the handle at each use, so callers have to test for null and shouldn't keep the
// pointer.
Torch* Fireshy::beacon() const { return Actions::liveComponent<Torch>(m_beacon); }

void Fireshy::update(u32) {
    if (fearFleeTime < epsilon) return;
    Torch* torch = beacon();
    if (!torch) return;
    // Keeps the short beacon fear from replacing a longer one: after a collision with 3 s of fear,
    // the 0.1 s of the beacon waits until that has run out.
    if (TaskManager::instance().isScheduled(m_calmDownTask)) return;
    if (torch->isBurning()) flee(fearFleeTime);
}

void Fireshy::onCollision(const CollisionImpact* impact) {
    if (fireFleeTime < epsilon || !impact || !m_node) return;
    // The creature needs a Box2dBody of its own as well; without one a collision frightens nobody.
    if (!m_node->getComponent<Box2dBody>() || !impact->other) return;
    Node* other = impact->other->getNode();
    Component* torch =
        other ? other->findComponent(static_cast<u16>(Torch::s_componentType.id), true, Symbol(), true, false) : nullptr;
    if (torch && static_cast<Torch*>(torch)->isBurning()) flee(fireFleeTime);
}

void Fireshy::flee(f32 duration) {
    TaskManager& tasks = TaskManager::instance();
    // The latest call wins, whatever time was left: a second 3 s fear that starts 1 s into the
    // first ends at 4 s, not at 6 s. Without the cancel the old timer would set the distance to 0
    // at 3 s.
    if (tasks.isScheduled(m_calmDownTask)) tasks.cancel(m_calmDownTask, true);
    m_calmDownTask = (new Task0<void, Fireshy>(this, &Fireshy::calmDown))->handle();
    tasks.schedule(m_calmDownTask, true, false, duration);
    // fireDistance is read at this moment, so a change made during a fear shows from the next
    // flee() on.
    setWaitingDistance(fireDistance);
}

void Fireshy::calmDown() { setWaitingDistance(0.0f); }

void Fireshy::setWaitingDistance(f32 distance) {
    if (m_node) m_node->setComponentProperty("FlyToPosition", "waitingDistance", &distance);
}

} // namespace TulvarGames
