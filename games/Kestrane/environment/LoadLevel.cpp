/*
 * Ends a level when a living node enters the trigger: it protects the visitor, announces the end
 * and schedules two delayed tasks, first the save and then the change of level. The save gathers
 * what the visitor takes along into a LevelTransfer record, stores it and then writes the
 * savegame. isLoading makes this happen once per set-up. The tasks must not depend on this
 * component or the visitor still existing, so they work with handles or with the GameStateManager
 * alone.
 */
#include "Kestrane/environment/LoadLevel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "Kestrane/GameState.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/gameplay/Health.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dQueries.h"
#include "components/logic/UniqueObject.h"
#include "components/rendering/FadeTo.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(LoadLevel, UpdatePhase::None)

namespace {

bool hasUser() { return !SavegameManager::instance().currentUser().empty(); }

// The health as the record's byte: clamped first, so 300 stays 255 and a
// negative or broken value arrives as 0, then cut to a whole number. A
// living bird keeps at least 1: cut to 0, a bird that flew in with half a
// point arrived in the next level alive with no health, neither dying nor
// coming back.
u8 healthByte(f32 health) {
    // Written as a negation because each comparison with NaN is false: "health <= 0" would let NaN
    // through to the cast. Examples: 0.5 gives 1, 57.9 gives 57.
    if (!(health > 0.0f)) return 0;
    return static_cast<u8>(std::clamp(health, 1.0f, 255.0f));
}

// The save at the end of the fade. It keeps handles: the loading point and
// the intruder may both be gone by then, and the save must happen anyway.
class SaveProgressTask : public TaskBase {
public:
    SaveProgressTask(PoolHandle loadingPoint, PoolHandle intruder) : m_loadingPoint(loadingPoint), m_intruder(intruder) {}
    void run() override {
        Component* found = ComponentManager::getComponentIfValid(LoadLevel::s_componentType.id, m_loadingPoint);
        auto* point = found && found->state() != 0 ? static_cast<LoadLevel*>(found) : nullptr;
        Node* intruder = m_intruder.isNull() ? nullptr : Node::get(m_intruder);
        // A null intruder handle means loadLevel was called without a visitor, and saveProgress
        // deals with that itself. A handle that was set but no longer resolves means the visitor
        // has gone; then, as with a lost loading point, only the plain save is made.
        if (point && (m_intruder.isNull() || intruder))
            point->saveProgress(intruder);
        else
            LoadLevel::saveWithoutIntruder();
    }

private:
    PoolHandle m_loadingPoint;
    PoolHandle m_intruder;
};

} // namespace

void LoadLevel::registerProperties() {
    const PropertyRegistrar<Def> defs{"LoadLevel::Def"};
    defs.field<FixedSymbol>(ValueType::FixedSymbolName, "levelKind", "", &Def::levelKind, FixedSymbol());
    defs.field<FixedSymbol>(ValueType::FixedSymbolName, "levelName", "", &Def::levelName, FixedSymbol());
    defs.field<Symbol>(ValueType::SymbolName, "targetTriggerName", "", &Def::targetTriggerName, Symbol());

    using L = LoadLevel;
    const PropertyRegistrar<L> own{"LoadLevel"};
    // levelKind and levelName are read when loadLevel runs, targetTriggerName not before the
    // delayed save, so a change during the fade still counts for the latter.
    own.field<FixedSymbol>(ValueType::FixedSymbolName, "levelKind", "", &L::levelKind, FixedSymbol());
    own.field<FixedSymbol>(ValueType::FixedSymbolName, "levelName", "", &L::levelName, FixedSymbol());
    own.field<Symbol>(ValueType::SymbolName, "targetTriggerName", "", &L::targetTriggerName, Symbol());
    PropertyManager::instance().registerProperty(
        new CallbackProperty<L, &L::loadLevelCallback>("LoadLevel", "loadLevel", ""));
}

void LoadLevel::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3) return;
    isLoading = false;
    if (!m_node) return;
    Event* enter = EventManager::instance().getNodeEvent(m_node, "onEnter");
    // Stage 3 may run again on the same component; the test keeps onEnter from being connected
    // twice.
    if (enter && !enter->isConnected(this)) {
        enter->connect<LoadLevel, &LoadLevel::onEnter>(this);
        EventManager::instance().addListener(this, enter);
    }
}

void LoadLevel::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    levelKind = def->levelKind;
    levelName = def->levelName;
    targetTriggerName = def->targetTriggerName;
    // Stage 1 leaves isLoading and the event connection as they are.
    if (reinit) onInitStage(nullptr, 1);
}

void LoadLevel::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->levelKind = levelKind;
    def->levelName = levelName;
    def->targetTriggerName = targetTriggerName;
}

