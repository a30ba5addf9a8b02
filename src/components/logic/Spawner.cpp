/*
 * Makes nodes from a named template on a timer (Spawner), at a named event (SpawnOnEvent) or at
 * the point of a collision (SpawnAtCollision). The three differ in what sets them off; their calls
 * meet in SpawnerBase::spawnAt, which makes, places and announces the nodes. Two guards stop
 * templates that spawn themselves: SpawnNesting bounds spawns made inside one another, and a
 * lineage of templates, handed to new spawners through spawnerMakingLineage, catches those made on
 * a later turn. Listeners run in the middle of a spawn and may end nodes or the spawner, so
 * handles are kept across that point.
 */
#include "components/logic/Spawner.h"

#include <algorithm>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/CollisionEvent.h"
#include "components/logic/SpawnNesting.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/TemplateManager.h"
#include "core/actions/ActionManager.h"
#include "core/actions/ActionTargets.h"
#include "core/actions/Composites.h"
#include "core/actions/InstantActions.h"
#include "core/actions/TimingActions.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/TaskBase.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"
#include "utils/Random.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(SpawnerBase)
TUL_REGISTER_COMPONENT(Spawner, UpdatePhase::None)
TUL_REGISTER_COMPONENT(SpawnOnEvent, UpdatePhase::None)
TUL_REGISTER_COMPONENT(SpawnAtCollision, UpdatePhase::None)

namespace {

// Needed after each direct write to a node's position, scale or rotation; spawnAt leaves it out
// where the body sets the position or angle.
void spawnerFlagTransform(Node* node) {
    node->invalidateTransform();
    node->markTransformChanged(true, true);
}

// Ends a spawned node's life. Both the node and the spawner are held by
// handle: either may be gone when the task runs.
class LifeTimeTask : public TaskBase {
public:
    LifeTimeTask(PoolHandle node, PoolHandle spawner) : m_node(node), m_spawner(spawner) {}
    void run() override {
        Node* node = Node::get(m_node);
        if (!node) return;
        // Sent while the node still exists, so that its listeners can read it.
        EventManager::instance().send(node, "nodeDestroyed", Actions::liveComponent<SpawnerBase>(m_spawner));
        // A listener may have ended it already.
        if ((node = Node::get(m_node))) Node::destroy(node, false);
    }

private:
    PoolHandle m_node;
    PoolHandle m_spawner;
};

// One turn of a timer spawner, which it finds by handle.
class SpawnTurnTask : public TaskBase {
public:
    // The amount is fixed when start() builds the task, so a change of the spawner's amount
    // reaches the turns at the next start(). A 0 is replaced in spawnAt by the amount of that
    // moment.
    SpawnTurnTask(PoolHandle spawner, u32 amount) : m_spawner(spawner), m_amount(amount) {}
    void run() override {
        if (Spawner* spawner = Actions::liveComponent<Spawner>(m_spawner)) spawner->spawnTurn(m_amount);
    }

private:
    PoolHandle m_spawner;
    u32 m_amount;
};

// The lineage of the spawn being made (its spawner's, with the template
// added): every spawner made inside it takes it at stage 0, also those a
// start-up of the spawned node makes.
const std::vector<const void*>* spawnerMakingLineage = nullptr;

// Sets the lineage for the length of one spawn and then puts the outer one back, so nested spawns
// unwind in order. It holds a bare pointer, so the vector must outlive the scope; spawnAt ensures
// this by declaring the vector first.
class SpawnerLineageScope {
public:
    explicit SpawnerLineageScope(const std::vector<const void*>* lineage) : m_outer(spawnerMakingLineage) {
        spawnerMakingLineage = lineage;
    }
    ~SpawnerLineageScope() { spawnerMakingLineage = m_outer; }
    SpawnerLineageScope(const SpawnerLineageScope&) = delete;
    SpawnerLineageScope& operator=(const SpawnerLineageScope&) = delete;

private:
    const std::vector<const void*>* m_outer;
};

// Serves both the Def and the live component, whose members carry the same names; a field added
// here must exist in both.
template <class D> void registerBaseFields(const char* owner) {
    const PropertyRegistrar<D> p{owner};
    p.template field<Symbol>(ValueType::ObjectName, "templateName", "", &D::templateName, Symbol());
    p.template field<u32>(ValueType::U32, "amount", "", &D::amount, 1u);
    p.template field<u32>(ValueType::U32, "poolSize", "", &D::poolSize, 1u);
    p.template field<f32>(ValueType::F32, "lifeTime", "", &D::lifeTime, 0.0f);
    p.template field<V2f>(ValueType::Vec2f, "offset", "", &D::offset, V2f(0.0f, 0.0f));
    p.template field<bool>(ValueType::Bool, "setRotation", "", &D::setRotation, false);
    p.template field<bool>(ValueType::Bool, "setScale", "", &D::setScale, false);
    p.template field<bool>(ValueType::Bool, "reorderZ", "", &D::reorderZ, false);
    p.template field<bool>(ValueType::Bool, "randomOffset", "", &D::randomOffset, false);
}

} // namespace

