/*
 * Steers the node away from the intruder through its Navigate. After enter, each fixed logic pass
 * keeps to a running evacuation, looks for an evacuation spot when the present target is
 * unreachable, or computes a flee point and sends it if it differs enough from the target.
 * evacuateStep links these: 0 means plain fleeing, another value marks an evacuation and tells
 * where the angle search goes on. The deviation task sets the swerve angle, which the flee pass
 * relaxes and evacuate clears. Navigate and Pathfinder are held as handles from stage 3 and
 * resolved at each use.
 */
#include "components/ai/FleeIntruderBehaviour.h"

#include <cmath>
#include "components/ai/LiveComponent.h"
#include "components/ai/Navigate.h"
#include "components/ai/Pathfinder.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "graphics/DebugDraw.h"
#include "utils/Random.h"

namespace TUL {

TUL_REGISTER_COMPONENT(FleeIntruderBehaviour, UpdatePhase::FixedLogic | UpdatePhase::DebugDraw)

namespace {

constexpr f32 fleeIntruderBehaviourKDegrees = 3.14159265358979323846f / 180.0f;
// A swerve relaxes from 90 degrees to 0 in 1.5 s of passes at 180 a second.
constexpr f32 kRelaxPerPass = (-90.0f / 1.5f) * (1.0f / 180.0f);
constexpr u32 kEvacuateStepDegrees = 5;

V2f fleeIntruderBehaviourRotated(V2f v, f32 degrees) {
    const f32 a = degrees * fleeIntruderBehaviourKDegrees;
    const f32 c = std::cos(a);
    const f32 s = std::sin(a);
    return V2f(v.x * c - v.y * s, v.x * s + v.y * c);
}

f32 fleeIntruderBehaviourNow() { return MotionClock::engine().currentTime(); }

} // namespace

void FleeIntruderBehaviour::registerProperties() {
    using F = FleeIntruderBehaviour;
    const PropertyRegistrar<Def> defs{"FleeIntruderBehaviour::Def"};
    defs.field<V2f>(ValueType::Vec2f, "deviationPauseRange", "", &Def::deviationPauseRange, V2f(5.0f, 20.0f));
    defs.field<bool>(ValueType::Bool, "deviate", "", &Def::deviate, true);
    defs.field<f32>(ValueType::F32, "fleeDistance", "", &Def::fleeDistance, 40.0f);
    defs.field<f32>(ValueType::F32, "minimumWeightEvacuate", "step=2 min=0 max=300", &Def::minimumWeightEvacuate,
                    110.0f);
    defs.field<f32>(ValueType::F32, "minimumEvacuateTime", "step=0.1 min=0 max=10", &Def::minimumEvacuateTime, 1.0f);
    const PropertyRegistrar<F> own{"FleeIntruderBehaviour"};
    own.field<V2f>(ValueType::Vec2f, "deviationPauseRange", "", &F::deviationPauseRange, V2f(5.0f, 20.0f));
    own.field<bool>(ValueType::Bool, "deviate", "", &F::deviate, true);
    own.field<f32>(ValueType::F32, "fleeDistance", "", &F::fleeDistance, 40.0f);
    own.field<f32>(ValueType::F32, "minimumWeightEvacuate", "step=2 min=0 max=300", &F::minimumWeightEvacuate,
                   110.0f);
    own.field<f32>(ValueType::F32, "minimumEvacuateTime", "step=0.1 min=0 max=10", &F::minimumEvacuateTime, 1.0f);
}

void FleeIntruderBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    IntruderBehaviour::onInitStage(def, stage);
    if (stage == 0) {
        evacuateStep = 0;
        evacuateTarget = V2f(0.0f, 0.0f);
        evacuateStartTime = 0.0f;
        deviationAngle = 0.0f;
        deviationSide = 1;
        // Made only when no valid task is held, so running stage 0 again doesn't add a second one.
        if (!TaskManager::instance().isValid(m_deviationTask))
            m_deviationTask =
                (new Task0<void, FleeIntruderBehaviour>(this, &FleeIntruderBehaviour::changeDeviation))->handle();
        m_navigate = PoolHandle();
        m_navigateType = 0;
        m_pathfinder = PoolHandle();
    } else if (stage == 3 && m_node) {
        Component* found = m_node->getComponent(static_cast<u16>(Pathfinder::s_componentType.id));
        m_pathfinder = found ? found->handle() : PoolHandle();
        found = m_node->findComponent(static_cast<u16>(Navigate::s_componentType.id), true, Symbol(), false, false);
        m_navigate = found ? found->handle() : PoolHandle();
        // navigate() resolves the handle by this type id, so it is that of the component found
        // rather than a fixed one.
        m_navigateType = found ? found->getType()->id : 0;
    }
}