Component::Def* LoadLevel::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* LoadLevel::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void LoadLevel::onEnter(void* payload) {
    auto* intruder = static_cast<Node*>(payload);
    if (!hasUser() || !intruder) return;
    if (!isNodeAlive(intruder)) return;
    if (!isActive()) return;
    // Once the change has started a later visitor is left as it is.
    if (isLoading) return;
    // Set before the delay begins, because saveProgress reads the health and the grabbed object
    // only at its end.
    if (Health* health = intruder->getComponent<Health>()) health->setInvincible(true);
    if (Grabber* grabber = intruder->getComponent<Grabber>()) grabber->holdLock = true;
    if (const Box2dBody* body = intruder->getComponent<Box2dBody>()) {
        const V2f velocity = body->velocity();
        // The velocity would go into the transfer record. Returning here leaves isLoading false
        // and schedules neither the save nor the level change.
        if (std::isnan(velocity.x) || std::isnan(velocity.y)) {
            LogDetail::fatal(__FILE__, __LINE__, "TulvarGames::LoadLevel::onEnter(void*)",
                             "physics got screwed -> not saving the progress, because this breaks the savegame!");
            return;
        }
    }
    loadLevel(intruder);
}

void LoadLevel::loadLevel(Node* intruder) {
    if (isLoading) return;
    // Set before any event is sent, so a listener of "levelEnds" that calls back in here returns
    // at once. It stays true until stage 3 runs again.
    isLoading = true;

    // Without a loading screen that has a FadeTo, the save comes after 0.5 s and the level change
    // after 0.6 s. With a fade of 1 s they come after 1.1 s and 1.2 s.
    f32 delay = 0.5f;
    if (Node* screen = Node::findNode(Symbol::find("loadingScreen")))
        if (const FadeTo* fade = screen->getComponent<FadeTo>()) delay = 0.1f + fade->duration;

    EventManager& events = EventManager::instance();
    events.sendKey(Symbol("levelEnds"), nullptr);

    GameStateManager& states = GameStateManager::instance();
    const Symbol currentKind = states.getCurrentLevelKind();
    // An empty levelKind stays within the kind of level now running.
    const Symbol kind = levelKind.empty() ? currentKind : Symbol(levelKind);
    TaskManager& tasks = TaskManager::instance();
    if (!currentKind.empty() && currentKind == Symbol::find("Singleplayer")) {
        auto* save = new SaveProgressTask(handle(), intruder ? intruder->handle() : PoolHandle());
        tasks.schedule(save->handle(), true, false, delay);
        events.sendKey(Symbol("showSavingIcon"), nullptr);
    }
    auto* change = new Task2<void, GameStateManager, Symbol, Symbol>(&states, &GameStateManager::requestLevel, kind,
                                                                      Symbol(levelName));
    // The extra 0.1 s puts the change behind the save, which still needs the nodes of the old
    // level. The task calls the GameStateManager with its own arguments, so it works even if this
    // component has gone.
    tasks.schedule(change->handle(), true, false, delay + 0.1f);
}

void LoadLevel::saveWithoutIntruder() {
    if (!hasUser()) return;
    // No LevelTransfer is stored on this path, and no carried object is handed over.
    SavegameManager::instance().save(nullptr);
}

void LoadLevel::saveProgress(Node* intruder) {
    if (!hasUser()) return;
    if (!intruder) {
        saveWithoutIntruder();
        return;
    }

    Node* carriedRoot = nullptr;
    LevelTransfer transfer;
    transfer.spawnNode = FixedSymbol(targetTriggerName);
    const Grabber* grabber = intruder->getComponent<Grabber>();
    Node* grabbed = grabber && grabber->isGrabbing() ? grabber->grabbedNode() : nullptr;
    if (grabbed) {
        carriedRoot = Box2dManager::findJointChainRoot(grabbed);
        // The carry values are filled in only for a root with a UniqueObject; otherwise they keep
        // the record's defaults. The root itself is passed to the save in either case.
        if (carriedRoot && carriedRoot->getComponent<UniqueObject>() && m_node) {
            // Relative to the loading point: a root at (130, 40) and a point at (100, 50) give
            // (30, -10).
            transfer.carryOffset = carriedRoot->worldPosition() - m_node->worldPosition();
            // The record's two 32-bit grab values carry the point unchanged.
            transfer.grabValues[0] = std::bit_cast<i32>(grabber->grabPoint.x);
            // The bits are kept, not the number: 1.0f becomes 1065353216, so a reader has to cast
            // the bits back.
            transfer.grabValues[1] = std::bit_cast<i32>(grabber->grabPoint.y);
            if (grabbed != carriedRoot) {
                const std::string path = grabbed->fullName().c_str();
                // Cuts off the first name of the path: "crate.chain.ring" becomes "chain.ring". A
                // path without a dot, or with nothing after it, leaves carriedSubNode unset.
                const std::size_t dot = path.find('.');
                if (dot != std::string::npos && dot + 1 < path.size())
                    transfer.carriedSubNode = FixedSymbol(path.substr(dot + 1));
            }
        }
    }
    V2f direction(0.0f, 0.0f);
    intruder->getComponentProperty("MouseDirection", "direction", &direction);
    transfer.mouseDirection = direction;
    const Health* health = intruder->getComponent<Health>();
    // A visitor without a Health component is recorded with 100.
    transfer.health = health ? healthByte(health->health) : 100;
    if (const Box2dBody* body = intruder->getComponent<Box2dBody>()) transfer.velocity = body->velocity();
    storeLevelTransfer(transfer);

    // Comes after storeLevelTransfer, so the record is complete by the time the savegame is
    // written.
    SavegameManager::instance().save(carriedRoot);
}

} // namespace TulvarGames
