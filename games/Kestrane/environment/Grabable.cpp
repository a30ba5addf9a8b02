/*
 * Keeps the list of nodes that hold an object and applies what being held entails. attach and
 * detach edit the list, while most queries first prune handles of destroyed nodes, so even asking
 * can take the tags off. The list, the grabbed tag and hadSemipermeability have to change
 * together: the first attach remembers and removes the semipermeability tag, and the last detach
 * or a prune that empties the list restores it. forceRelease leaves the list alone and asks each
 * holder's Grabber to let go.
 */
#include "Kestrane/environment/Grabable.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Kestrane/bird/Grabber.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dQueries.h"
#include "components/box2d/SoftCollision.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Grabable, UpdatePhase::None)

namespace {
constexpr u64 semipermeabilityTag = SoftCollision::useSemipermeabilityTag;
} // namespace

void Grabable::registerProperties() {
    const PropertyRegistrar<Def> defs{"Grabable::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "jointNode", "", &Def::jointNode, Symbol());
    defs.field<f32>(ValueType::F32, "timeout", "", &Def::timeout, 0.0f);
    defs.field<bool>(ValueType::Bool, "polygamous", "", &Def::polygamous, true);
    defs.field<bool>(ValueType::Bool, "removeSemipermeabilityOnGrabbed", "", &Def::removeSemipermeabilityOnGrabbed,
                     true);
    defs.field<f32>(ValueType::F32, "detachCollisionForce", "", &Def::detachCollisionForce, 5.0f);
    defs.field<f32>(ValueType::F32, "maxSpeedOnRelease", "step=2 min=0", &Def::maxSpeedOnRelease, 200.0f);

    using G = Grabable;
    const PropertyRegistrar<G> own{"Grabable"};
    own.rw<Symbol, &G::jointNodeName, &G::setJointNodeName>(ValueType::ObjectName, "jointNode", "", Symbol());
    // Writing the property goes through the setter, so it replaces a one-time timeout and the
    // saved one together.
    own.rw<f32, &G::getTimeout, &G::setSavedTimeout>(ValueType::F32, "timeout", "", 0.0f);
    own.field<bool>(ValueType::Bool, "polygamous", "", &G::polygamous, true);
    own.field<bool>(ValueType::Bool, "removeSemipermeabilityOnGrabbed", "", &G::removeSemipermeabilityOnGrabbed, true);
    own.field<f32>(ValueType::F32, "detachCollisionForce", "", &G::detachCollisionForce, 5.0f);
    own.field<f32>(ValueType::F32, "maxSpeedOnRelease", "step=2 min=0", &G::maxSpeedOnRelease, 200.0f);
    // Bound to the const check, so reading the property never prunes the list or touches tags.
    own.ro<bool, &G::holdsLiveGrabber>(ValueType::Bool, "isGrabbed");
    PropertyManager::instance().registerProperty(new CallbackProperty<G, &G::forceRelease>("Grabable", "forceRelease", ""));
}

void Grabable::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        restoreTimeoutOnAttach = false;
        m_jointNodeName = Symbol();
        m_resolvedJointNode = PoolHandle();
        hadSemipermeability = false;
        grabbers.clear();
    } else if (stage == 1) {
        // The own node stands in until stage 3 looks the name up.
        m_resolvedJointNode = m_node ? m_node->handle() : PoolHandle();
    } else if (stage == 3) {
        setJointNodeName(m_jointNodeName);
        if (!m_node) return;
        Event* die = EventManager::instance().getNodeEvent(m_node, "die");
        // The check keeps a repeated stage 3 from connecting onDie twice.
        if (die && !die->isConnected(this)) {
            die->connect<Grabable, &Grabable::onDie>(this);
            EventManager::instance().addListener(this, die);
        }
    }
}

void Grabable::release() {
    // The holders are not told: the object goes with its level.
    grabbers.clear();
    Component::release();
}

