/*
 * Decides whether a node counts as lost and lets a looker find each such node once. Seeker is
 * driven by its trigger's stay event: every stay asks the staying node's LostObject, and a first
 * yes records the node, updates both node filters and sends "reunited". Finds are kept twice, as
 * handles in m_foundNodes for the running game and as text keys in foundObjects for the savegame;
 * init stage 3 rebuilds the handles from the keys. The trigger name has to be read before that
 * stage, because only then is the stay event connected.
 */
#include "Kestrane/gameplay/LostObject.h"

#include <algorithm>
#include <box2d/box2d.h>

#include "components/ai/Brain.h"
#include "components/box2d/Box2dBody.h"
#include "components/logic/NodeFilter.h"
#include "components/logic/Trigger.h"
#include "components/logic/UniqueObject.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/UniqueObjectManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

// Neither component asks for a frame update: isLost is computed when called, and the Seeker works
// from events alone.
TUL_REGISTER_COMPONENT(LostObject, UpdatePhase::None)
TUL_REGISTER_COMPONENT(Seeker, UpdatePhase::None)

namespace {

using LostObjectSymbolList = std::vector<Symbol>;

// The static cast relies on the search being made by C's own type id. Null comes back when the
// node has no match, so callers test the result.
template <class C> C* firstOfKind(const Node* node, Symbol name = Symbol()) {
    return static_cast<C*>(node->findComponent(static_cast<u16>(C::s_componentType.id), true, name, false, false));
}

} // namespace

// ---- LostObject ----------------------------------------------------------------

void LostObject::registerProperties() {
    // Each field is registered for the Def and for the live component; the defaults given here
    // have to agree with the initializers in the header.
    const PropertyRegistrar<Def> defs{"LostObject::Def"};
    defs.field<bool>(ValueType::Bool, "sleepNeeded", "", &Def::sleepNeeded, false);
    defs.field<LostObjectSymbolList>(ValueType::SymbolList, "statesNeeded", "", &Def::statesNeeded, LostObjectSymbolList());
    defs.field<f32>(ValueType::F32, "minSpeed", "step=0.1 min=-1 max=1000", &Def::minSpeed, -1.0f);
    defs.field<bool>(ValueType::Bool, "mustNotBeGrabbed", "", &Def::mustNotBeGrabbed, false);
    const PropertyRegistrar<LostObject> own{"LostObject"};
    own.field<bool>(ValueType::Bool, "sleepNeeded", "", &LostObject::sleepNeeded, false);
    own.field<LostObjectSymbolList>(ValueType::SymbolList, "statesNeeded", "", &LostObject::statesNeeded, LostObjectSymbolList());
    own.field<f32>(ValueType::F32, "minSpeed", "step=0.1 min=-1 max=1000", &LostObject::minSpeed, -1.0f);
    own.field<bool>(ValueType::Bool, "mustNotBeGrabbed", "", &LostObject::mustNotBeGrabbed, false);
}

// The base class is read with reinit false, so that the one re-initialization comes at the end,
// when all fields hold their new values. A null def changes nothing.
void LostObject::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    sleepNeeded = def->sleepNeeded;
    statesNeeded = def->statesNeeded;
    minSpeed = def->minSpeed;
    mustNotBeGrabbed = def->mustNotBeGrabbed;
    if (reinit) onInitStage(nullptr, 1);
}

// Mirrors readDef; a field added to one belongs in the other too, or it is lost when the component
// is written out. The cast is unchecked, so the argument must be a LostObject::Def.
void LostObject::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->sleepNeeded = sleepNeeded;
    def->statesNeeded = statesNeeded;
    def->minSpeed = minSpeed;
    def->mustNotBeGrabbed = mustNotBeGrabbed;
}

Component::Def* LostObject::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

