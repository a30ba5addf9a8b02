/*
 * Blows wind into a fixed set of grid cells in a repeating cycle driven by two tasks. startBlow
 * fixes the force and the length of a blow, and update then raises the cells' force frame by frame
 * until it is full. At that point update schedules stopBlow, which zeroes the cells and schedules
 * the next startBlow, so the two tasks hand over to one another. Between the end of the ramp and
 * the stop nothing is written: the cells keep the last force. With blowOnActivate, applyActive
 * takes the place of both tasks.
 */
#include "Kestrane/wind/LocalWindGust.h"

#include <cmath>
#include "components/box2d/Box2dFixture.h"
#include "components/fluid/ForceGrid.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(LocalWindGust, UpdatePhase::FrameRender)

namespace {
using GustTask = Task0<void, LocalWindGust>;

// The start of a blow and its ramp must read the same clock, or the elapsed time in update means
// nothing.
f32 localWindGustCurrentTime() { return MotionClock::engine().currentTime(); }

bool localWindGustFinite(const V2f& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
} // namespace

// Names, types and defaults are registered twice, for the Def and for the live component, and
// repeat the initial values in the header. A changed default has to be changed in all these
// places.
void LocalWindGust::registerProperties() {
    const PropertyRegistrar<Def> defs{"LocalWindGust::Def"};
    defs.field<V2f>(ValueType::Vec2f, "blowDirection", "", &Def::blowDirection, V2f(0.0f, 0.0f));
    defs.field<f32>(ValueType::F32, "blowStrength", "step=0.25 min=0 max=50", &Def::blowStrength, 5.0f);
    defs.field<V2f>(ValueType::Vec2f, "blowDuration", "", &Def::blowDuration, V2f(1.0f, 1.0f));
    defs.field<V2f>(ValueType::Vec2f, "blowPause", "", &Def::blowPause, V2f(2.0f, 2.0f));
    defs.field<f32>(ValueType::F32, "startUpDuration", "step=0.1 min=0", &Def::startUpDuration, 0.2f);
    defs.field<bool>(ValueType::Bool, "blowOnActivate", "", &Def::blowOnActivate, false);
    defs.field<bool>(ValueType::Bool, "blowOnLevelStart", "", &Def::blowOnLevelStart, false);
    using G = LocalWindGust;
    const PropertyRegistrar<G> live{"LocalWindGust"};
    live.field<V2f>(ValueType::Vec2f, "blowDirection", "", &G::blowDirection, V2f(0.0f, 0.0f));
    live.field<f32>(ValueType::F32, "blowStrength", "step=0.25 min=0 max=50", &G::blowStrength, 5.0f);
    live.field<V2f>(ValueType::Vec2f, "blowDuration", "", &G::blowDuration, V2f(1.0f, 1.0f));
    live.field<V2f>(ValueType::Vec2f, "blowPause", "", &G::blowPause, V2f(2.0f, 2.0f));
    live.field<f32>(ValueType::F32, "startUpDuration", "step=0.1 min=0", &G::startUpDuration, 0.2f);
    live.field<bool>(ValueType::Bool, "blowOnActivate", "", &G::blowOnActivate, false);
    live.field<bool>(ValueType::Bool, "blowOnLevelStart", "", &G::blowOnLevelStart, false);
}

const char* LocalWindGust::nodeName() const { return m_node ? m_node->fullName().c_str() : ""; }

void LocalWindGust::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // The pool reuses objects: nothing of a former life is this gust's.
        dropTasks();
        // Both tasks hold this component and are made before any later stage can schedule them.
        m_startTask = (new GustTask(this, &LocalWindGust::startBlow))->handle();
        m_stopTask = (new GustTask(this, &LocalWindGust::stopBlow))->handle();
        m_blowForce = V2f(0.0f, 0.0f);
        m_blowLevel = 0.0f;
        m_blowStart = 0.0f;
        m_blowLength = 0.0f;
        m_blowing = false;
        m_blowStartedEvent = Symbol();
        m_blowStoppedEvent = Symbol();
        m_grid.clear();
        m_gustCells.clear();
        m_toldNoFixture = false;
        m_toldStartUp = false;
    } else if (stage == 3) {
        EventManager& events = EventManager::instance();
        if (Event* started = events.getNodeEvent(m_node, "blowStarted")) m_blowStartedEvent = started->key();
        if (Event* stopped = events.getNodeEvent(m_node, "blowStopped")) m_blowStoppedEvent = stopped->key();
        // The binding comes before collectCells, which takes its grid from it.
        m_grid.bindLevelGrid();
        if (!m_grid.grid())
            TUL_LOG_ERROR("LocalWindGust on '%s': the level has no node 'forceGrid' with a ForceGrid; it blows into "
                          "no cell",
                          nodeName());
        collectCells();
    } else if (stage == 4) {
        // The first blow comes without the test for a negative pause.
        if (!blowOnActivate) scheduleTask(m_startTask, randomRange(blowPause.x, blowPause.y) - startUp());
        // Events and cells were set up in stage 3, so this blow can use them. With blowOnActivate
        // set as well, update schedules no stop and the blow lasts until a deactivation.
        if (blowOnLevelStart) startBlow();
    }
}

