#include "Kestrane/environment/Buoyancy.h"

#include <algorithm>
#include <cmath>
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/creatures/FishMovement.h"
#include "Kestrane/environment/Water.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionManager.h"
#include "core/actions/ActionTargets.h"
#include "core/actions/BodyActions.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"
#include "platform/Logger.h"
#include "utils/AngleUtils.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Buoyancy, UpdatePhase::FixedLogic)

namespace {

constexpr f32 dampingEaseSeconds = 0.8f;

void buoyancyEnteredThunk(void* self, void* payload) { static_cast<Buoyancy*>(self)->onWaterEntered(static_cast<Water*>(payload)); }
void buoyancyLeftThunk(void* self, void* payload) { static_cast<Buoyancy*>(self)->onWaterLeft(static_cast<Water*>(payload)); }
void diveThunk(void* self, void* payload) { static_cast<Buoyancy*>(self)->applyDiveDamping(static_cast<State*>(payload)); }
void waterflapThunk(void* self, void*) { static_cast<Buoyancy*>(self)->onEnterWaterflap(); }

} // namespace

void Buoyancy::registerProperties() {
    const PropertyRegistrar<Def> defs{"Buoyancy::Def"};
    defs.field<f32>(ValueType::F32, "maxBuoyancyForce", "", &Def::maxBuoyancyForce, 50.0f);
    defs.field<bool>(ValueType::Bool, "massIndependentForce", "", &Def::massIndependentForce, true);
    defs.field<f32>(ValueType::F32, "maxBuoyancyDepth", "step=1 min=0 max=100", &Def::maxBuoyancyDepth, 15.0f);
    defs.field<f32>(ValueType::F32, "minBuoyancyFactor", "step=0.05 min=0 max=1", &Def::minBuoyancyFactor, 0.2f);
    defs.field<f32>(ValueType::F32, "splashImpulse", "step=1 min=0", &Def::splashImpulse, 50.0f);
    defs.field<f32>(ValueType::F32, "splashDamping", "step=0.1 min=0 max=100", &Def::splashDamping, 1.0f);
    defs.field<V2f>(ValueType::Vec2f, "diveDamping", "", &Def::diveDamping, V2f(1.0f, -1.0f));
    defs.field<bool>(ValueType::Bool, "alignRotation", "", &Def::alignRotation, false);
    defs.field<f32>(ValueType::F32, "rotateTo", "step=0.05 min=0 max=6.2831853072", &Def::rotateTo, 0.0f);

    using C = Buoyancy;
    const PropertyRegistrar<C> live{"Buoyancy"};
    live.field<f32>(ValueType::F32, "maxBuoyancyForce", "", &C::maxBuoyancyForce, 50.0f);
    live.field<bool>(ValueType::Bool, "massIndependentForce", "", &C::massIndependentForce, true);
    live.field<f32>(ValueType::F32, "maxBuoyancyDepth", "step=1 min=0 max=100", &C::maxBuoyancyDepth, 15.0f);
    live.field<f32>(ValueType::F32, "minBuoyancyFactor", "step=0.05 min=0 max=1", &C::minBuoyancyFactor, 0.2f);
    live.field<f32>(ValueType::F32, "splashImpulse", "step=1 min=0", &C::splashImpulse, 50.0f);
    live.field<f32>(ValueType::F32, "splashDamping", "step=0.1 min=0 max=100", &C::splashDamping, 1.0f);
    live.field<V2f>(ValueType::Vec2f, "diveDamping", "", &C::diveDamping, V2f(1.0f, -1.0f));
    live.field<bool>(ValueType::Bool, "alignRotation", "", &C::alignRotation, false);
    live.field<f32>(ValueType::F32, "rotateTo", "step=0.05 min=0 max=6.2831853072", &C::rotateTo, 0.0f);
    live.ro<bool, &C::isInsideWater>(ValueType::Bool, "isInsideWater");
    live.ro<f32, &C::currentDepth>(ValueType::F32, "currentDepth");
    live.ro<bool, &C::aboveMaxBuoyancyDepth>(ValueType::Bool, "aboveMaxBuoyancyDepth");
    live.ro<f32, &C::currentDepthPercent>(ValueType::F32, "currentDepthPercent");
    live.ro<bool, &C::canFlap>(ValueType::Bool, "canFlap");
}

// ---- Lifecycle -------------------------------------------------------------------

