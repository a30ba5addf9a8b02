/*
 * Stores one set of physics settings and writes them into the joints, fixtures and bodies of a
 * node tree by recursion. Each setter keeps its value and hands over to applyIfStarted, which
 * walks the whole tree again once init stage 4 is reached; before that the values wait for
 * onInitStage. The motor force exists twice, as the saved value and as the one in use, and
 * configureTree reads only the latter. Collision names are kept as bits, with a flag beside them
 * that tells an explicit "none" from an empty list.
 */
#include "components/animation/PhysicsConfigurator.h"

#include <cmath>
#include <vector>
#include "componentsystem/ComponentManager.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(PhysicsConfigurator, UpdatePhase::None)

namespace {

// The names of one list as bits, and whether it was exactly "none".
void namesToBits(const FixedSymbolArray& names, u16& bits, bool& none) {
    // Bits of 0 alone could not tell "leave the fixtures as they are" from "clear their bits",
    // hence the flag. The list {"none"} sets it; an empty list, or "none" beside a second name,
    // does not.
    bits = Box2dManager::collisionCategoryMask(names);
    none = names.size() == 1 && names.front() == FixedSymbol("none");
}

// The names are not stored anywhere, so a list read back is rebuilt from the bits and need not
// have the order in which it was written.
FixedSymbolArray bitsToNames(u16 bits) {
    FixedSymbolArray names;
    Box2dManager::collisionCategoryNames(names, bits);
    return names;
}

} // namespace

// Registers the settings twice: for the Def, whose fields are plain members, and for the
// component, where the writes go through the setters and so reach the tree. The defaults given
// here repeat the initialisers in the header, so a changed default has to be changed in all of
// these places.
void PhysicsConfigurator::registerProperties() {
    using C = PhysicsConfigurator;
    const PropertyRegistrar<Def> defs{"PhysicsConfigurator::Def"};
    defs.field<f32>(ValueType::F32, "swayFactor", "min=-1 max=1", &Def::swayFactor, 0.2f);
    defs.field<f32>(ValueType::F32, "maxForce", "step=1 min=0 max=1000000", &Def::maxForce, 30.0f);
    defs.field<f32>(ValueType::F32, "maxVelocity", "step=1 min=0 max=50", &Def::maxVelocity, 10.0f);
    defs.field<f32>(ValueType::F32, "fallOff", "", &Def::fallOff, 0.2f);
    defs.field<f32>(ValueType::F32, "density", "step=0.05 min=-1 max=1", &Def::density, -1.0f);
    defs.field<f32>(ValueType::F32, "friction", "step=0.05 min=-1 max=1", &Def::friction, -1.0f);
    defs.field<f32>(ValueType::F32, "restitution", "step=0.05 min=-1 max=1", &Def::restitution, -1.0f);
    defs.field<f32>(ValueType::F32, "gravityScale", "step=0.5", &Def::gravityScale, -1.0f);
    defs.field<FixedSymbolArray>(ValueType::FixedSymbolList, "collisionCategories", "", &Def::collisionCategories, {});
    defs.field<FixedSymbolArray>(ValueType::FixedSymbolList, "collisionMask", "", &Def::collisionMask, {});

    const PropertyRegistrar<C> own{"PhysicsConfigurator"};
    own.rw<f32, &C::swayFactor, &C::setSwayFactor>(ValueType::F32, "swayFactor", "min=-1 max=1", 0.2f);
    // Writing "maxForce" replaces both the saved force and the one in use. A temporary change goes
    // through "overrideMaxForce" below, which leaves the saved force for "resetMaxForce" to return
    // to.
    own.rw<f32, &C::maxForce, &C::setSavedMaxForce>(ValueType::F32, "maxForce", "step=1 min=0 max=1000000", 30.0f);
    own.rw<f32, &C::maxVelocity, &C::setMaxVelocity>(ValueType::F32, "maxVelocity", "step=1 min=0 max=50", 10.0f);
    own.rw<f32, &C::fallOff, &C::setFallOff>(ValueType::F32, "fallOff", "", 0.2f);
    own.rw<f32, &C::density, &C::setDensity>(ValueType::F32, "density", "step=0.05 min=-1 max=1", -1.0f);
    own.rw<f32, &C::friction, &C::setFriction>(ValueType::F32, "friction", "step=0.05 min=-1 max=1", -1.0f);
    own.rw<f32, &C::restitution, &C::setRestitution>(ValueType::F32, "restitution", "step=0.05 min=-1 max=1", -1.0f);
    own.rw<f32, &C::gravityScale, &C::setGravityScale>(ValueType::F32, "gravityScale", "step=0.5", -1.0f);
    own.rw<FixedSymbolArray, &C::collisionCategories, &C::setCollisionCategories>(ValueType::FixedSymbolList,
                                                                                  "collisionCategories", "", {});
    own.rw<FixedSymbolArray, &C::collisionMask, &C::setCollisionMask>(ValueType::FixedSymbolList, "collisionMask", "",
                                                                      {});
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(
        new WoProperty<C, f32, &C::setMaxForce>(ValueType::F32, "PhysicsConfigurator", "overrideMaxForce", "", true));
    pm.registerProperty(new CallbackProperty<C, &C::resetMaxForce>("PhysicsConfigurator", "resetMaxForce", ""));
}

