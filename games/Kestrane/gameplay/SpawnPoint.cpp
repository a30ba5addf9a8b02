/*
 * Keeps the class-wide list of checkpoints and the iterator that marks the current one, and reacts
 * when a checkpoint catches fire. Initialisation runs in stages that build on each other: a point
 * is listed, then connected to its node's "onIgnition" event, and only then may be lit as a start
 * point. Lighting goes through the Burnable's property, and the resulting event comes back to mark
 * the point activated and current. The list and the iterator are shared by all points, so they
 * have to be changed together.
 */
#include "Kestrane/gameplay/SpawnPoint.h"

#include "Kestrane/GameState.h"
#include "componentsystem/ComponentManager.h"
#include "core/SavegameManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(SpawnPoint, UpdatePhase::FrameRender)

std::list<SpawnPoint*>& SpawnPoint::points() {
    static std::list<SpawnPoint*> list;
    return list;
}

std::list<SpawnPoint*>::iterator& SpawnPoint::current() {
    // Calling points() here builds the list before the iterator into it. A std::list keeps its
    // end() valid while entries are added, so "none current" still compares equal after later
    // points are listed.
    static std::list<SpawnPoint*>::iterator position = points().end();
    return position;
}

void SpawnPoint::registerProperties() {
    const PropertyRegistrar<Def> defs{"SpawnPoint::Def"};
    defs.field<bool>(ValueType::Bool, "isStartPoint", "", &Def::isStartPoint, false);
    const PropertyRegistrar<SpawnPoint> own{"SpawnPoint"};
    own.field<bool>(ValueType::Bool, "isStartPoint", "", &SpawnPoint::isStartPoint, false);
    own.ro<bool, &SpawnPoint::isActivated>(ValueType::Bool, "isActivated");
    current() = points().end();
}

void SpawnPoint::onInitStage(const Component::Def* /*def*/, u32 stage) {
    switch (stage) {
    case 0:
        m_isActivated = false;
        setNoSave(false);
        break;
    case 1:
        points().push_back(this);
        break;
    case 2: {
        if (!m_node) break;
        Event* ignition = EventManager::instance().getNodeEvent(m_node, "onIgnition");
        if (!ignition) break;
        // The test keeps a repeated stage 2 from connecting the same point twice.
        if (!ignition->isConnected(this)) ignition->connect<SpawnPoint, &SpawnPoint::onIgnition>(this);
        EventManager::instance().addListener(this, ignition);
        break;
    }
    case 3: {
        auto& at = current();
        // With A and then B reaching this stage, A finds no current point, becomes a start point
        // and is lit. B finds A current and is lit only if it is marked itself. setCurrent comes
        // before ignite, so a point that cannot burn still becomes current.
        if (at == points().end() || !(*at)->getNode()) {
            isStartPoint = true;
            setCurrent(this);
            ignite();
        } else if (isStartPoint) {
            ignite();
        }
        break;
    }
    default:
        break;
    }
}

void SpawnPoint::ignite() {
    if (!m_node) return;
    const bool burning = true;
    // A point without a Burnable never burns and is never activated.
    m_node->setComponentProperty("Burnable", "isBurning", &burning);
}

void SpawnPoint::onIgnition(void* /*igniter*/) {
    m_isActivated = true;
    setCurrent(this);
    // A user's game keeps the checkpoint lit for the rest of the game: the
    // level's next load lights it again (SinglePlayerLevel).
    if (!SavegameManager::instance().currentUser().empty()) noteOnce(progress.litCheckpoints, placeKey(m_node));
    // Activated once: later fires of the node no longer reach the point.
    if (!m_node) return;
    EventManager& events = EventManager::instance();
    if (Event* ignition = events.findEvent(EventManager::eventKey(m_node, "onIgnition"))) {
        ignition->disconnect(this);
        events.forgetListener(this, ignition);
    }
}

void SpawnPoint::release() {
    points().clear();
    // Clearing the list invalidates an iterator to any entry, so the current position must go back
    // to the end before anyone reads it.
    current() = points().end();
    Component::release();
}

void SpawnPoint::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    isStartPoint = static_cast<const Def*>(base)->isStartPoint;
    // A repeated stage 1 lists the point once more, which is how one point can have several
    // entries.
    if (reinit) onInitStage(nullptr, 1);
}

void SpawnPoint::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    static_cast<Def*>(base)->isStartPoint = isStartPoint;
}

Component::Def* SpawnPoint::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SpawnPoint::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Node* SpawnPoint::currentSpawnNode() {
    auto& at = current();
    return at == points().end() ? nullptr : (*at)->getNode();
}

void SpawnPoint::setCurrent(SpawnPoint* point) {
    auto& list = points();
    // Searched from the back: in a list A, B, A, making A current selects the third entry, and the
    // next step forward wraps to the first.
    for (auto it = list.end(); it != list.begin();) {
        --it;
        if (*it == point) {
            current() = it;
            return;
        }
    }
}

Node* SpawnPoint::nextSpawnNode() {
    auto& list = points();
    if (list.empty()) return nullptr;
    auto& at = current();
    // The end is tested first because std::next must not be applied to it. Stepping only moves the
    // current entry; it lights and activates nothing.
    if (at == list.end() || std::next(at) == list.end())
        at = list.begin();
    else
        ++at;
    return (*at)->getNode();
}

Node* SpawnPoint::previousSpawnNode() {
    auto& list = points();
    if (list.empty()) return nullptr;
    auto& at = current();
    if (at == list.end() || at == list.begin())
        at = std::prev(list.end());
    else
        --at;
    return (*at)->getNode();
}

} // namespace TulvarGames