// Passing true destroys the tasks as well; applyActive passes false, which keeps them for the next
// schedule. The handles are emptied so that nothing refers to a destroyed task.
void LocalWindGust::dropTasks() {
    TaskManager& tasks = TaskManager::instance();
    tasks.cancel(m_startTask, true);
    tasks.cancel(m_stopTask, true);
    m_startTask = PoolHandle();
    m_stopTask = PoolHandle();
}

void LocalWindGust::release() {
    // The tasks go first: one that fired later would call into a released component.
    dropTasks();
    m_gustCells.clear();
    m_grid.clear();
    Component::release();
}

u32 LocalWindGust::applyActive(bool active) {
    const u32 result = Component::applyActive(active);
    // Before stage 3 the event keys and cells are not there yet, so an early activation starts no
    // blow.
    if (m_initStage < 3 || !blowOnActivate) return result;
    if (active) {
        startBlow();
    } else {
        TaskManager& tasks = TaskManager::instance();
        if (m_blowing) stopBlow();
        tasks.cancel(m_stopTask, false);
        // stopBlow scheduled the next blow: an activated gust has none.
        tasks.cancel(m_startTask, false);
    }
    return result;
}

void LocalWindGust::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    // The base gets false because the re-initialisation has to wait until the fields below are
    // copied.
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    blowDirection = def->blowDirection;
    blowStrength = def->blowStrength;
    blowDuration = def->blowDuration;
    blowPause = def->blowPause;
    startUpDuration = def->startUpDuration;
    blowOnActivate = def->blowOnActivate;
    blowOnLevelStart = def->blowOnLevelStart;
    // Stage 1 has no branch in onInitStage here, so the cells, the tasks and a running blow stay
    // as they are. New values count from their next use, such as the direction at the next
    // startBlow.
    if (reinit) onInitStage(nullptr, 1);
}

void LocalWindGust::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->blowDirection = blowDirection;
    def->blowStrength = blowStrength;
    def->blowDuration = blowDuration;
    def->blowPause = blowPause;
    def->startUpDuration = startUpDuration;
    def->blowOnActivate = blowOnActivate;
    def->blowOnLevelStart = blowOnLevelStart;
}

Component::Def* LocalWindGust::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

// One shared instance, made at the first call and kept; callers must not delete it.
const Component::Def* LocalWindGust::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

f32 LocalWindGust::startUp() {
    // A NaN fails this comparison too and ends up as 0, like a negative value.
    if (startUpDuration >= 0.0f) return startUpDuration;
    // A ramp that runs backwards (or is no number) would never reach the
    // full strength, and the blow would never stop.
    if (!m_toldStartUp)
        TUL_LOG_ERROR("LocalWindGust on '%s': startUpDuration %g is taken as 0", nodeName(),
                      static_cast<double>(startUpDuration));
    m_toldStartUp = true;
    return 0.0f;
}

void LocalWindGust::scheduleTask(PoolHandle task, f32 delay) {
    if (!std::isfinite(delay)) {
        TUL_LOG_ERROR("LocalWindGust on '%s': a delay of %g seconds is taken as none", nodeName(),
                      static_cast<double>(delay));
        delay = 0.0f;
    }
    TaskManager& tasks = TaskManager::instance();
    // A level unload takes every task; a gust that outlives it gets its
    // task made anew.
    const TaskBase* live = tasks.getTask(task);
    if (!live || live->pendingDelete()) {
        // The handle tells which of the two tasks is meant. This is settled before it is replaced,
        // since both the callback and the field to refresh depend on it.
        const bool start = task == m_startTask;
        task = (new GustTask(this, start ? &LocalWindGust::startBlow : &LocalWindGust::stopBlow))->handle();
        (start ? m_startTask : m_stopTask) = task;
    }
    tasks.schedule(task, false, false, delay);
}

void LocalWindGust::scheduleNextBlow() {
    // The start-up is taken off so that full strength, not the first breath, falls at the end of
    // the pause: a pause of 2 with a start-up of 0.2 starts the blow after 1.8 seconds.
    scheduleTask(m_startTask, randomRange(blowPause.x, blowPause.y) - startUp());
}