void PhysicsConfigurator::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // The other stages need nothing beyond the base call; that includes stage 1, which readDef
    // asks for on a reinit.
    if (stage != 4) return;
    configureTree(m_node, 0);
    EventManager& events = EventManager::instance();
    for (const char* name : {"userDataSaved", "transcendingNodeSaved"}) {
        Event* event = events.getEvent(Symbol(name));
        // An event that does not exist is passed over, and the connection test keeps a repeated
        // stage 4 from subscribing twice.
        if (!event || event->isConnected(this)) continue;
        event->connect<PhysicsConfigurator, &PhysicsConfigurator::onSaveEvent>(this);
        events.addListener(this, event);
    }
}

void PhysicsConfigurator::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base is told not to reinitialise; that is left to the end of this method, when all
    // values are in.
    Component::readDef(def, false);
    const auto* d = static_cast<const Def*>(def);
    // Going through the setters means that on a started component every one of these calls walks
    // the tree. The earlier walks still mix new values with old ones; the last one sees the
    // complete set.
    setSwayFactor(d->swayFactor);
    setSavedMaxForce(d->maxForce);
    setMaxVelocity(d->maxVelocity);
    setFallOff(d->fallOff);
    setDensity(d->density);
    setFriction(d->friction);
    setRestitution(d->restitution);
    setGravityScale(d->gravityScale);
    setCollisionCategories(d->collisionCategories);
    setCollisionMask(d->collisionMask);
    if (reinit) onInitStage(nullptr, 1);
}

// The cast below is unchecked, so a non-null def must be a PhysicsConfigurator::Def, as made by
// createDef.
void PhysicsConfigurator::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->swayFactor = m_swayFactor;
    d->maxForce = m_currentMaxForce;
    d->maxVelocity = m_maxVelocity;
    d->fallOff = m_fallOff;
    d->density = m_density;
    d->friction = m_friction;
    d->restitution = m_restitution;
    d->gravityScale = m_gravityScale;
    d->collisionCategories = collisionCategories();
    d->collisionMask = collisionMask();
}

// The caller owns the returned object.
Component::Def* PhysicsConfigurator::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PhysicsConfigurator::defaultDef() const {
    // Created at the first call, shared by all callers and kept for the life of the program, so
    // nobody may delete it.
    static const Def* defaults = new Def();
    return defaults;
}

// Up to stage 3 a new value is only stored, and the walk in onInitStage picks it up. The walk
// starts at depth 0, so this component's own node gets the full force and the fall-off counts from
// there.
void PhysicsConfigurator::applyIfStarted() {
    if (initStage() > 3) configureTree(m_node, 0);
}

void PhysicsConfigurator::setSwayFactor(f32 value) { m_swayFactor = value; applyIfStarted(); }
void PhysicsConfigurator::setMaxVelocity(f32 value) { m_maxVelocity = value; applyIfStarted(); }
void PhysicsConfigurator::setFallOff(f32 value) { m_fallOff = value; applyIfStarted(); }
void PhysicsConfigurator::setDensity(f32 value) { m_density = value; applyIfStarted(); }
void PhysicsConfigurator::setFriction(f32 value) { m_friction = value; applyIfStarted(); }
void PhysicsConfigurator::setRestitution(f32 value) { m_restitution = value; applyIfStarted(); }
void PhysicsConfigurator::setGravityScale(f32 value) { m_gravityScale = value; applyIfStarted(); }

// Also ends an override: with 30 saved and 100 in use, a call with 50 makes both 50, and a later
// resetMaxForce changes nothing.
void PhysicsConfigurator::setSavedMaxForce(f32 value) {
    m_savedMaxForce = value;
    m_currentMaxForce = value;
    applyIfStarted();
}