// ---- SpawnerBase ----------------------------------------------------------------------

void SpawnerBase::registerProperties() {
    registerBaseFields<Def>("SpawnerBase::Def");
    registerBaseFields<SpawnerBase>("SpawnerBase");
    PropertyManager::instance().registerProperty(
        new CallbackProperty<SpawnerBase, &SpawnerBase::spawn>("SpawnerBase", "spawn", ""));
}

void SpawnerBase::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_reportedNoCamera = false;
        // Copied, because the vector pointed to belongs to a spawnAt call and is gone by the time
        // a timer takes its later turns. A spawner made outside any spawn starts with an empty
        // lineage.
        if (spawnerMakingLineage)
            m_lineage = *spawnerMakingLineage;
        else
            m_lineage.clear();
    }
    // A pool smaller than one turn would cut each turn short: an amount of 5 with a poolSize of 1
    // gives a poolSize of 5.
    if (stage == 4 && poolSize < amount) poolSize = amount;
}

bool SpawnerBase::spawnsItselfLater(const void* templ) const {
    // A spawn nested in another is bounded where it nests; one made later
    // (the next turn of a spawned timer) starts a nesting of its own, and
    // a template that spawns itself so would double on every turn until
    // the pools are full. Its lineage tells it.
    if (SpawnNesting::depth() > 0) return false;
    // Say a spawned node of template A has a timer for B, and B's node has a timer for A. That
    // last spawner carries the lineage A, B, so its spawn of A is found here and refused.
    const bool itself = std::find(m_lineage.begin(), m_lineage.end(), templ) != m_lineage.end();
    // A chain of differing templates is bounded too: with 16 entries in the lineage the next spawn
    // is refused, although its template is not among them.
    if (!itself && m_lineage.size() < SpawnNesting::maxNestedSpawns) return false;
    if (EventManager::instance().firstReport(templ)) {
        if (itself)
            TUL_LOG_ERROR("Spawn loop cut: %s on node '%s' would spawn template '%s', which its node was spawned "
                          "from; a template that spawns itself spawns nothing more",
                          getType()->className, m_node->fullName().c_str(), templateName.c_str());
        else
            TUL_LOG_ERROR("Spawn loop cut: %s on node '%s' would spawn template '%s' deeper than %u nested spawns; "
                          "the spawns of this loop are dropped",
                          getType()->className, m_node->fullName().c_str(), templateName.c_str(),
                          SpawnNesting::maxNestedSpawns);
    }
    // The refusal holds on each call; firstReport limits just the log line.
    return true;
}

void SpawnerBase::readBase(const Def& def) {
    templateName = def.templateName;
    const Def defaults;
    // The two counts are checked against 0 to maxSpawned, since they drive the loop and the
    // reserve in spawnAt; the other fields are copied as they stand.
    amount = static_cast<u32>(DataChecks::count(this, "amount", def.amount, 0, maxSpawned, defaults.amount));
    poolSize = static_cast<u32>(DataChecks::count(this, "poolSize", def.poolSize, 0, maxSpawned, defaults.poolSize));
    lifeTime = def.lifeTime;
    offset = def.offset;
    setRotation = def.setRotation;
    setScale = def.setScale;
    reorderZ = def.reorderZ;
    randomOffset = def.randomOffset;
}

void SpawnerBase::writeBase(Def& def) const {
    def.templateName = templateName;
    def.amount = amount;
    def.poolSize = poolSize;
    def.lifeTime = lifeTime;
    def.offset = offset;
    def.setRotation = setRotation;
    def.setScale = setScale;
    def.reorderZ = reorderZ;
    def.randomOffset = randomOffset;
}