void Buoyancy::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_waters.clear();
        m_body = PoolHandle();
        m_birdStateMachine = PoolHandle();
        m_hasBirdStateMachine = false;
        m_hasFishMovement = false;
        m_isInsideWater = false;
        m_flapAvailable = true;
        m_reportedNoBody = false;
        m_currentDepth = 0.0f;
        m_dampingAction = PoolHandle();
    } else if (stage == 2) {
        bindSiblings();
    } else if (stage == 3) {
        joinNodeEvent(this, m_node, "onWaterEntered", &buoyancyEnteredThunk);
        joinNodeEvent(this, m_node, "onWaterLeft", &buoyancyLeftThunk);
        joinNodeEvent(this, m_node, "enterWaterflap", &waterflapThunk);
        applyActive(false);
    }
}

void Buoyancy::bindSiblings() {
    if (!m_node) return;
    Box2dBody* own = m_node->getComponent<Box2dBody>();
    m_body = own ? own->handle() : PoolHandle();
    if (!own && !m_reportedNoBody) {
        m_reportedNoBody = true;
        TUL_LOG_ERROR("Buoyancy on '%s' has no Box2dBody: it tracks its waters but lifts nothing",
                      m_node->fullName().c_str());
    }
    Component* machine = ComponentManager::findComponent(BirdStateMachine::s_componentType.id, m_node->components());
    m_birdStateMachine = machine ? machine->handle() : PoolHandle();
    m_hasBirdStateMachine = machine != nullptr;
    m_hasFishMovement = ComponentManager::findComponent(FishMovement::s_componentType.id, m_node->components());
    if (m_hasBirdStateMachine)
        joinNodeEvent(this, m_node, "enterUnderWater", &diveThunk);
    else if (m_hasFishMovement)
        joinNodeEvent(this, m_node, "enterSwim", &diveThunk);
}

void Buoyancy::release() { Component::release(); }

u32 Buoyancy::applyActive(bool active) { return Component::applyActive(active && m_isInsideWater); }

void Buoyancy::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    maxBuoyancyForce = def->maxBuoyancyForce;
    massIndependentForce = def->massIndependentForce;
    maxBuoyancyDepth = def->maxBuoyancyDepth;
    minBuoyancyFactor = def->minBuoyancyFactor;
    splashImpulse = def->splashImpulse;
    splashDamping = def->splashDamping;
    diveDamping = def->diveDamping;
    alignRotation = def->alignRotation;
    rotateTo = def->rotateTo;
    if (reinit) onInitStage(nullptr, 1);
}

void Buoyancy::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->maxBuoyancyForce = maxBuoyancyForce;
    def->massIndependentForce = massIndependentForce;
    def->maxBuoyancyDepth = maxBuoyancyDepth;
    def->minBuoyancyFactor = minBuoyancyFactor;
    def->splashImpulse = splashImpulse;
    def->splashDamping = splashDamping;
    def->diveDamping = diveDamping;
    def->alignRotation = alignRotation;
    def->rotateTo = rotateTo;
}

Component::Def* Buoyancy::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Buoyancy::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Siblings and waters ------------------------------------------------------------

Box2dBody* Buoyancy::body() const { return Box2dBody::fromHandle(m_body); }

BirdStateMachine* Buoyancy::birdStateMachine() const { return Actions::liveComponent<BirdStateMachine>(m_birdStateMachine); }

std::vector<Water*> Buoyancy::waters() const {
    std::vector<Water*> live;
    for (PoolHandle handle : m_waters)
        if (Water* water = Actions::liveComponent<Water>(handle)) live.push_back(water);
    return live;
}

Water* Buoyancy::referenceWater() const {
    for (auto it = m_waters.rbegin(); it != m_waters.rend(); ++it)
        if (Water* water = Actions::liveComponent<Water>(*it)) return water;
    return nullptr;
}

f32 Buoyancy::currentDepthPercent() const {
    if (!m_isInsideWater) return 0.0f;
    const Water* water = referenceWater();
    const f32 height = water ? water->depth() : 0.0f;
    return height > 0.0f ? m_currentDepth / height : 0.0f;
}

bool Buoyancy::canFlap() const {
    if (!m_hasBirdStateMachine || !m_flapAvailable || !m_node) return false;
    const auto* machine = static_cast<const AnimationStateMachine*>(
        m_node->findComponent(static_cast<u16>(AnimationStateMachine::s_componentType.id), true, Symbol(), true, false));
    return machine && machine->currentStateName() == Symbol("underWater");
}

