/*
 * Each run of pick() draws an animation number into picked, sends "idleChanged" and schedules the
 * next run, so one call on entering the state starts a chain of draws. A single task carries that
 * chain: the init stages make it, every interval reuses it, leaving only stops it and release
 * destroys it. The picked1 to picked5 properties are views of the one number, so at most one of
 * them is true at a time.
 */
#include "Kestrane/behaviours/PickIdleAnimationBehaviour.h"

#include <cstdlib>
#include "Kestrane/creatures/CreatureValues.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(PickIdleAnimationBehaviour, UpdatePhase::None)

void PickIdleAnimationBehaviour::registerProperties() {
    // Five is the highest number that has a property of its own; a draw of 6 would leave picked1
    // to picked5 all false.
    const char* countHint = "step=1 min=0 max=5";
    const PropertyRegistrar<Def> defs{"PickIdleAnimationBehaviour::Def"};
    defs.field<u32>(ValueType::U32, "animationCount", countHint, &Def::animationCount, 3u);
    defs.field<V2f>(ValueType::Vec2f, "intervalRange", "", &Def::intervalRange, V2f(2.0f, 8.0f));
    const PropertyRegistrar<PickIdleAnimationBehaviour> own{"PickIdleAnimationBehaviour"};
    own.field<u32>(ValueType::U32, "animationCount", countHint, &PickIdleAnimationBehaviour::animationCount, 3u);
    own.field<V2f>(ValueType::Vec2f, "intervalRange", "", &PickIdleAnimationBehaviour::intervalRange,
                   V2f(2.0f, 8.0f));
    own.ro<bool, &PickIdleAnimationBehaviour::picked1>(ValueType::Bool, "picked1");
    own.ro<bool, &PickIdleAnimationBehaviour::picked2>(ValueType::Bool, "picked2");
    own.ro<bool, &PickIdleAnimationBehaviour::picked3>(ValueType::Bool, "picked3");
    own.ro<bool, &PickIdleAnimationBehaviour::picked4>(ValueType::Bool, "picked4");
    own.ro<bool, &PickIdleAnimationBehaviour::picked5>(ValueType::Bool, "picked5");
}

void PickIdleAnimationBehaviour::makeTask() {
    // Stage 0, stage 1 and each reinit come through here. Replacing a live task would lose the
    // handle needed to cancel it, while it could still call pick().
    if (TaskManager::instance().isValid(m_pickTask)) return;
    m_pickTask = (new Task0<void, PickIdleAnimationBehaviour>(this, &PickIdleAnimationBehaviour::pick))->handle();
}

void PickIdleAnimationBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    Behaviour::onInitStage(def, stage);
    if (stage == 0) {
        makeTask();
    } else if (stage == 1) {
        picked = 0;
        makeTask();
    }
}

void PickIdleAnimationBehaviour::release() {
    Behaviour::release();
    // True destroys the task, which was made with a pointer to this component; leave() passes
    // false and keeps it for the next entry.
    TaskManager::instance().cancel(m_pickTask, true);
    m_pickTask = PoolHandle();
}

u32 PickIdleAnimationBehaviour::pickFromDraw(i32 draw, u32 count) {
    if (count == 0) return 0;
    // With count 3, a draw of half the divisor gives 0.5 * 3 + 1 = 2.5, cut to 2, and a draw of 0
    // gives 1. A draw equal to the divisor gives 4, which the next line brings back to 3.
    const u32 number = static_cast<u32>(static_cast<f64>(draw) / randomDivisor * static_cast<f64>(count) + 1.0);
    return number > count ? count : number;
}

void PickIdleAnimationBehaviour::pick() {
    if (animationCount > 0) {
        picked = pickFromDraw(std::rand(), animationCount);
        // The number is stored before the event goes out, so listeners that read picked1 to
        // picked5 see the new draw. The same number can come up twice running and is announced
        // again.
        if (m_node) EventManager::instance().send(m_node, "idleChanged", this);
    }
    // A listener may have released the behaviour.
    if (state() == 0) return;
    // Reached with no animations too, so a count raised later takes effect at the next run without
    // entering the state again.
    TaskManager::instance().schedule(m_pickTask, false, false, randomRange(intervalRange.x, intervalRange.y));
}

void PickIdleAnimationBehaviour::enter(void* previousState) {
    Behaviour::enter(previousState);
    pick();
}

void PickIdleAnimationBehaviour::leave(void* nextState) {
    Behaviour::leave(nextState);
    picked = 0;
    TaskManager::instance().cancel(m_pickTask, false);
}

void PickIdleAnimationBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base gets false because the reinit has to wait until the fields below are copied; stage
    // 1 then runs once, at the end.
    Behaviour::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    animationCount = own->animationCount;
    intervalRange = own->intervalRange;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void PickIdleAnimationBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Behaviour::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->animationCount = animationCount;
    own->intervalRange = intervalRange;
}

Component::Def* PickIdleAnimationBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PickIdleAnimationBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