void LocalWindGust::collectCells() {
    // Cleared before the early returns, so that a lost grid or fixture leaves no old indices
    // behind.
    m_gustCells.clear();
    ForceGrid* grid = m_grid.grid();
    if (!grid || !m_node) return;
    auto* fixture = m_node->getComponent<Box2dFixture>();
    if (!fixture) {
        if (!m_toldNoFixture)
            TUL_LOG_ERROR("LocalWindGust on '%s' has no Box2dFixture; it blows into no cell", nodeName());
        m_toldNoFixture = true;
        return;
    }
    // The world bounds are a box around the node, hence the test of each point against the fixture
    // itself. Several points can fall into one cell; the set keeps its index once.
    forEachSamplePoint(*grid, m_node->getWorldBounds(), 1.0f, [&](const V2f& point) {
        ForceGrid::Cell* cell = nullptr;
        u32 index = 0;
        if (fixture->testPoint(point) && grid->findCell(point, &cell) && cellIndex(*grid, cell, index))
            m_gustCells.insert(index);
    });
}

ForceGrid* LocalWindGust::currentGrid() {
    // Indices from an earlier layout would name the wrong cells, so they are collected again
    // before the grid is handed out.
    if (!m_grid.keepCells()) collectCells();
    return m_grid.grid();
}

void LocalWindGust::writeForce(const V2f& force) {
    ForceGrid* grid = currentGrid();
    if (!grid) return;
    // Only the dynamic force: the fading fields stay as they are.
    for (u32 index : m_gustCells)
        if (ForceGrid::Cell* cell = cellAt(*grid, index)) cell->dynamicForce = force;
}

void LocalWindGust::startBlow() {
    m_blowing = true;
    // A level below 1 is what lets update work on this blow. The cells are first written there,
    // not here.
    m_blowLevel = 0.0f;
    m_blowStart = localWindGustCurrentTime();
    m_blowLength = randomRange(blowDuration.x, blowDuration.y);
    V2f d = blowDirection;
    const f32 length = std::sqrt(d.x * d.x + d.y * d.y);
    // A zero direction is left as it is, which avoids a division by zero and gives a blow without
    // force. Otherwise only the direction counts, not its length: (3, 4) with strength 5 becomes
    // (0.6, 0.8) and then the force (3, 4).
    if (length != 0.0f) d = d / length;
    m_blowForce = d * blowStrength;
    if (!localWindGustFinite(m_blowForce)) {
        TUL_LOG_ERROR("LocalWindGust on '%s': direction (%g, %g) with strength %g gives no force; it blows none",
                      nodeName(), static_cast<double>(blowDirection.x), static_cast<double>(blowDirection.y),
                      static_cast<double>(blowStrength));
        m_blowForce = V2f(0.0f, 0.0f);
    }
    EventManager::instance().sendKey(m_blowStartedEvent, this);
}

void LocalWindGust::stopBlow() {
    // Cleared first, so that update does not write force into the cells again.
    m_blowing = false;
    writeForce(V2f(0.0f, 0.0f));
    // Only the minimum is tested: a pause of (-1, 5) ends the cycle, although a draw from it could
    // be positive.
    if (blowPause.x >= 0.0f) scheduleNextBlow();
    EventManager::instance().sendKey(m_blowStoppedEvent, this);
}

void LocalWindGust::update(u32 phase) {
    // Once the level is 1 this returns at once, so the stop is scheduled a single time per blow.
    if (phase != UpdatePhase::FrameRender || !m_blowing || !(m_blowLevel < 1.0f)) return;
    const f32 ramp = startUp();
    bool complete = false;
    V2f force(0.0f, 0.0f);
    // True for a ramp of 0 and for one too small to change the clock value in single precision,
    // such as 0.00001 at a time of 1000. Such a blow is at full strength at once, and the division
    // below is avoided.
    if (m_blowStart + ramp == m_blowStart) {
        complete = true;
    } else {
        const f32 t = (localWindGustCurrentTime() - m_blowStart) / ramp;
        // The clock can stand before the start; the force then stays zero.
        if (t < 0.0f) {
            m_blowLevel = 0.0f;
        } else if (t > 1.0f) {
            complete = true;
        } else {
            // A quadratic ease-in.
            m_blowLevel = t * t;
            // Half way through a ramp of 0.2, at 0.1 seconds, t is 0.5 and the level 0.25, so a
            // strength of 5 blows with 1.25.
            if (m_blowLevel >= 1.0f)
                complete = true;
            else
                force = m_blowForce * m_blowLevel;
        }
    }
    if (complete) {
        m_blowLevel = 1.0f;
        m_blowStart = 0.0f;
        force = m_blowForce;
        // A gust that follows its activation blows until it is deactivated.
        if (!blowOnActivate) scheduleTask(m_stopTask, m_blowLength);
    }
    writeForce(force);
}

} // namespace TulvarGames