void SpawnerBase::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    readBase(*static_cast<const Def*>(def));
    if (reinit) onInitStage(nullptr, 1);
}

void SpawnerBase::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    writeBase(*static_cast<Def*>(def));
}

bool SpawnerBase::saveXml(TiXmlNode* parent, bool ignoreTemplate) {
    // Corrects the component's own Def in place before the base writes it, so a count above
    // maxSpawned is saved as the default.
    if (auto* own = static_cast<Def*>(ownDef())) {
        const Def defaults;
        if (own->amount > maxSpawned) own->amount = defaults.amount;
        if (own->poolSize > maxSpawned) own->poolSize = defaults.poolSize;
    }
    return Component::saveXml(parent, ignoreTemplate);
}

// A count of 0 means the component's amount. The list is the pool to count against, or null for no
// limit. Each node made moves position on, so the caller's variable changes. An inactive spawner
// or a template that is not found makes nothing.
void SpawnerBase::spawnAt(u32 count, std::vector<PoolHandle>* list, V2f& position) {
    if (!isActive() || !m_node) return;
    if (count == 0) count = amount;
    NodeTemplate* templ = TemplateManager::instance().getNodeTemplate(templateName);
    if (!templ) return;
    if (spawnsItselfLater(templ)) return;
    // Must live to the end of the function: its destructor gives the nesting level back, which may
    // happen only after the "spawned" listeners have run.
    const SpawnNesting nested;
    if (!nested.entered()) {
        nested.reportCut(templ, getType()->className, m_node->fullName().c_str(), templateName.c_str());
        return;
    }
    if (list) {
        // Nodes that are gone or inactive give up their places first, so this same turn can fill
        // them.
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [](PoolHandle handle) {
                                       Node* node = Node::get(handle);
                                       return !node || !node->isActive();
                                   }),
                    list->end());
        // Must come before the subtraction below, which is unsigned and would wrap for a list
        // longer than poolSize. With a poolSize of 5, 3 nodes still listed and a count of 4,
        // min(4, 5 - 3) leaves 2 to make.
        if (list->size() >= poolSize) return;
        list->reserve(poolSize);
        count = std::min<u32>(count, poolSize - static_cast<u32>(list->size()));
    }
    // A node's scope is fixed when it is made: a persistent template gets
    // the saved scope right away while a save-game user plays.
    const bool savedScope = templ->def.persistent && !SavegameManager::instance().currentUser().empty();
    // Saving is disabled while nobody plays under a save-game user.
    const bool spawnedRoot = reorderZ || SavegameManager::instance().currentUser().empty();
    const PoolHandle self = m_handle;
    // Bounds, scale and rotation are read once, before any listener can move or end this node, so
    // the nodes of one turn share the same values.
    const Rect2f bounds = randomOffset ? m_node->getWorldBounds() : Rect2f();
    const V2f worldScale = setScale ? m_node->worldScale() : V2f(1.0f, 1.0f);
    const f32 worldRotation = setRotation ? m_node->worldRotation() : 0.0f;
    const PoolHandle spawner = m_node->handle();
    // The template is added to a copy, so the spawner's own lineage does not grow with its turns.
    std::vector<const void*> lineage = m_lineage;
    lineage.push_back(templ);
    const SpawnerLineageScope making(&lineage);

    for (u32 i = 0; i < count; ++i) {
        Node* node = templ->instantiate(nullptr, savedScope ? Symbol(Sym::level) : Symbol());
        // A failed instantiate ends the turn early; the nodes made so far stay and still get their
        // depths.
        if (!node) break;
        // The offset adds up over the turn and already applies to the first node: from x = 0 with
        // offset.x = 2, three nodes stand at 2, 4 and 6. The random part also stays in position
        // and so shifts the nodes after it; with bounds 10 wide, a draw of 0.75 adds (0.75 - 0.5)
        // * 10 = 2.5.
        position.x += offset.x;
        if (randomOffset) position.x += (randomFloat(1.0f) - 0.5f) * bounds.width();
        position.y += offset.y;
        if (randomOffset) position.y += (randomFloat(1.0f) - 0.5f) * bounds.height();

        Box2dBody* body = node->getComponent<Box2dBody>();
        if (body) {
            body->teleport(position);
        } else {
            node->setPosition(position);
            spawnerFlagTransform(node);
        }
        if (setScale) {
            node->setScale(worldScale);
            spawnerFlagTransform(node);
        }
        if (setRotation) {
            if (body) {
                body->setAngle(worldRotation);
            } else {
                node->setRotation(worldRotation);
                spawnerFlagTransform(node);
            }
        }
        // The node was made without a parent, so it is entered as a root here. With both the saved
        // scope and reorderZ it stands in both lists.
        if (savedScope && node->persistent()) Node::rootNodes().push_back(node);
        if (spawnedRoot) Node::spawnedRootNodes().push_back(node);
        const PoolHandle made = node->handle();
        if (list) list->push_back(made);
        // A lifeTime of 0 or less leaves the node without a scheduled end.
        if (lifeTime > 0.0f) {
            auto* task = new LifeTimeTask(made, self);
            TaskManager::instance().schedule(task->handle(), true, false, lifeTime);
        }
        // Sent once the node is placed, listed and given its life time, because a listener may
        // destroy it; the node pointer is not used after this. Under reorderZ its depth is still
        // open, as depths are assigned after the loop.
        EventManager::instance().send(node, "spawned", Node::get(spawner));
        // A listener may end the spawner; a loop cut inside ends the turn.
        if (m_state == 0 || m_handle != self) return;
        if (SpawnNesting::cutting()) break;
    }
    if (reorderZ) Node::assignSpawnedRootDepths();
}

