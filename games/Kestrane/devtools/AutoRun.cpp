/*
 * Turns each "roundStarts" event into a delayed level change, so that levels follow one another
 * without input. Stage 3 of the set-up connects the event; its handler schedules a task that calls
 * changeLevel, and the settings are read when that task runs. The task handles kept in m_pending
 * link scheduling, counting and cancelling, and release cancels what is left.
 */
#include "Kestrane/devtools/AutoRun.h"

#include <algorithm>
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(AutoRun, UpdatePhase::None)

void AutoRun::registerProperties() {
    // The defaults here repeat the initialisers of Def and of the component in the header; change
    // all three together.
    const PropertyRegistrar<Def> defs{"AutoRun::Def"};
    defs.field<bool>(ValueType::Bool, "printMemStats", "", &Def::printMemStats, false);
    defs.field<bool>(ValueType::Bool, "repeatLevel", "", &Def::repeatLevel, true);
    defs.field<f32>(ValueType::F32, "duration", "", &Def::duration, 5.0f);
    defs.field<bool>(ValueType::Bool, "everything", "", &Def::everything, false);

    const PropertyRegistrar<AutoRun> own{"AutoRun"};
    own.field<bool>(ValueType::Bool, "printMemStats", "", &AutoRun::printMemStats, false);
    own.field<bool>(ValueType::Bool, "repeatLevel", "", &AutoRun::repeatLevel, true);
    own.field<f32>(ValueType::F32, "duration", "", &AutoRun::duration, 5.0f);
    own.field<bool>(ValueType::Bool, "everything", "", &AutoRun::everything, false);
}

void AutoRun::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // Stage 3 appends to levelKinds, so without this a repeated set-up would list the kind
        // twice.
        levelKinds.clear();
        m_pending.clear();
        return;
    }
    if (stage != 3) return;
    EventManager& events = EventManager::instance();
    Event* starts = events.getEvent(Symbol("roundStarts"));
    // The isConnected test keeps a second pass through stage 3 from scheduling two changes per
    // round.
    if (starts && !starts->isConnected(this)) {
        starts->connect(this, [](void* self, void*) { static_cast<AutoRun*>(self)->onRoundStarts(); });
        events.addListener(this, starts);
    }
    levelKinds.push_back(Symbol("Singleplayer"));
}

void AutoRun::release() {
    TaskManager& tasks = TaskManager::instance();
    // The tasks hold a plain pointer to this component, so they are cancelled before the base
    // releases it, while m_pending still names them.
    for (PoolHandle task : m_pending) tasks.cancel(task, true);
    m_pending.clear();
    levelKinds.clear();
    Component::release();
}

void AutoRun::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    printMemStats = own->printMemStats;
    repeatLevel = own->repeatLevel;
    duration = own->duration;
    everything = own->everything;
    // Runs last, once this class's fields are set; stage 1 touches neither the level kinds nor the
    // event connection.
    if (reinit) onInitStage(nullptr, 1);
}

void AutoRun::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->printMemStats = printMemStats;
    own->repeatLevel = repeatLevel;
    own->duration = duration;
    own->everything = everything;
}

Component::Def* AutoRun::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* AutoRun::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Asks the task manager rather than taking the list's size, since handles of finished tasks stay
// in m_pending until the next round starts.
u32 AutoRun::pendingCount() const {
    const TaskManager& tasks = TaskManager::instance();
    return static_cast<u32>(std::count_if(m_pending.begin(), m_pending.end(),
                                          [&](PoolHandle task) { return tasks.isScheduled(task); }));
}

void AutoRun::onRoundStarts() {
    TaskManager& tasks = TaskManager::instance();
    // Tasks that ran are gone with their handles.
    std::erase_if(m_pending, [&](PoolHandle task) { return !tasks.isValid(task); });
    auto* task = new Task0<void, AutoRun>(this, &AutoRun::changeLevel);
    m_pending.push_back(tasks.schedule(task->handle(), true, false, duration));
}

void AutoRun::changeLevel() {
    GameStateManager& states = GameStateManager::instance();
    // repeatLevel wins over everything when both are set.
    if (repeatLevel) {
        states.restartLevel();
    } else if (everything) {
        states.changeToLevelIndex(states.currentLevelIndex + 1);
    } else if (!levelKinds.empty()) {
        const f64 n = static_cast<f64>(levelKinds.size());
        // The non-empty test above keeps size() - 1 from wrapping round. With one kind the product
        // is 0, giving index 0; with three, a fraction of 0.6 gives 1.2, cut to 1.
        const std::size_t index = std::min(levelKinds.size() - 1, static_cast<std::size_t>(
                                                                      randomFraction() * (n - 1.0)));
        states.requestRandomLevel(levelKinds[index], true);
    }
}

} // namespace TulvarGames
