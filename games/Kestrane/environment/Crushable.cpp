/*
 * Holds grabable objects fast where they overlap the own body and frees them with a push when a
 * ram strikes hard enough. Stage 4 turns those objects static and puts the component to rest.
 * onPostSolve() then judges the first contact with a ram and, if it is strong enough, stores the
 * impact and activates the component. The crush itself waits for update(), because Box2D does not
 * allow a body's type to change while the world is inside a step.
 */
#include "Kestrane/environment/Crushable.h"

#include <algorithm>
#include <box2d/box2d.h>
#include "Kestrane/creatures/Ram.h"
#include "Kestrane/environment/Grabable.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/ContactInfo.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Crushable, UpdatePhase::FixedLogic)

namespace {

// The head of Box2D's fixture list.
b2Fixture* firstFixture(Box2dBody* body) {
    b2Body* b2 = body ? body->b2body() : nullptr;
    return b2 ? b2->GetFixtureList() : nullptr;
}

} // namespace

void Crushable::registerProperties() {
    const PropertyRegistrar<Def> defs{"Crushable::Def"};
    defs.field<f32>(ValueType::F32, "minImpact", "", &Def::minImpact, 10.0f);
    defs.field<f32>(ValueType::F32, "impactMultiplyer", "", &Def::impactMultiplyer, 5.0f);

    using C = Crushable;
    const PropertyRegistrar<C> live{"Crushable"};
    live.field<f32>(ValueType::F32, "minImpact", "", &C::minImpact, 10.0f);
    live.field<f32>(ValueType::F32, "impactMultiplyer", "", &C::impactMultiplyer, 5.0f);
}

void Crushable::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_ownBody = PoolHandle();
        m_pinnedNodes.clear();
        m_impact = 0.0f;
        m_listening = false;
    } else if (stage == 2 && m_node) {
        EventManager& events = EventManager::instance();
        Event* record = events.getNodeEvent(m_node, "onPostSolveCollision");
        if (record && !record->isConnected(this)) {
            record->connect(this, [](void* self, void* payload) {
                if (payload) static_cast<Crushable*>(self)->onPostSolve(*static_cast<const ContactInfo*>(payload));
            });
            events.addListener(this, record);
        }
        // Also true when an earlier run had connected already, so the flag tells whether the event
        // exists, not whether it was connected just now.
        m_listening = record != nullptr;
    } else if (stage == 3 && m_node) {
        Box2dBody* body = m_node->getComponent<Box2dBody>();
        m_ownBody = body ? body->handle() : PoolHandle();
        // Without a fixture there is no shape to test for overlap, and disconnecting keeps a ram
        // from setting off a crush.
        if (!firstFixture(body)) {
            TUL_LOG_ERROR("Crushable on '%s' needs a Box2dBody with a fixture: it pins and breaks nothing",
                          m_node->fullName().c_str());
            stopListening();
        }
    } else if (stage == 4) {
        pin();
        // update() crushes without any test of its own, so the component has to stay inactive
        // until a hit turns it on.
        applyActive(false);
    }
}

// Goes through all Grabable components, not just those near this node, and pins the ones whose
// shape overlaps the own shape. Only the first fixture of each body is compared.
void Crushable::pin() {
    b2Fixture* own = firstFixture(ownBody());
    if (!own || Grabable::s_componentType.id == ComponentType::noId) return;
    for (Component* component : ComponentManager::getAllComponents(Grabable::s_componentType.id)) {
        Node* node = component ? component->getNode() : nullptr;
        Box2dBody* body = node ? node->getComponent<Box2dBody>() : nullptr;
        b2Fixture* theirs = firstFixture(body);
        // The own node may be grabable as well, and its shape would overlap itself.
        if (!theirs || body == ownBody()) continue;
        if (!b2TestOverlap(theirs->GetShape(), 0, own->GetShape(), 0, theirs->GetBody()->GetTransform(),
                           own->GetBody()->GetTransform()))
            continue;
        // A static body is moved by neither gravity nor contacts, so the object stays put until
        // crush() makes it dynamic.
        body->setBodyTypeRecursive(b2_staticBody);
        // Removing the handle before adding it keeps each node in the list once, even if it is met
        // twice. A double entry would get the push twice.
        m_pinnedNodes.erase(std::remove(m_pinnedNodes.begin(), m_pinnedNodes.end(), node->handle()),
                            m_pinnedNodes.end());
        m_pinnedNodes.push_back(node->handle());
    }
}