void SpawnerBase::spawnAtNode(u32 count, std::vector<PoolHandle>* list) {
    if (!m_node) return;
    V2f position = m_node->pivotWorldPosition();
    // The pivot of such a node is in screen coordinates, while the new nodes are placed in the
    // world, so the game camera converts it. Without a camera the spawn still goes on from the raw
    // position.
    if (m_node->isInScreenSpace()) {
        if (Camera2D* camera = RenderManager::instance().gameCamera()) {
            position = camera->screenToWorld(position);
        } else if (!m_reportedNoCamera) {
            m_reportedNoCamera = true;
            TUL_LOG("%s on node '%s': no camera camera1, spawning at the unconverted screen position",
                    getType()->className, m_node->fullName().c_str());
        }
    }
    spawnAt(count, list, position);
}

// Takes the position by value, so the steps spawnAt adds stay out of the caller's variable.
// Without a list, poolSize does not apply.
void SpawnerBase::spawnAtPosition(V2f position) { spawnAt(amount, nullptr, position); }

void SpawnerBase::spawnOnStart() { doSpawn(); }

// The 0 stands for the component's amount, and no list means that these nodes are neither limited
// by poolSize nor counted in a pool.
void SpawnerBase::doSpawn() { spawnAtNode(0, nullptr); }

// ---- Spawner --------------------------------------------------------------------------

void Spawner::registerProperties() {
    const PropertyRegistrar<Def> defs{"Spawner::Def"};
    defs.field<f32>(ValueType::F32, "interval", "min=0.1", &Def::interval, 0.0f);
    defs.field<bool>(ValueType::Bool, "autoStart", "", &Def::autoStart, false);
    defs.field<f32>(ValueType::F32, "initialDelay", "step=0.1 min=0 max=1000", &Def::initialDelay, 0.0f);
    const PropertyRegistrar<Spawner> live{"Spawner"};
    live.field<f32>(ValueType::F32, "interval", "min=0.1", &Spawner::interval, 0.0f);
    live.field<bool>(ValueType::Bool, "autoStart", "", &Spawner::autoStart, false);
    live.field<f32>(ValueType::F32, "initialDelay", "step=0.1 min=0 max=1000", &Spawner::initialDelay, 0.0f);
}

Spawner::~Spawner() = default;

void Spawner::onInitStage(const Component::Def* def, u32 stage) {
    SpawnerBase::onInitStage(def, stage);
    if (stage == 1) {
        // A running repetition would spawn on beside the new one.
        stop();
        m_action = PoolHandle();
        m_spawned.clear();
        // Without a template there is nothing to repeat; an interval of 0 keeps stage 4 from
        // starting the timer.
        if (templateName.empty()) interval = 0.0f;
    } else if (stage == 4) {
        // An interval takes precedence: autoStart is looked at only when there is none. With a
        // timer the first nodes come after initialDelay, not at the start of the level.
        if (interval > 0.0f)
            start();
        else if (autoStart)
            spawnOnStart();
    }
}