// One shared Def, made at the first call and kept for the whole run; callers must not delete it.
const Component::Def* LostObject::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// The first condition that fails ends the test. A condition whose component is missing is passed
// over: without a body neither speed nor sleep counts, without a Brain the states do not. With all
// conditions off, a node is lost as long as the component has one.
bool LostObject::isLost() {
    if (!m_node) return false;
    if (mustNotBeGrabbed) {
        // A node nothing can grab is never held.
        bool grabbed = false;
        m_node->getComponentProperty("Grabable", "isGrabbed", &grabbed);
        if (grabbed) return false;
    }
    const Box2dBody* body = m_node->getComponent<Box2dBody>();
    // The limit itself still counts as slow enough: with minSpeed 0.5 a speed of 0.5 passes and
    // 0.6 does not. Written as a negated <=, the test also rejects a speed that is not a number.
    if (minSpeed >= 0.0f && body && !(body->velocityLength() <= minSpeed)) return false;
    if (sleepNeeded && body && body->b2body() && body->b2body()->IsAwake()) return false;
    if (!statesNeeded.empty()) {
        if (const Brain* brain = firstOfKind<Brain>(m_node)) {
            const Symbol state = brain->currentState();
            if (std::find(statesNeeded.begin(), statesNeeded.end(), state) == statesNeeded.end()) return false;
        }
    }
    return true;
}

// ---- Seeker ----------------------------------------------------------------------

void Seeker::registerProperties() {
    // The trigger is registered through its setter, so a change at run time also connects the new
    // trigger. foundObjects is a plain field: writing it does not touch m_foundNodes until stage 3
    // runs.
    const PropertyRegistrar<Def> defs{"Seeker::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "trigger", "", &Def::trigger, Symbol());
    defs.field<LostObjectSymbolList>(ValueType::SymbolList, "foundObjects", "", &Def::foundObjects, LostObjectSymbolList());
    defs.field<Symbol>(ValueType::SymbolName, "excludeFromNodefilter", "", &Def::excludeFromNodefilter, Symbol());
    const PropertyRegistrar<Seeker> own{"Seeker"};
    own.rw<Symbol, &Seeker::trigger, &Seeker::setTrigger>(ValueType::SymbolName, "trigger", "", Symbol());
    own.field<LostObjectSymbolList>(ValueType::SymbolList, "foundObjects", "", &Seeker::foundObjects, LostObjectSymbolList());
    own.field<Symbol>(ValueType::SymbolName, "excludeFromNodefilter", "", &Seeker::excludeFromNodefilter, Symbol());
}

void Seeker::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // A Seeker taken again from its pool knows nothing of its last life.
        m_trigger = Symbol();
        foundObjects.clear();
        excludeFromNodefilter = Symbol();
        m_foundNodes.clear();
        m_reportedNoTrigger = false;
        return;
    }
    if (stage != 3) return;
    // Up to stage 2 setTrigger only stores the name, so it is called again with the stored one to
    // make the connection.
    setTrigger(m_trigger);
    m_foundNodes.clear();
    // Without a current user no handles are restored; the keys in foundObjects stay as they are.
    if (SavegameManager::instance().currentUser().empty()) return;
    for (const Symbol key : foundObjects) {
        std::string level, path;
        if (!parseFoundKey(key.c_str(), level, path)) {
            TUL_LOG_ERROR("Seeker on %s: the found object \"%s\" is no \"level*path*template\" key and is skipped",
                          m_node ? m_node->fullName().c_str() : "?", key.c_str());
            continue;
        }
        // Level and path identify the object; the template part of the key is not used here. An
        // object that is not found adds no handle, but its key remains in the list.
        if (Node* node = UniqueObjectManager::instance().findUniqueObject(FixedSymbol(level), FixedSymbol(path)))
            m_foundNodes.insert(node->handle());
    }
}

void Seeker::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    setTrigger(def->trigger);
    foundObjects = def->foundObjects;
    excludeFromNodefilter = def->excludeFromNodefilter;
    if (reinit) onInitStage(nullptr, 1);
}

void Seeker::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->trigger = m_trigger;
    def->foundObjects = foundObjects;
    def->excludeFromNodefilter = excludeFromNodefilter;
}

Component::Def* Seeker::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Seeker::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Level "forest", path "den.kit" and template "rabbit" give "forest*den.kit*rabbit". Level and
// path must not contain '*' themselves, since parseFoundKey splits at the first two.
std::string Seeker::foundKey(Symbol level, Symbol path, Symbol templateName) {
    std::string key = level.c_str();
    key += '*';
    key += path.c_str();
    key += '*';
    key += templateName.c_str();
    return key;
}