void Crushable::stopListening() {
    // Cleared before the node check, so that contacts which still reach onPostSolve() are ignored
    // even if nothing could be disconnected.
    m_listening = false;
    if (!m_node) return;
    if (Event* record = EventManager::instance().getNodeEvent(m_node, "onPostSolveCollision")) record->disconnect(this);
}

void Crushable::release() {
    m_pinnedNodes.clear();
    m_ownBody = PoolHandle();
    m_listening = false;
    Component::release();
}

void Crushable::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    minImpact = def->minImpact;
    impactMultiplyer = def->impactMultiplyer;
    // Stage 1 has no branch in onInitStage() here, so a reinit changes the limits but keeps the
    // pinned objects and the connection.
    if (reinit) onInitStage(nullptr, 1);
}

void Crushable::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->minImpact = minImpact;
    def->impactMultiplyer = impactMultiplyer;
}

Component::Def* Crushable::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Crushable::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Box2dBody* Crushable::ownBody() const { return Box2dBody::fromHandle(m_ownBody); }

// Nodes destroyed since pinning are skipped, so the result may be shorter than the stored list.
std::vector<Node*> Crushable::pinnedNodes() const {
    std::vector<Node*> live;
    for (PoolHandle handle : m_pinnedNodes)
        if (Node* node = Node::get(handle)) live.push_back(node);
    return live;
}

void Crushable::onPostSolve(const ContactInfo& contact) {
    if (!m_listening || !contact.impulse || contact.impulse->count == 0) return;
    Box2dBody* other = contact.otherBody;
    Node* otherNode = other ? other->getNode() : nullptr;
    // Contacts with anything but a ram return here and leave the listening on.
    if (!otherNode || Ram::s_componentType.id == ComponentType::noId ||
        !ComponentManager::findComponent(Ram::s_componentType.id, otherNode->components()) || !other->b2body())
        return;
    const f32 mass = other->b2body()->GetMass();
    const f32 impulse = contact.impulse->normalImpulses[0];
    // A ram without mass (static or kinematic) has no measurable strength
    // and would hand the freed objects an unbounded impulse: it crushes
    // nothing.
    const f32 strength = mass > 0.0f ? impulse / mass : 0.0f;
    // Impulse divided by mass is the change of speed at the first contact point. A ram of mass 4
    // with an impulse of 48 has strength 12 and passes the default minimum of 10, while an impulse
    // of 36 gives 9 and does not.
    if (mass > 0.0f && strength >= minImpact) {
        // The solver has already stopped the ram when this runs: the way it
        // ran is its velocity before the contact's normal impulses.
        const b2Vec2 normal = Box2dManager::contactNormal(contact);
        f32 pushed = 0.0f;
        for (i32 i = 0; i < contact.impulse->count; ++i) pushed += contact.impulse->normalImpulses[i];
        // All contact points share in stopping the ram, so their impulses are summed. With mass 4,
        // impulses 48 and 12, normal.x 1 and a final speed of 0, the speed before was 0 - 60 / 4 =
        // -15. The ram ran to the left and m_impact becomes -12.
        const f32 before = other->b2body()->GetLinearVelocity().x - pushed * normal.x / mass;
        m_impact = before < 0.0f ? -strength : strength;
        applyActive(true);
    }
    // Reached after a weak hit too, so the first contact with a ram is the only one judged.
    stopListening();
}

void Crushable::update(u32) { crush(); }

void Crushable::crush() {
    // The own body goes first, because the freed objects overlap it and would otherwise collide
    // with it on release.
    if (Box2dBody* body = ownBody()) body->applyActive(false);
    // The sign of the impact carries over: -12 with the default factor 5 gives -60, and each
    // object gets the impulse (-60, -60).
    const f32 v = m_impact * impactMultiplyer;
    for (PoolHandle handle : m_pinnedNodes) {
        Node* node = Node::get(handle);
        Box2dBody* body = node ? node->getComponent<Box2dBody>() : nullptr;
        if (!body) continue;
        // Must come before the impulse, since Box2D ignores impulses on bodies that are not
        // dynamic.
        body->setBodyTypeRecursive(b2_dynamicBody);
        body->applyImpulseAtCenter(V2f(v, v), false);
    }
    // Switching off again makes the crush happen once. The pinned handles stay listed until
    // release() or a new stage 0.
    applyActive(false);
}

} // namespace TulvarGames