void PhysicsConfigurator::setMaxForce(f32 value) {
    m_currentMaxForce = value;
    applyIfStarted();
}

// Without an override this stores the same number again, but the tree is still walked and its
// parts get all the settings anew.
void PhysicsConfigurator::resetMaxForce() {
    m_currentMaxForce = m_savedMaxForce;
    applyIfStarted();
}

void PhysicsConfigurator::setCollisionCategories(FixedSymbolArray names) {
    namesToBits(names, m_categoryBits, m_categoriesNone);
    applyIfStarted();
}

void PhysicsConfigurator::setCollisionMask(FixedSymbolArray names) {
    namesToBits(names, m_maskBits, m_maskNone);
    applyIfStarted();
}

FixedSymbolArray PhysicsConfigurator::collisionCategories() const { return bitsToNames(m_categoryBits); }
FixedSymbolArray PhysicsConfigurator::collisionMask() const { return bitsToNames(m_maskBits); }

// Handles the node itself first and then its children. The depth counts nodes, not joints, so a
// node without a joint between two jointed ones still weakens the force by one step.
void PhysicsConfigurator::configureTree(Node* node, u32 depth) {
    if (!node) return;
    // A nested configurator rules its own subtree. The depth test is needed because the starting
    // node carries this very component, and without it the walk would end at once.
    if (depth > 0 && node->getComponent<PhysicsConfigurator>()) return;

    auto* animator = node->getComponent<PhysicsAnimator>();
    if (Box2dJoint* joint = animator ? animator->joint() : nullptr) {
        animator->forceAdaption = PhysicsAnimator::AdaptMass;
        animator->maxVelocity = m_maxVelocity;
        joint->setMotorEnabled(true);
        // Each level divides the force by 1 + fallOff: 30 with a fall-off of 0.2 gives 30 at depth
        // 0, 25 at depth 1 and about 20.8 at depth 2. The depth is cast before it is negated,
        // since negating the unsigned value would wrap round. A fall-off of -1 makes the power
        // infinite below depth 0, which the check below turns into a force of 0.
        const f32 force = m_currentMaxForce * std::pow(1.0f + m_fallOff, -static_cast<f32>(depth));
        // Box2D checks no limit: a NaN or negative one would break the
        // island or push one way at full force.
        joint->setSavedMaxMotorForce(std::isfinite(force) && force > 0.0f ? force : 0.0f);
        // The type is compared by address, so the sway goes only to animators whose joint is
        // exactly a revolute joint.
        if (joint->getType() == &Box2dRevoluteJoint::s_componentType) animator->swayFactor.y = m_swayFactor;
    }

    // Skips the fixture search when no setting would change a fixture. Density has to be above 0
    // to count, while 0 is a valid friction or restitution. Turning a setting back to its negative
    // value stops further writes, but does not restore what the fixtures had before.
    if (m_density > 0.0f || m_friction >= 0.0f || m_restitution >= 0.0f || m_categoryBits != 0 || m_maskBits != 0 ||
        m_categoriesNone || m_maskNone) {
        std::vector<Component*> fixtures;
        node->getComponents(fixtures, static_cast<u16>(Box2dFixture::s_componentType.id), false, false, true);
        for (Component* component : fixtures) {
            auto* fixture = static_cast<Box2dFixture*>(component);
            // Sensors keep their own material values, but the collision bits below apply to them
            // too.
            if (!fixture->sensor()) {
                if (m_density > 0.0f) fixture->setDensity(m_density);
                if (m_restitution >= 0.0f) fixture->setRestitution(m_restitution);
                if (m_friction >= 0.0f) fixture->setFriction(m_friction);
            }
            // Three cases: bits other than 0 are written, an explicit "none" writes 0, and an
            // empty list leaves the fixture's own bits. The mask follows the same scheme.
            if (m_categoryBits != 0) fixture->setCollisionCategoryBits(m_categoryBits);
            else if (m_categoriesNone) fixture->setCollisionCategoryBits(0);
            if (m_maskBits != 0) fixture->setCollisionMaskBits(m_maskBits);
            else if (m_maskNone) fixture->setCollisionMaskBits(0);
        }
    }

    // 0 is a real setting here and switches gravity off for the body; only negative values leave
    // it alone.
    if (m_gravityScale >= 0.0f) {
        if (auto* body = node->getComponent<Box2dBody>()) body->setSavedGravityScale(m_gravityScale);
    }

    // A copy: configuring touches no tree, but the list is the node's own.
    const std::vector<Node*> children = node->children();
    for (Node* child : children) configureTree(child, depth + 1);
}

} // namespace TUL