// ---- The step ---------------------------------------------------------------------

void Buoyancy::update(u32 phase) {
    if (phase == UpdatePhase::FixedLogic) step();
}

void Buoyancy::step() {
    if (m_waters.empty()) return;
    if (m_hasBirdStateMachine) {
        BirdStateMachine* machine = birdStateMachine();
        if (!machine || !machine->isInState(Symbol("underWater"))) return;
        if (machine->isInState(Symbol("bigFishGrabbing")) || machine->isInState(Symbol("waterDamage"))) return;
    }
    Box2dBody* own = body();
    Water* water = referenceWater();
    if (!own || !own->b2body() || !water) return;

    const f32 depth = std::fabs(own->massCenter().y - water->surfaceHeight());
    m_currentDepth = depth;
    f32 factor = 1.0f;
    if (maxBuoyancyDepth != 0.0f) {
        const f32 r = depth / maxBuoyancyDepth;
        factor = r < 0.0f ? 0.0f : std::min(r, 1.0f);
    }
    const f32 force = std::max(0.0f, ((1.0f - minBuoyancyFactor) * factor + minBuoyancyFactor) * maxBuoyancyForce);
    own->applyForceAtCenter(V2f(0.0f, force), massIndependentForce);

    if (alignRotation) {
        b2Body* b2 = own->b2body();
        const f32 a = b2->GetAngle();
        const f32 omega = b2->GetAngularVelocity();
        const f32 g = angleDifference(a, rotateTo);
        const f32 h = angleDifference(a, 3.1415927f - rotateTo);
        const f32 d = std::fabs(g) < std::fabs(h) ? g : h;
        own->applyTorque((d - 0.5f * omega) * 100.0f * b2->GetMass(), true);
    }
}

// ---- Water events ---------------------------------------------------------------------

void Buoyancy::onWaterEntered(Water* water) {
    if (!water) return;
    if (!m_waters.empty()) {
        m_waters.insert(m_waters.begin(), water->handle());
        return;
    }
    m_waters.push_back(water->handle());
    m_isInsideWater = true;
    applyActive(true);
    m_flapAvailable = true;

    Box2dBody* own = body();
    b2Body* b2 = own ? own->b2body() : nullptr;
    if (!b2) return;
    if (splashImpulse > 0.000001f) {
        const f32 a = b2->GetAngle();
        const f32 alignment = std::fabs(std::cos(rotateTo) * std::cos(a) + std::sin(rotateTo) * std::sin(a));
        const f32 u = std::clamp((own->velocity().y + 10.0f) / -30.0f, 0.0f, 1.0f);
        own->applyImpulseAtCenter(V2f(0.0f, u * alignment * splashImpulse), massIndependentForce);
    }
    const f32 target = diveDamping.x >= 0.0f ? diveDamping.x : b2->GetLinearDamping();
    own->setLinearDamping(splashDamping);
    m_dampingAction = ActionManager::instance().runAction(new Actions::ChangeLinearDamping(own, dampingEaseSeconds, target));
    if (!m_hasBirdStateMachine && !m_hasFishMovement) applyDiveDamping(nullptr);
}

void Buoyancy::onWaterLeft(Water* water) {
    if (!m_waters.empty()) {
        const PoolHandle handle = water ? water->handle() : PoolHandle();
        auto it = std::find(m_waters.begin(), m_waters.end(), handle);
        if (handle.isNull() || it == m_waters.end()) return;
        m_waters.erase(it);
        if (!m_waters.empty()) return;
    }
    leaveAllWater();
}

void Buoyancy::leaveAllWater() {
    m_isInsideWater = false;
    applyActive(false);
    ActionManager::instance().removeAction(m_dampingAction);
    if (Box2dBody* own = body()) {
        own->resetLinearDamping();
        own->resetAngularDamping();
    }
}

void Buoyancy::applyDiveDamping(State* left) {
    if (m_waters.empty()) return;
    Box2dBody* own = body();
    if (!own) return;
    if (diveDamping.x >= 0.0f && left && left->name != Symbol("inAir")) own->setLinearDamping(diveDamping.x);
    if (diveDamping.y >= 0.0f) own->setAngularDamping(diveDamping.y);
}

void Buoyancy::onEnterWaterflap() { m_flapAvailable = false; }

} // namespace TulvarGames