void FleeIntruderBehaviour::release() {
    TaskManager::instance().cancel(m_deviationTask, true);
    m_deviationTask = PoolHandle();
    IntruderBehaviour::release();
}

Navigate* FleeIntruderBehaviour::navigate() const {
    return static_cast<Navigate*>(liveComponent(m_navigateType, m_navigate));
}

Pathfinder* FleeIntruderBehaviour::pathfinder() const {
    return static_cast<Pathfinder*>(liveComponent(Pathfinder::s_componentType.id, m_pathfinder));
}

void FleeIntruderBehaviour::scheduleDeviation() {
    const f32 r = randomRange(0.0f, 1.0f);
    // A linear step into the range: with 5 to 20 and r = 0.4 the delay is 5 + 0.4 * 15 = 11.
    const f32 delay = deviationPauseRange.x + r * (deviationPauseRange.y - deviationPauseRange.x);
    TaskManager::instance().schedule(m_deviationTask, false, false, delay);
}

void FleeIntruderBehaviour::enter(void* /*previousState*/) {
    applyActive(true);
    deviationAngle = 0.0f;
    evacuateStep = 0;
    // Makes the first pass send a flee point at once; without it that pass would judge
    // targetReachable for a target set before this state.
    firstUpdate = true;
    if (deviate) scheduleDeviation();
}

void FleeIntruderBehaviour::leave(void* /*nextState*/) {
    applyActive(false);
    // The handle is kept, for the next enter schedules the same task again.
    if (deviate) TaskManager::instance().cancel(m_deviationTask, false);
}

void FleeIntruderBehaviour::changeDeviation() {
    // Angle and side carry the same sign, so their product is the size of the swerve on either
    // side; flee and draw test that.
    if (randomRange(0.0f, 1.0f) > 0.5f) {
        deviationAngle = 90.0f;
        deviationSide = 1;
    } else {
        deviationAngle = -90.0f;
        deviationSide = -1;
    }
    scheduleDeviation();
}

void FleeIntruderBehaviour::update(u32 phase) {
    Node* from = intruder();
    if (!from || !m_node) return;
    if (phase == UpdatePhase::DebugDraw) {
        if (Tulvar::instance().debugStageActive()) draw();
        return;
    }
    if (phase == UpdatePhase::FixedLogic) flee(from);
}

void FleeIntruderBehaviour::flee(Node* from) {
    Navigate* own = navigate();
    const V2f position = m_node->position();
    const V2f diff = position - from->position();
    const f32 d = std::sqrt(diff.x * diff.x + diff.y * diff.y);

    // Comes before the minimum time below: when the evacuation spot itself proves unreachable, the
    // search moves on at once.
    if (!firstUpdate && own && !own->targetReachable) {
        evacuate();
        return;
    }
    // Holds the evacuation until its time is up or the spot is reached. Going back to the flee
    // point sooner could lead to the same wall again.
    if (evacuateStep != 0 && fleeIntruderBehaviourNow() - evacuateStartTime < minimumEvacuateTime && !(own && own->targetReached()))
        return;
    evacuateStep = 0;

    // On top of the intruder there is no direction to normalise, so the flight goes along the x
    // axis.
    fleeVector = d < 1e-6f ? V2f(fleeDistance, 0.0f) : V2f(diff.x / d * fleeDistance, diff.y / d * fleeDistance);
    V2f away = fleeVector;
    // The step leads towards 0 on either side: 90 becomes about 89.67 with side 1, -90 becomes
    // about -89.67 with side -1. Once the swerve is used up, the flee vector is taken unturned.
    if (static_cast<f32>(deviationSide) * deviationAngle > 1e-6f) {
        deviationAngle += static_cast<f32>(deviationSide) * kRelaxPerPass;
        away = fleeIntruderBehaviourRotated(fleeVector, deviationAngle);
    }
    const V2f point = position + away;
    if (own) {
        const V2f target = own->target();
        const V2f off = point - target;
        // The tolerance grows with the distance to the intruder, which saves path requests while
        // it is far: at 50 the point must be more than 5 off the target, at 10 more than 1.
        if (firstUpdate || std::sqrt(off.x * off.x + off.y * off.y) > d / 10.0f) own->navigateTo(point);
    }
    firstUpdate = false;
}

