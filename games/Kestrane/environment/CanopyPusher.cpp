#include "Kestrane/environment/CanopyPusher.h"

#include <algorithm>
#include <cmath>
#include <box2d/box2d.h>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/ContactInfo.h"
#include "components/logic/NodeFilter.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(CanopyPusher, UpdatePhase::None)

namespace {

// Below this speed a body counts as at rest: it has no direction to damp.
constexpr f32 restSpeed = 1.1920929e-7f;

void canopyPusherPreSolveThunk(void* self, void* payload) {
    if (payload) static_cast<CanopyPusher*>(self)->onPreSolveCollision(*static_cast<const ContactInfo*>(payload));
}
void canopyPusherLeftThunk(void* self, void* payload) { static_cast<CanopyPusher*>(self)->onBodyLeft(static_cast<Node*>(payload)); }

} // namespace

void CanopyPusher::registerProperties() {
    const PropertyRegistrar<Def> defs{"CanopyPusher::Def"};
    defs.field<f32>(ValueType::F32, "normalForce", "", &Def::normalForce, 10.0f);
    defs.field<f32>(ValueType::F32, "tangentForce", "", &Def::tangentForce, 5.0f);
    defs.field<f32>(ValueType::F32, "velocityThreshold", "", &Def::velocityThreshold, 5.0f);
    defs.field<f32>(ValueType::F32, "minExitVelocity", "", &Def::minExitVelocity, 2.0f);
    defs.field<f32>(ValueType::F32, "normalOffset", "", &Def::normalOffset, 2.0f);
    defs.field<bool>(ValueType::Bool, "massIndependent", "", &Def::massIndependent, true);
    defs.field<f32>(ValueType::F32, "angularDamping", "", &Def::angularDamping, 10.0f);
    defs.field<Symbol>(ValueType::SymbolName, "fixture", "", &Def::fixture, Symbol());
    using C = CanopyPusher;
    const PropertyRegistrar<C> live{"CanopyPusher"};
    live.field<f32>(ValueType::F32, "normalForce", "", &C::normalForce, 10.0f);
    live.field<f32>(ValueType::F32, "tangentForce", "", &C::tangentForce, 5.0f);
    live.field<f32>(ValueType::F32, "velocityThreshold", "", &C::velocityThreshold, 5.0f);
    live.field<f32>(ValueType::F32, "minExitVelocity", "", &C::minExitVelocity, 2.0f);
    live.field<f32>(ValueType::F32, "normalOffset", "", &C::normalOffset, 2.0f);
    live.field<bool>(ValueType::Bool, "massIndependent", "", &C::massIndependent, true);
    live.field<f32>(ValueType::F32, "angularDamping", "", &C::angularDamping, 10.0f);
    live.field<Symbol>(ValueType::SymbolName, "fixture", "", &C::fixture, Symbol());
}

void CanopyPusher::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // A pooled component starts its next canopy without the last one's
    // bodies.
    if (stage == 0) m_pushedBodies.clear();
    if (!m_node) return;
    if (stage == 2) {
        auto* body = m_node->getComponent<Box2dBody>();
        if (!body) {
            TUL_LOG_ERROR("CanopyPusher on '%s' has no Box2dBody: it pushes nothing", m_node->fullName().c_str());
        } else {
            body->setUsePreSolveEvent(true);
        }
        EventManager& events = EventManager::instance();
        joinOnce(this, events.getNodeEvent(m_node, "onPreSolveCollision"), &canopyPusherPreSolveThunk);
        joinOnce(this, events.getNodeEvent(m_node, "onExit"), &canopyPusherLeftThunk);
    } else if (stage == 4) {
        m_nodeFilter = PoolHandle();
        if (!name().empty()) {
            if (Component* found = m_node->findComponent(static_cast<u16>(NodeFilter::s_componentType.id), true,
                                                         name(), false, false))
                m_nodeFilter = found->handle();
        }
    }
}

// The records stay, as do the dampings raised: a body still inside keeps
// its judgement should the component come back.
void CanopyPusher::release() { Component::release(); }