void Grabable::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    // The two setters keep paired fields in step: the name with its resolved handle, and the
    // working timeout with the saved one.
    setJointNodeName(def->jointNode);
    setSavedTimeout(def->timeout);
    polygamous = def->polygamous;
    removeSemipermeabilityOnGrabbed = def->removeSemipermeabilityOnGrabbed;
    detachCollisionForce = def->detachCollisionForce;
    maxSpeedOnRelease = def->maxSpeedOnRelease;
    if (reinit) onInitStage(nullptr, 1);
}

void Grabable::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->jointNode = m_jointNodeName;
    def->timeout = timeout;
    def->polygamous = polygamous;
    def->removeSemipermeabilityOnGrabbed = removeSemipermeabilityOnGrabbed;
    def->detachCollisionForce = detachCollisionForce;
    def->maxSpeedOnRelease = maxSpeedOnRelease;
}

Component::Def* Grabable::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Grabable::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// The name is stored even if no node matches it. The handle then falls back to the own node, or to
// null while the component has no node.
void Grabable::setJointNodeName(Symbol name) {
    m_jointNodeName = name;
    Node* resolved = m_node && !name.empty() ? Node::findRelative(m_node, name) : nullptr;
    if (!resolved) resolved = m_node;
    m_resolvedJointNode = resolved ? resolved->handle() : PoolHandle();
}

// The handle is looked up on every call, since a kept pointer would dangle once the joint node is
// destroyed.
Node* Grabable::resolvedJointNode() const {
    Node* resolved = m_resolvedJointNode.isNull() ? nullptr : Node::get(m_resolvedJointNode);
    return resolved ? resolved : m_node;
}

void Grabable::setSavedTimeout(f32 value) {
    savedTimeout = value;
    timeout = value;
}

// ---- Holders -----------------------------------------------------------------------

void Grabable::dropGoneGrabbers() {
    // Comparing sizes separates a list that this prune emptied from one that was empty already.
    // Going from 2 entries to 0 releases the tags; going from 3 to 2, or staying at 0, does not.
    const std::size_t before = grabbers.size();
    grabbers.erase(std::remove_if(grabbers.begin(), grabbers.end(), [](PoolHandle h) { return !Node::get(h); }),
                   grabbers.end());
    if (before != grabbers.size() && grabbers.empty()) releaseTags();
}

// The pointers hold only while no node is destroyed, so a caller that keeps them longer should
// store handles.
std::vector<Node*> Grabable::liveGrabbers() {
    dropGoneGrabbers();
    std::vector<Node*> nodes;
    for (PoolHandle handle : grabbers)
        if (Node* node = Node::get(handle)) nodes.push_back(node);
    return nodes;
}

bool Grabable::isGrabbed() {
    dropGoneGrabbers();
    return !grabbers.empty();
}

bool Grabable::holdsLiveGrabber() const {
    return std::any_of(grabbers.begin(), grabbers.end(), [](PoolHandle h) { return Node::get(h) != nullptr; });
}

bool Grabable::isGrabbedBy(const Node* grabber) {
    dropGoneGrabbers();
    if (!grabber) return false;
    return std::find(grabbers.begin(), grabbers.end(), grabber->handle()) != grabbers.end();
}

bool Grabable::hasPullingGrabber() {
    for (Node* node : liveGrabbers()) {
        const Grabber* grabber = node->getComponent<Grabber>();
        if (grabber && grabber->state == Grabber::Pulling) return true;
    }
    return false;
}

void Grabable::tagJointedBodies(bool on) {
    if (!m_node) return;
    // Starting with the own node gets it tagged even without a body, and the set handles a node
    // once when several of its bodies are jointed.
    std::set<Node*> nodes{m_node};
    if (Box2dBody* body = m_node->getComponent<Box2dBody>()) {
        std::set<Box2dBody*> bodies{body};
        Box2dManager::collectJointedBodies(body, bodies, false);
        for (Box2dBody* jointed : bodies)
            if (jointed->getNode()) nodes.insert(jointed->getNode());
    }
    for (Node* node : nodes) {
        if (on)
            node->addTags(grabbedTag, false);
        else
            node->removeTags(grabbedTag, false);
    }
}