void FleeIntruderBehaviour::evacuate() {
    deviationAngle = 0.0f;
    const Pathfinder* finder = pathfinder();
    Navigate* own = navigate();
    if (!finder || !own) return;
    // Half the flee distance but at least 10: 40 gives 20, 12 gives 10.
    const f32 radius = std::max(10.0f, fleeDistance * 0.5f);
    const f32 length = std::sqrt(fleeVector.x * fleeVector.x + fleeVector.y * fleeVector.y);
    // A flee distance of 0 leaves a zero vector, kept as it is to avoid dividing by 0; the
    // candidates are then the creature's own position.
    const V2f base = length > 0.0f ? V2f(fleeVector.x / length, fleeVector.y / length) : fleeVector;
    const V2f position = m_node->position();
    while (true) {
        // Kept between calls, so the search after an unreachable spot goes on with the next angle.
        // The sides alternate while it widens: +5, -10, +15, -20, up to -180 at step 36. Step 37
        // gives 185, which ends the search without a new target; the count returns to 0 and a
        // later call begins again at 5.
        ++evacuateStep;
        const u32 degrees = evacuateStep * kEvacuateStepDegrees;
        if (degrees > 180) {
            evacuateStep = 0;
            return;
        }
        const f32 signedAngle = (evacuateStep % 2 == 1) ? static_cast<f32>(degrees) : -static_cast<f32>(degrees);
        const V2f direction = fleeIntruderBehaviourRotated(base, signedAngle);
        const V2f candidate(position.x + direction.x * radius, position.y + direction.y * radius);
        // The default limit of 110 lies between the grid's 100 for a free cell and its 150 near
        // walls.
        if (finder->isBelowCost(candidate, false, minimumWeightEvacuate)) {
            evacuateTarget = candidate;
            own->navigateTo(candidate);
            evacuateStartTime = fleeIntruderBehaviourNow();
            return;
        }
    }
}

// Red is the straight flee vector and green the swerved one, both shown only during a swerve;
// magenta leads to the evacuation spot.
void FleeIntruderBehaviour::draw() {
    const V2f position = m_node->position();
    if (static_cast<f32>(deviationSide) * deviationAngle > 1e-6f) {
        drawLine(position, position + fleeVector, color4f(1.0f, 0.0f, 0.0f, 1.0f));
        drawLine(position, position + fleeIntruderBehaviourRotated(fleeVector, deviationAngle), color4f(0.0f, 1.0f, 0.0f, 1.0f));
    }
    if (evacuateStep != 0) {
        const color4f magenta(1.0f, 0.0f, 1.0f, 1.0f);
        drawLine(position, evacuateTarget, magenta);
        drawCircle(evacuateTarget, magenta, false, V2f(0.0f, 0.0f), 52, 2.0f, 7.0f);
    }
}

void FleeIntruderBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // Read without reinit, which waits until the fields below hold their checked values.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    bindState(own->state);
    // Each of these ends in the flight's target or a task's delay: one that
    // is no number would send the creature nowhere, every plan.
    const Def defaults;
    deviationPauseRange = own->deviationPauseRange;
    // One bad end replaces both, so a range is never mixed from the definition and the defaults.
    if (!std::isfinite(deviationPauseRange.x) || !std::isfinite(deviationPauseRange.y)) {
        DataChecks::report(this, "deviationPauseRange",
                           DataChecks::text(deviationPauseRange.x) + " " + DataChecks::text(deviationPauseRange.y),
                           "is not a finite range",
                           "it takes " + DataChecks::text(defaults.deviationPauseRange.x) + " " +
                               DataChecks::text(defaults.deviationPauseRange.y));
        deviationPauseRange = defaults.deviationPauseRange;
    }
    deviate = own->deviate;
    fleeDistance = DataChecks::finite(this, "fleeDistance", own->fleeDistance, defaults.fleeDistance);
    minimumWeightEvacuate =
        DataChecks::finite(this, "minimumWeightEvacuate", own->minimumWeightEvacuate, defaults.minimumWeightEvacuate);
    minimumEvacuateTime =
        DataChecks::finite(this, "minimumEvacuateTime", own->minimumEvacuateTime, defaults.minimumEvacuateTime);
    // Stage 1 touches neither the task of stage 0 nor the handles of stage 3, so a running flight
    // keeps them.
    if (reinit) onInitStage(nullptr, 1);
}

void FleeIntruderBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    IntruderBehaviour::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->deviationPauseRange = deviationPauseRange;
    own->deviate = deviate;
    own->fleeDistance = fleeDistance;
    own->minimumWeightEvacuate = minimumWeightEvacuate;
    own->minimumEvacuateTime = minimumEvacuateTime;
}

Component::Def* FleeIntruderBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FleeIntruderBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