void CanopyPusher::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    normalForce = def->normalForce;
    tangentForce = def->tangentForce;
    velocityThreshold = def->velocityThreshold;
    minExitVelocity = def->minExitVelocity;
    normalOffset = def->normalOffset;
    massIndependent = def->massIndependent;
    angularDamping = def->angularDamping;
    fixture = def->fixture;
    if (reinit) onInitStage(nullptr, 1);
}

void CanopyPusher::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->normalForce = normalForce;
    def->tangentForce = tangentForce;
    def->velocityThreshold = velocityThreshold;
    def->minExitVelocity = minExitVelocity;
    def->normalOffset = normalOffset;
    def->massIndependent = massIndependent;
    def->angularDamping = angularDamping;
    def->fixture = fixture;
}

Component::Def* CanopyPusher::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CanopyPusher::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

NodeFilter* CanopyPusher::nodeFilter() const {
    return Actions::liveComponent<NodeFilter>(m_nodeFilter);
}

void CanopyPusher::onPreSolveCollision(const ContactInfo& info) {
    Box2dBody* other = info.otherBody;
    if (!info.contact || !other || !other->b2body()) return;
    if (!fixture.empty() && !(info.ownFixture && info.ownFixture->name() == fixture)) return;
    Node* otherNode = other->getNode();
    if (NodeFilter* filter = nodeFilter(); filter && !filter->accepts(otherNode)) return;
    if (NodeFilter* filter = info.ownFixture ? info.ownFixture->nodeFilter() : nullptr;
        filter && !filter->accepts(otherNode)) {
        info.contact->SetEnabled(false);
        return;
    }
    auto found = m_pushedBodies.find(other->handle());
    if (found == m_pushedBodies.end()) {
        Record record;
        const b2Vec2 n = Box2dManager::contactNormal(info);
        record.normal = V2f(n.x, n.y);
        record.slow = other->velocityLength() < velocityThreshold;
        found = m_pushedBodies.emplace(other->handle(), record).first;
        b2Body* body = other->b2body();
        body->SetAngularDamping(body->GetAngularDamping() + angularDamping);
    }
    if (found->second.slow) return;
    push(found->second, info, other);
    info.contact->SetEnabled(false);
}

V2f CanopyPusher::pushForce(const V2f& n, const V2f& v) const {
    const V2f t(-n.y, n.x);
    if (std::sqrt(v.x * v.x + v.y * v.y) > restSpeed) {
        const f32 along = v.x * n.x + v.y * n.y;
        const f32 across = v.x * t.x + v.y * t.y;
        const f32 a = normalForce * (minExitVelocity - std::min(minExitVelocity, along));
        const f32 b = -tangentForce * across;
        return n * a + t * b;
    }
    return n * minExitVelocity * normalForce;
}

void CanopyPusher::push(const Record& record, const ContactInfo& info, Box2dBody* other) const {
    const V2f p = Box2dManager::localContactPoint(info, other);
    const V2f force = pushForce(record.normal, other->velocity());
    if (!std::isfinite(force.x) || !std::isfinite(force.y)) {
        DataChecks::reportForce(this,
                                {{"normalForce", normalForce}, {"tangentForce", tangentForce},
                                 {"minExitVelocity", minExitVelocity}},
                                "the body is not pushed");
        return;
    }
    other->applyForceAtLocalPosition(force, p, massIndependent);
}

void CanopyPusher::dropGoneBodies() {
    for (auto it = m_pushedBodies.begin(); it != m_pushedBodies.end();) {
        if (Box2dBody::fromHandle(it->first))
            ++it;
        else
            it = m_pushedBodies.erase(it);
    }
}

void CanopyPusher::onBodyLeft(Node* node) {
    // A null node is one deleted inside: its body has gone with it.
    dropGoneBodies();
    if (!node) return;
    auto* body = node->getComponent<Box2dBody>();
    if (!body) return;
    const auto found = m_pushedBodies.find(body->handle());
    if (found == m_pushedBodies.end()) return;
    m_pushedBodies.erase(found);
    body->resetAngularDamping();
}

} // namespace TulvarGames