// For "ab*cd*e" the stars are at 2 and 5, so level is "ab" and path is the 2 characters from 3,
// "cd". On false both outputs are left untouched.
bool Seeker::parseFoundKey(const std::string& key, std::string& level, std::string& path) {
    const std::size_t first = key.find('*');
    if (first == std::string::npos) return false;
    const std::size_t second = key.find('*', first + 1);
    if (second == std::string::npos) return false;
    level = key.substr(0, first);
    path = key.substr(first + 1, second - first - 1);
    return true;
}

bool Seeker::hasFound(const Node* node) const { return node && m_foundNodes.count(node->handle()) != 0; }

void Seeker::setTrigger(Symbol name) {
    m_trigger = name;
    if (initStage() <= 2 || !m_node) return;
    auto* watched = firstOfKind<Trigger>(m_node, name);
    if (!watched) {
        // Reported once per life of the component; stage 0 resets the flag.
        if (!m_reportedNoTrigger) {
            m_reportedNoTrigger = true;
            TUL_LOG_ERROR("Seeker on %s: no Trigger named \"%s\" on its node: it finds nothing",
                          m_node->fullName().c_str(), name.c_str());
        }
        return;
    }
    // The Seeker depends on stay events, so it switches them on whatever the level data says.
    watched->sendStayEvent = true;
    Event* stay = watched->stayEvent();
    // setTrigger can run several times for one trigger; without this test a stay would be handled
    // once per call.
    if (!stay || stay->isConnected(this)) return;
    stay->connect(this, [](void* self, void* payload) {
        static_cast<Seeker*>(self)->onTriggerStay(static_cast<Node*>(payload));
    });
    EventManager::instance().addListener(this, stay);
}

void Seeker::excludeInFilter(Node* node, Symbol name) {
    auto* filter = firstOfKind<NodeFilter>(node, excludeFromNodefilter);
    if (!filter) return;
    // An exclusive filter lists the nodes it rejects in `nodes`, an
    // inclusive one in `excludeNodes`.
    (filter->exclude ? filter->nodes : filter->excludeNodes).push_back(name);
    EventManager& events = EventManager::instance();
    if (Event* global = events.findEvent(FixedSymbol("filterRulesChanged"))) global->send(filter);
    // The triggers that use the filter listen on its node.
    events.send(node, "filterRulesChanged", filter);
}

// Runs for as long as a node stays, so one that enters while still moving or held can be found
// later, once isLost turns true.
void Seeker::onTriggerStay(Node* node) {
    if (!node || !m_node) return;
    auto* lost = firstOfKind<LostObject>(node);
    if (!lost || !lost->isLost()) return;
    // The handle goes in before any event is sent, so a stay handled again from within a listener
    // stops here.
    if (!m_foundNodes.insert(node->handle()).second) return;

    // A node without a UniqueObject has no key: it is found for this run only and is not
    // remembered in the savegame.
    if (const UniqueObject* unique = node->getComponent<UniqueObject>()) {
        // Fixed: the key outlives the level's symbols and is kept whole.
        const FixedSymbol key(foundKey(unique->originalLevel, unique->originalPath, unique->templateName));
        foundObjects.push_back(key);
    }
    // excludeInFilter sends events too, so both nodes are looked up again by handle after it
    // instead of through the old pointers.
    const PoolHandle foundHandle = node->handle();
    const PoolHandle ownHandle = m_node->handle();
    if (!excludeFromNodefilter.empty()) {
        excludeInFilter(m_node, node->fullName());
        if (Node* found = Node::get(foundHandle); found && Node::get(ownHandle)) excludeInFilter(found, m_node->fullName());
    }
    // A listener may end either node.
    EventManager& events = EventManager::instance();
    if (Node* own = Node::get(ownHandle)) events.send(own, "reunited", this);
    Node* found = Node::get(foundHandle);
    Node* own = Node::get(ownHandle);
    // The payload is this Seeker, so the found node hears of it only while the Seeker's node still
    // lives.
    if (found && own) events.send(found, "reunited", this);
}

} // namespace TulvarGames