void Spawner::release() {
    // Ends the repetition before the base releases the component. Clearing the list below drops
    // handles only; the spawned nodes live on.
    stop();
    m_action = PoolHandle();
    m_spawned.clear();
    SpawnerBase::release();
}

void Spawner::start() {
    stop();
    auto* task = new SpawnTurnTask(m_handle, amount);
    // Above the interval the second pause would be negative: it counts as
    // none, so the turns come every initialDelay.
    const f32 rest = std::max(0.0f, interval - initialDelay);
    // One round is pause, turn, pause. With an interval of 2 and an initialDelay of 0.5 the rest
    // is 1.5, so turns come at 0.5, 2.5 and 4.5. With an interval of 1 and an initialDelay of 3
    // the rest is 0, and they come at 3, 6 and 9. The nullptr ends the argument list.
    auto* sequence = new Actions::Sequence(new Actions::Delay(initialDelay), new Actions::Task(task, true),
                                           new Actions::Delay(rest), nullptr);
    m_action = ActionManager::instance().runAction(new Actions::RepeatForever(sequence));
}

void Spawner::stop() {
    if (!m_action.isNull()) ActionManager::instance().removeAction(m_action);
}

// The turns share m_spawned, so poolSize bounds the active nodes of all turns together, not of
// each one.
void Spawner::spawnTurn(u32 count) { spawnAtNode(count, &m_spawned); }

void Spawner::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    readBase(*own);
    interval = own->interval;
    autoStart = own->autoStart;
    initialDelay = own->initialDelay;
    // Runs after all fields are read, because stage 1 stops the running repetition and tests the
    // new templateName.
    if (reinit) onInitStage(nullptr, 1);
}

void Spawner::writeDef(Component::Def* def) const {
    if (!def) return;
    SpawnerBase::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->interval = interval;
    own->autoStart = autoStart;
    own->initialDelay = initialDelay;
}

Component::Def* Spawner::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Spawner::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- SpawnOnEvent ---------------------------------------------------------------------

void SpawnOnEvent::registerProperties() {
    const PropertyRegistrar<Def> defs{"SpawnOnEvent::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "event", "", &Def::event, Symbol());
    defs.field<bool>(ValueType::Bool, "once", "", &Def::once, false);
    defs.field<bool>(ValueType::Bool, "done", "", &Def::done, false);
    using S = SpawnOnEvent;
    const PropertyRegistrar<S> live{"SpawnOnEvent"};
    live.rw<Symbol, &S::event, &S::setEvent>(ValueType::SymbolName, "event", "", Symbol());
    live.field<bool>(ValueType::Bool, "once", "", &S::once, false);
    live.field<bool>(ValueType::Bool, "done", "", &S::done, false);
}

void SpawnOnEvent::onInitStage(const Component::Def* def, u32 stage) {
    SpawnerBase::onInitStage(def, stage);
    // Assigned directly: setEvent would first try to leave an event under the name still stored.
    if (stage == 0)
        m_event = Symbol();
    else if (stage == 3)
        setEvent(m_event);
}

void SpawnOnEvent::release() { Component::release(); }

void SpawnOnEvent::setEvent(Symbol name) {
    EventManager& events = EventManager::instance();
    // The former event is found by the old name, so this must come before m_event changes.
    // findEvent is used for leaving and getNodeEvent for joining. The manager's record of the
    // listener is dropped along with the connection.
    if (!m_event.empty() && m_node) {
        if (Event* old = events.findEvent(EventManager::eventKey(m_node, m_event.c_str()))) {
            old->disconnect(this);
            events.forgetListener(this, old);
        }
    }
    m_event = name;
    // Before stage 3 the name is just kept; stage 3 passes it in again to connect. An empty name
    // leaves the component listening to nothing.
    if (m_initStage < 3 || name.empty() || !m_node) return;
    Event* event = events.getNodeEvent(m_node, name.c_str());
    if (!event || event->isConnected(this)) return;
    event->connect<SpawnOnEvent, &SpawnOnEvent::onEvent>(this);
    events.addListener(this, event);
}

void SpawnOnEvent::onEvent(void*) {
    // Without once, each event spawns and done merely records that one has come. With once, the
    // first event spawns and later ones do nothing. As done is part of the Def, one read back as
    // true with once set does not spawn again.
    if (!(once && done)) doSpawn();
    done = true;
}

void SpawnOnEvent::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    readBase(*own);
    setEvent(own->event);
    once = own->once;
    done = own->done;
    if (reinit) onInitStage(nullptr, 1);
}