void Grabable::limitReleaseSpeed() {
    Box2dBody* body = m_node ? m_node->getComponent<Box2dBody>() : nullptr;
    if (!body || !body->b2body()) return;
    const V2f velocity = body->velocity();
    const f32 speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    // Written as a negation so that a NaN speed also leaves the body alone.
    if (!(speed > maxSpeedOnRelease)) return;
    // With a limit of 200, a velocity of (300, 400) has speed 500 and is scaled by 0.4 to (120,
    // 160), which keeps its direction. A limit of zero or less stops the body, as a negative
    // factor would turn it round.
    body->setVelocity(maxSpeedOnRelease > 0.0f ? velocity * (maxSpeedOnRelease / speed) : V2f(0.0f, 0.0f));
}

void Grabable::releaseTags() {
    tagJointedBodies(false);
    if (removeSemipermeabilityOnGrabbed && hadSemipermeability && m_node)
        m_node->root()->addTags(semipermeabilityTag, true);
    // Cleared so that the tag is given back once per hold.
    hadSemipermeability = false;
}

void Grabable::attach(Node* grabber) {
    if (!grabber) return;
    // Pruning has to come before the test for the first holder. Otherwise a destroyed holder would
    // still count, and the tag state of the new hold would not be recorded.
    dropGoneGrabbers();
    const bool first = grabbers.empty();
    // Duplicates are not filtered: a node that attaches twice is listed twice and needs two
    // detaches.
    grabbers.push_back(grabber->handle());
    tagJointedBodies(true);
    // A one-time timeout ends here. If savedTimeout is 0 and another component set timeout to 3
    // with this flag, the attach brings it back to 0 and clears the flag.
    if (restoreTimeoutOnAttach) {
        restoreTimeoutOnAttach = false;
        timeout = savedTimeout;
    }
    if (m_node) EventManager::instance().send(m_node, "onAttach", grabber);
    // Taken when the first holder comes, so the tag comes back when the
    // last one leaves, however the holders overlap.
    if (removeSemipermeabilityOnGrabbed && first && m_node) {
        Node* top = m_node->root();
        // The root alone decides: if it lacks the tag, nothing is removed now and nothing is added
        // on release.
        hadSemipermeability = top->hasAnyTag(semipermeabilityTag);
        if (hadSemipermeability) top->removeTags(semipermeabilityTag, true);
    }
}

void Grabable::detach(Node* grabber) {
    if (!grabber) return;
    const PoolHandle wanted = grabber->handle();
    // The search runs from the back, so a node listed twice loses its newest entry first.
    auto found = std::find(grabbers.rbegin(), grabbers.rend(), wanted);
    if (found == grabbers.rend()) return;
    // A reverse iterator's base lies one past its element, so it is advanced once before
    // converting. In a list of three with the match at index 2, base is 3 and the converted
    // iterator is 2.
    grabbers.erase(std::next(found).base());
    // If this prune empties the list, releaseTags has already restored the tag and cleared
    // hadSemipermeability, so the block at the end does not add it again.
    dropGoneGrabbers();
    limitReleaseSpeed();
    const bool last = grabbers.empty();
    if (last) tagJointedBodies(false);
    // Listeners already see the shortened list and, after the last holder, no grabbed tag, but the
    // semipermeability tag returns only after they have run.
    if (m_node) EventManager::instance().send(m_node, "onDetach", grabber);
    if (last && removeSemipermeabilityOnGrabbed && hadSemipermeability && m_node) {
        hadSemipermeability = false;
        m_node->root()->addTags(semipermeabilityTag, true);
    }
}

void Grabable::forceRelease() {
    dropGoneGrabbers();
    // The list as it was: each grabber that lets go takes its own entry out.
    const std::vector<PoolHandle> holders = grabbers;
    for (auto it = holders.rbegin(); it != holders.rend(); ++it) {
        // Looked up in each round, because an earlier holder's letting go may have destroyed a
        // later one.
        Node* holder = Node::get(*it);
        if (!holder) continue;
        if (Grabber* grabber = holder->getComponent<Grabber>()) grabber->letGo(true);
    }
}

void Grabable::onDie(void*) { forceRelease(); }

} // namespace TulvarGames