void SpawnOnEvent::writeDef(Component::Def* def) const {
    if (!def) return;
    SpawnerBase::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->event = m_event;
    own->once = once;
    own->done = done;
}

Component::Def* SpawnOnEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SpawnOnEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- SpawnAtCollision -----------------------------------------------------------------

void SpawnAtCollision::registerProperties() {
    const PropertyRegistrar<Def> defs{"SpawnAtCollision::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "collisionEventComponent", "", &Def::collisionEventComponent,
                       Symbol());
    defs.field<bool>(ValueType::Bool, "once", "", &Def::once, false);
    defs.field<bool>(ValueType::Bool, "done", "", &Def::done, false);
    using S = SpawnAtCollision;
    const PropertyRegistrar<S> live{"SpawnAtCollision"};
    live.rw<Symbol, &S::collisionEventComponent, &S::setCollisionEventComponent>(
        ValueType::ObjectName, "collisionEventComponent", "", Symbol());
    live.field<bool>(ValueType::Bool, "once", "", &S::once, false);
    live.field<bool>(ValueType::Bool, "done", "", &S::done, false);
}

void SpawnAtCollision::onInitStage(const Component::Def* def, u32 stage) {
    SpawnerBase::onInitStage(def, stage);
    if (stage == 0) {
        m_collisionEventComponent = Symbol();
        m_reportedNoSource = false;
    }
    else if (stage == 2)
        setCollisionEventComponent(m_collisionEventComponent);
}

void SpawnAtCollision::setCollisionEventComponent(Symbol name) {
    m_collisionEventComponent = name;
    if (m_initStage < 2 || !m_node) return;
    CollisionEvent* source = nullptr;
    // An empty name stands for the node's one collision-event component: with none or with two or
    // more, no source is chosen. A given name is looked up directly.
    if (name.empty()) {
        std::vector<Component*> found;
        m_node->getComponents(found, static_cast<u16>(CollisionEvent::s_componentType.id), true, false, true);
        if (found.size() == 1) source = static_cast<CollisionEvent*>(found.front());
    } else {
        source = static_cast<CollisionEvent*>(m_node->findComponent(
            static_cast<u16>(CollisionEvent::s_componentType.id), false, name, false, false));
    }
    if (!source) {
        if (m_reportedNoSource) return;
        m_reportedNoSource = true;
        TUL_LOG("SpawnAtCollision on node '%s': no single collision-event component '%s', it spawns on nothing",
                m_node->fullName().c_str(), name.c_str());
        return;
    }
    EventManager& events = EventManager::instance();
    // The event's name is read from the source at this moment, so the source must have its own by
    // stage 2. An empty one connects nothing.
    Event* event = source->event.empty() ? nullptr : events.getNodeEvent(m_node, source->event.c_str());
    if (!event || event->isConnected(this)) return;
    event->connect<SpawnAtCollision, &SpawnAtCollision::onCollision>(this);
    events.addListener(this, event);
}

void SpawnAtCollision::onCollision(void* payload) {
    // An event router may send "collision" with nothing: no point to spawn at.
    if (!payload) return;
    // The payload must point to a CollisionImpact, as the cast has no check at run time. The nodes
    // start from its point, not from the node's pivot.
    if (!(once && done)) spawnAtPosition(static_cast<const CollisionImpact*>(payload)->point);
    // Reached only with a payload, so an empty "collision" does not use up the one spawn of once.
    done = true;
}

void SpawnAtCollision::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    readBase(*own);
    // During a first load this just stores the name, and stage 2 looks for the source. From stage
    // 2 on it connects at once.
    setCollisionEventComponent(own->collisionEventComponent);
    once = own->once;
    done = own->done;
    if (reinit) onInitStage(nullptr, 1);
}

void SpawnAtCollision::writeDef(Component::Def* def) const {
    if (!def) return;
    SpawnerBase::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->collisionEventComponent = m_collisionEventComponent;
    own->once = once;
    own->done = done;
}

Component::Def* SpawnAtCollision::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SpawnAtCollision::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
