/*
 * Bends a chain of jointed ancestors so that the own node reaches a target. buildChain makes
 * shadow nodes from the own node upward and measures the bones; each update copies the bodies'
 * poses onto the shadows, solves there, and gives the links' animators new joint targets. solve
 * leaves its result in accumulatedRotation, a turn relative to the joint's present angle. Entry 0
 * is the effector and has only a shadow, so loops over links start at 1; the last entry is the
 * link nearest the root. Parts are held by handle, so chainIntact must be true before links are
 * used.
 */
#include "components/motion/InverseKinemator.h"
#include "utils/MathConstants.h"

#include <box2d/box2d.h>

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "graphics/DebugDraw.h"
#include "utils/AngleUtils.h"

namespace TUL {

TUL_REGISTER_COMPONENT(InverseKinemator, UpdatePhase::FixedEarly)

namespace {

constexpr u32 inverseKinematorDebugLayer = 52;
constexpr f32 inverseKinematorDebugDepth = 7.0f;

// The shadows' own scope: no level part, save game or editor save writes
// the roots of it, so the shadows never reach a file.
Symbol shadowScope() {
    static const FixedSymbol scope("ik_shadow");
    return scope;
}

f32 inverseKinematorLength(const V2f& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
f32 squaredLength(const V2f& v) { return v.x * v.x + v.y * v.y; }

bool mirrored(const Node* node) { return node && (node->scale().x < 0.0f || node->scale().y < 0.0f); }

// The record whose target value the animator drives its joint toward while
// remote controlled (setRemoteControlled returns the same).
Animation::Keyframe& remoteKeyframe(PhysicsAnimator& animator) { return animator.startPose; }

// Follows each change of a shadow's position or rotation here, because the solver reads world
// positions straight afterwards and must see the new pose.
void inverseKinematorFlag(Node* node) {
    node->invalidateTransform();
    node->markTransformChanged(true, true);
}

Node* makeShadow(Node* of) {
    char name[1024];
    // A very long node name is cut to the buffer size by snprintf rather than overrunning it.
    std::snprintf(name, sizeof(name), "%s_ik_shadow", of->name().c_str());
    return Node::create(name, shadowScope());
}

} // namespace

// ---- Chain entries -----------------------------------------------------------------------

Node* InverseKinemator::ChainEntry::shadowNode() const { return Node::get(shadow); }

// A freed slot keeps its handle's serial until it is used again, but its
// component no longer belongs to a node.
Box2dBody* InverseKinemator::ChainEntry::bodyComponent() const {
    // The pool pointer is tested first because it can be null; the lookups for the animator and
    // the joint below work the same way.
    Box2dBody* component = Box2dBody::pool() ? Box2dBody::pool()->get(body) : nullptr;
    return component && component->getNode() ? component : nullptr;
}

PhysicsAnimator* InverseKinemator::ChainEntry::animatorComponent() const {
    PhysicsAnimator* component = PhysicsAnimator::pool() ? PhysicsAnimator::pool()->get(animator) : nullptr;
    return component && component->getNode() ? component : nullptr;
}

Box2dRevoluteJoint* InverseKinemator::ChainEntry::jointComponent() const {
    Box2dRevoluteJoint* component = Box2dRevoluteJoint::pool() ? Box2dRevoluteJoint::pool()->get(joint) : nullptr;
    return component && component->getNode() ? component : nullptr;
}

// ---- Properties and definitions ----------------------------------------------------------

void InverseKinemator::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    const char* d = "InverseKinemator::Def";
    pm.registerProperty(new Property<Def, u32>(ValueType::U32, d, "maxIterations", "", true, &Def::maxIterations, 1u));
    pm.registerProperty(new Property<Def, i32>(ValueType::I32, d, "stopAtBranch", "", true, &Def::stopAtBranch, 0));
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, d, "minImprovementFactor", "", true,
                                               &Def::minImprovementFactor, 1.5f));
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, d, "rotationCorrection", "", true, &Def::rotationCorrection, 0.3f));
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, d, "sqrMinTargetDistance", "precision=5", true,
                                               &Def::sqrMinTargetDistance, 0.001f));
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, d, "desiredRootAngle", "", true,
                                               &Def::desiredRootAngle, 3.4028235e38f));
    pm.registerProperty(new Property<Def, Symbol>(ValueType::ObjectName, d, "target", "", true, &Def::target, Symbol()));

    const char* c = "InverseKinemator";
    using K = InverseKinemator;
    pm.registerProperty(new Property<K, u32>(ValueType::U32, c, "maxIterations", "", true, &K::maxIterations, 1u));
    pm.registerProperty(new Property<K, i32>(ValueType::I32, c, "stopAtBranch", "", true, &K::stopAtBranch, 0));
    pm.registerProperty(new Property<K, f32>(ValueType::F32, c, "minImprovementFactor", "", true,
                                             &K::minImprovementFactor, 1.5f));
    pm.registerProperty(
        new Property<K, f32>(ValueType::F32, c, "rotationCorrection", "", true, &K::rotationCorrection, 0.3f));
    pm.registerProperty(new Property<K, f32>(ValueType::F32, c, "sqrMinTargetDistance", "precision=5 ", true,
                                             &K::sqrMinTargetDistance, 0.001f));
    pm.registerProperty(
        new Property<K, f32>(ValueType::F32, c, "desiredRootAngle", "", true, &K::desiredRootAngle, 3.4028235e38f));
    // Goes through the setter so that a changed path also finds its node again.
    pm.registerProperty(
        new RwProperty<K, Symbol, &K::target, &K::setTarget>(ValueType::ObjectName, c, "target", "", true, Symbol()));
}

void InverseKinemator::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    maxIterations = own->maxIterations;
    stopAtBranch = own->stopAtBranch;
    minImprovementFactor = own->minImprovementFactor;
    rotationCorrection = own->rotationCorrection;
    sqrMinTargetDistance = own->sqrMinTargetDistance;
    desiredRootAngle = own->desiredRootAngle;
    // Through the setter as well: on a component already at stage 3 the new path takes effect at
    // once, before that it is just stored.
    setTarget(own->target);
    if (reinit) onInitStage(nullptr, 1);
}

void InverseKinemator::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->maxIterations = maxIterations;
    own->stopAtBranch = stopAtBranch;
    own->minImprovementFactor = minImprovementFactor;
    own->rotationCorrection = rotationCorrection;
    own->sqrMinTargetDistance = sqrMinTargetDistance;
    own->desiredRootAngle = desiredRootAngle;
    own->target = m_target;
}

Component::Def* InverseKinemator::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* InverseKinemator::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Lifecycle ---------------------------------------------------------------------------

void InverseKinemator::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // A pool slot reused: nothing of an earlier chain survives.
        m_chain.clear();
        m_chainLength = 0.0f;
        m_targetNode = PoolHandle();
    } else if (stage == 3) {
        // The chain is built from the parents and from their joints, bodies and animators, so it
        // waits for this late stage. Running the stage again is allowed, as buildChain first
        // removes the old shadows.
        buildChain();
    }
}

// The shadows are a separate tree and not children of the own node, so destroying that node would
// not take them along; they have to be destroyed here.
void InverseKinemator::release() {
    destroyShadows();
    m_targetNode = PoolHandle();
    Component::release();
}

void InverseKinemator::destroyShadows() {
    // The topmost shadow holds all the others.
    Node* top = nullptr;
    // A shadow that is already gone is skipped; from any one that is left, the climb over the
    // parents below finds the top of the tree.
    for (const ChainEntry& entry : m_chain)
        if (Node* shadow = entry.shadowNode()) top = shadow;
    while (top && top->parent()) top = top->parent();
    // The scope test makes sure that a node of the level is never destroyed, should a shadow have
    // been put under one.
    if (top && top->scope() == shadowScope()) Node::destroy(top, false);
    m_chain.clear();
    m_chainLength = 0.0f;
}

// Walks from the parent up to the root and makes a shadow for each ancestor that has a joint, a
// body and an animator; other ancestors are passed over. The shadows are parented to each other in
// the same order, so turning one carries along those nearer the effector. Without a parent the
// chain stays empty.
void InverseKinemator::buildChain() {
    destroyShadows();
    if (!m_node) return;
    Node* q = m_node->parent();
    if (!q) return;

    Node* effector = makeShadow(m_node);
    if (!effector) return;
    effector->setPosition(m_node->position());
    inverseKinematorFlag(effector);
    effector->initialize(nullptr);
    ChainEntry tip;
    tip.shadow = effector->handle();
    m_chain.push_back(tip);

    Node* previous = effector;
    i32 branches = 0;
    for (; q; q = q->parent()) {
        // Counted before the link test, so an ancestor that is no link still counts as a branch.
        // With stopAtBranch 1 the walk ends below the first branching ancestor, with 2 it passes
        // that one and ends below the second; 0 goes on to the root.
        if (q->countPhysicalChildren() > 1) {
            ++branches;
            if (stopAtBranch > 0 && branches >= stopAtBranch) break;
        }
        auto* joint = q->getComponent<Box2dRevoluteJoint>();
        auto* body = q->getComponent<Box2dBody>();
        auto* animator = q->getComponent<PhysicsAnimator>();
        // A jointed ancestor without a body or an animator of its own is no
        // link either: nothing could turn it.
        if (!joint || !body || !animator) continue;
        Node* shadow = makeShadow(q);
        if (!shadow) break;
        // The new shadow becomes the parent of the one before it, so the tree grows upward and the
        // last shadow made is its top.
        shadow->addChild(previous->handle());
        shadow->initialize(nullptr);
        ChainEntry link;
        link.shadow = shadow->handle();
        link.body = body->handle();
        link.animator = animator->handle();
        link.joint = joint->handle();
        m_chain.push_back(link);
        previous = shadow;
    }

    if (m_chain.size() > 1) {
        Node* first = m_chain[1].bodyComponent()->getNode();
        // syncShadows puts each link's shadow at its node's pivot, not at its origin, so the
        // effector's offset has to count from the pivot too: position (5, 0) with the pivot at (2,
        // 0) becomes (3, 0).
        effector->setPosition(effector->position() - first->pivot());
        inverseKinematorFlag(effector);
    }
    for (size_t i = 1; i < m_chain.size(); ++i) {
        ChainEntry& link = m_chain[i];
        Node* node = link.bodyComponent()->getNode();
        // A bone runs from the link's own pivot to the pivot of the entry before it; for the first
        // link that is the own node, since entry 0 has no body to ask.
        const V2f a = node->pivotWorldPosition();
        const V2f b = i == 1 ? m_node->pivotWorldPosition() : m_chain[i - 1].bodyComponent()->getNode()->pivotWorldPosition();
        const V2f d = b - a;
        link.squaredBoneLength = squaredLength(d);
        link.boneLength = std::sqrt(link.squaredBoneLength);
        // Pivots that coincide give a bone of no direction: rest angle 0
        // rather than a non-number.
        link.restAngle = link.boneLength > 0.0f ? signedAngle(d * (1.0f / link.boneLength)) - node->rotation() : 0.0f;
        // The sum is the full reach of the chain; solveTwoLinks compares the target's distance
        // with it.
        m_chainLength += link.boneLength;
    }
    // The path may have been stored before the chain existed, so it is resolved again now.
    setTarget(m_target);
}

// ---- Target ------------------------------------------------------------------------------

void InverseKinemator::setTarget(Symbol path) {
    m_target = path;
    if (initStage() < 3) return;
    // Looked up relative to the own node. An empty path, or a path that finds nothing, clears the
    // target, and update then does nothing.
    setTargetNode(path.empty() || !m_node ? nullptr : Node::findRelative(m_node, path));
}

// On a new target the links are let go from remote control; the next update that finds the chain
// intact takes them again. Before stage 3 only the handle is stored.
void InverseKinemator::setTargetNode(Node* node) {
    m_targetNode = node ? node->handle() : PoolHandle();
    if (!node || initStage() <= 2) return;
    for (size_t i = 1; i < m_chain.size(); ++i) {
        PhysicsAnimator* animator = m_chain[i].animatorComponent();
        if (animator && animator->isRemoteControlled()) animator->setRemoteControlledLocked(false, false);
    }
}

// Touches just the animators that are keeping a posture; links whose animator is gone are skipped.
void InverseKinemator::restorePostures() {
    for (size_t i = 1; i < m_chain.size(); ++i) {
        PhysicsAnimator* animator = m_chain[i].animatorComponent();
        if (animator && animator->isKeepingPosture()) animator->restorePostureTarget();
    }
}

Node* InverseKinemator::targetNode() const { return Node::get(m_targetNode); }

// ---- Solving -----------------------------------------------------------------------------

bool InverseKinemator::chainIntact() const {
    if (m_chain.size() < 2 || !m_chain[0].shadowNode()) return false;
    for (size_t i = 1; i < m_chain.size(); ++i) {
        const ChainEntry& link = m_chain[i];
        const Box2dBody* body = link.bodyComponent();
        if (!link.shadowNode() || !body || !body->getNode() || !body->body() || !link.animatorComponent() ||
            !link.jointComponent())
            return false;
    }
    return true;
}

void InverseKinemator::syncShadows() {
    // From the root end down, because each shadow's local position and rotation are worked out
    // from its parent's world transform, which must be up to date first. The effector is not
    // touched: it keeps its offset in the first link's shadow and moves with it. The chain must
    // not be empty, or size() - 1 would wrap around.
    for (size_t i = m_chain.size() - 1; i >= 1; --i) {
        ChainEntry& link = m_chain[i];
        Box2dBody* body = link.bodyComponent();
        // Brings the node up to the body's present pose before its pivot is read.
        body->syncNodeFromBody();
        const V2f p = body->getNode()->pivotWorldPosition();
        const f32 alpha = body->body()->GetAngle();
        Node* shadow = link.shadowNode();
        if (Node* parent = shadow->parent()) {
            shadow->setPosition(parent->worldToLocal(p));
            shadow->setRotation(alpha - parent->worldRotation());
        } else {
            shadow->setPosition(p);
            shadow->setRotation(alpha);
        }
        inverseKinematorFlag(shadow);
        // Starts each solve from nothing; ccdStep adds to this value pass after pass.
        link.accumulatedRotation = 0.0f;
    }
}

// Poses the shadows like the bodies and then solves in one of two ways: a chain of exactly two
// links has a closed solution, any other is approached step by step. The real nodes are not turned
// here; the caller reads accumulatedRotation.
void InverseKinemator::solve(const V2f& targetPoint) {
    if (!chainIntact()) {
        // Whoever reads the rotations afterwards turns nothing.
        for (ChainEntry& entry : m_chain) entry.accumulatedRotation = 0.0f;
        return;
    }
    syncShadows();
    const V2f root = m_chain.back().shadowNode()->pivotWorldPosition();
    const V2f d = targetPoint - root;
    const f32 dist = inverseKinematorLength(d);
    // Size 3 is the effector and two links. solveTwoLinks divides by the distance, so a target on
    // the root pivot goes to the step-by-step way instead.
    if (m_chain.size() == 3 && dist > FLT_EPSILON) {
        solveTwoLinks(targetPoint, root, d, dist);
        return;
    }
    Node* effector = m_chain[0].shadowNode();
    // Both sides are squared distances, which saves the root: the default 0.001 accepts an
    // effector within about 0.03 units. A chain already that close is not turned at all.
    if (maxIterations != 0 && squaredLength(effector->pivotWorldPosition() - targetPoint) > sqrMinTargetDistance) {
        for (u32 pass = 0; pass < maxIterations; ++pass) {
            ccdStep(1, targetPoint);
            if (squaredLength(effector->pivotWorldPosition() - targetPoint) <= sqrMinTargetDistance) break;
        }
    }
    if (MotionClock::engine().debugStageActive()) drawChain();
}

void InverseKinemator::drawChain() {
    const color4f colour(1.0f, 0.3f, 0.3f, 1.0f);
    for (size_t i = 1; i < m_chain.size(); ++i) {
        const V2f p = m_chain[i].shadowNode()->pivotWorldPosition();
        drawCircle(p, colour, true, V2f(0.0f, 0.0f), inverseKinematorDebugLayer, 0.2f, inverseKinematorDebugDepth);
        drawLine(p, m_chain[i - 1].shadowNode()->pivotWorldPosition(), colour);
    }
}

// One step of cyclic coordinate descent: turns link i about its pivot until the effector lies in
// the target's direction, then goes on to the next link toward the root. That link already sees
// the effector where the earlier turns have put it.
void InverseKinemator::ccdStep(u32 i, const V2f& targetPoint) {
    ChainEntry& link = m_chain[i];
    Node* shadow = link.shadowNode();
    const V2f p = shadow->pivotWorldPosition();
    const V2f dT = targetPoint - p;
    const V2f dE = m_chain[0].shadowNode()->pivotWorldPosition() - p;
    const f32 lT = inverseKinematorLength(dT), lE = inverseKinematorLength(dE);
    // With the target or the effector on the pivot there is no direction to turn to; the link is
    // passed over, but the links after it still get their turn.
    if (lT >= FLT_EPSILON && lE >= FLT_EPSILON) {
        const V2f uT = dT * (1.0f / lT), uE = dE * (1.0f / lE);
        // acos gives the size of the angle but not its sign, so the turn is tried out: with the
        // effector at (1, 0) and the target at (0, -1) it gives pi / 2, which leads to (0, 1), so
        // the sign is flipped. Rounding can push the dot product above 1 when both directions
        // agree; the result is then no number and the link stays as it is.
        f32 ang = std::acos(uT.x * uE.x + uT.y * uE.y);
        const V2f turned(uE.x * std::cos(ang) - uE.y * std::sin(ang), uE.x * std::sin(ang) + uE.y * std::cos(ang));
        if (std::fabs(turned.x - uT.x) >= 0.01f || std::fabs(turned.y - uT.y) >= 0.01f) ang = -ang;
        if (!std::isnan(ang)) {
            const f32 rotation = shadow->rotation();
            const Box2dRevoluteJoint* joint = link.jointComponent();
            if (joint->limitEnabled()) {
                // The limits count from the joint's reference angle, so that is added before they
                // are compared with the shadow's rotation. With rotation 0.2, turn 0.5, reference
                // 0 and upper limit 0.4, the wanted 0.7 becomes 0.4 and the turn shrinks to 0.2.
                const f32 ref = joint->referenceAngle();
                f32 r = wrapAngle(rotation + ang);
                r = std::min(joint->upperLimit() + ref, std::max(joint->lowerLimit() + ref, r));
                ang = wrapAngle(r - rotation);
            }
            shadow->setRotation(rotation + ang);
            inverseKinematorFlag(shadow);
            // Turned about its pivot: moved back so the pivot stays at p.
            const V2f moved = p + shadow->worldPosition() - shadow->pivotWorldPosition();
            Node* parent = shadow->parent();
            shadow->setPosition(parent && shadow->useParentTransform() ? parent->worldToLocal(moved) : moved);
            inverseKinematorFlag(shadow);
            // Adds the turn after limiting, so the sum over all passes is what the joint itself
            // has to turn.
            link.accumulatedRotation += ang;
        }
    }
    if (i + 1 < m_chain.size()) ccdStep(i + 1, targetPoint);
}

void InverseKinemator::solveTwoLinks(const V2f& targetPoint, const V2f& /*root*/, const V2f& d, f32 dist) {
    const f32 l1 = m_chain[1].boneLength, l2 = m_chain[2].boneLength;
    f32 a0, a1;
    if (dist < m_chainLength) {
        // Law of cosines in the triangle of both bones and the line to the target: a0 is the angle
        // at the root, a1 the one at the middle joint. For l1 = 3, l2 = 4 and dist = 5, a0 is
        // acos(0.8), about 0.644, and a1 is acos(0), pi / 2.
        a0 = std::acos((l1 * l1 - l2 * l2 - dist * dist) / (-2.0f * l2 * dist));
        const f32 cosA1 = (dist * dist - l1 * l1 - l2 * l2) / (-2.0f * l1 * l2);
        a1 = std::acos(cosA1);
        if (std::isnan(a0)) {
            a0 = Math::pi;
            a1 = 0.0f;
        } else if (std::isnan(a1)) {
            // Rounding at full reach, or a bone of no length: the cosine
            // brought back into range rather than a non-number for a motor.
            a1 = std::acos(std::isnan(cosA1) ? 1.0f : std::min(1.0f, std::max(-1.0f, cosA1)));
        }
    } else {
        // Out of reach: both bones are stretched in a straight line toward the target.
        a0 = 0.0f;
        a1 = Math::pi;
    }
    const f32 base = signedAngle(d * (1.0f / dist));
    f32 chosen[2], other[2];
    V2f reachedA, reachedB;
    // Two mirror-image solutions exist, with the middle joint on one side or the other of the line
    // to the target. The second is tried only if joint limits changed the first, and is taken
    // without a comparison if it needs no limiting itself.
    if (solveTwoBones(a0, a1, 1.0f, base, chosen, reachedA)) {
        const bool clampedB = solveTwoBones(a0, a1, -1.0f, base, other, reachedB);
        bool takeB = true;
        if (clampedB) {
            // Both clamped: the one that comes closer to the target wins.
            Node* target = targetNode();
            const V2f g = target ? target->pivotWorldPosition() : targetPoint;
            takeB = squaredLength(g - reachedA) > squaredLength(g - reachedB);
        }
        if (takeB) {
            chosen[0] = other[0];
            chosen[1] = other[1];
        }
    }
    // Joint angles of the solution into each animator's frame: a mirrored
    // link's animator turns its targets the other way.
    ChainEntry& middle = m_chain[1];
    ChainEntry& root = m_chain[2];
    // Stored as the difference from the present joint angle, the same form that ccdStep leaves, so
    // callers treat both ways of solving alike.
    middle.accumulatedRotation =
        wrapAngle(middle.animatorComponent()->toLocalAngle(chosen[1]) - middle.jointComponent()->jointAngle());
    root.accumulatedRotation =
        wrapAngle(root.animatorComponent()->toLocalAngle(chosen[0]) - root.jointComponent()->jointAngle());
}

// Turns the triangle's angles into joint angles for one bend side, 1 or -1, limits them, and works
// out where the tip ends up. angles[0] belongs to the root link and angles[1] to the middle one;
// the result tells whether a limit changed either.
bool InverseKinemator::solveTwoBones(f32 a0, f32 a1, f32 bend, f32 base, f32 angles[2], V2f& reached) {
    ChainEntry& middle = m_chain[1];
    ChainEntry& root = m_chain[2];
    Box2dBody* rootBody = root.bodyComponent();
    const Box2dRevoluteJoint* rootJoint = root.jointComponent();
    const Box2dRevoluteJoint* middleJoint = middle.jointComponent();
    // Mirroring is read from the animators' nodes, whose targets turn with it.
    const f32 c = mirrored(root.animatorComponent()->getNode()) ? Math::pi - root.restAngle : root.restAngle;
    const f32 dm = mirrored(middle.animatorComponent()->getNode()) ? Math::pi - middle.restAngle : middle.restAngle;
    // The world angle the root body needs: the direction to the target, less the bone's own angle
    // in the body, plus the triangle's angle at the root on the chosen side.
    const f32 x = base - c + bend * a0;
    const Box2dBody* other = rootJoint->otherBody(rootBody);
    // A Box2D joint angle is the body's angle less the other body's angle and the reference angle;
    // g is the part to take off. A joint without another body counts that angle as 0.
    const f32 g = rootJoint->referenceAngle() + (other && other->body() ? other->body()->GetAngle() : 0.0f);
    angles[0] = wrapAngle(x - g);
    const f32 m = x + middleJoint->referenceAngle();
    // At the middle joint the second bone turns back by pi - a1. For bones 4 and 3, distance 5,
    // bend 1 and all other angles 0, the root stands at 0.644 and this gives -pi / 2: the middle
    // joint is at (3.2, 2.4) and the tip at (5, 0), on the target.
    angles[1] = wrapAngle(x - wrapAngle(dm - c) - bend * (Math::pi - a1) - m);
    const bool clamped = clampToJointLimits(angles);
    const f32 t1 = g + angles[0] + root.restAngle;
    const f32 t2 = wrapAngle(middle.restAngle - root.restAngle) + m + angles[1] + root.restAngle;
    const V2f pivot = root.shadowNode()->pivotWorldPosition();
    const V2f elbow = pivot + V2f(std::cos(t1), std::sin(t1)) * root.boneLength;
    const V2f tip = elbow + V2f(std::cos(t2), std::sin(t2)) * middle.boneLength;
    reached = tip;
    // Drawn just for a solution the limits left unchanged, so the picture shows a pose that was
    // really asked for.
    if (!clamped && MotionClock::engine().debugStageActive()) {
        const color4f colour(1.0f, 0.5f, 0.0f, 0.3f);
        drawLine(pivot, elbow, colour);
        drawLine(elbow, tip, colour);
    }
    return clamped;
}

bool InverseKinemator::clampToJointLimits(f32 angles[2]) {
    bool clamped = false;
    // Root joint first, to match the order of the angles; the chain itself counts from the tip. An
    // angle of 1.3 with an upper limit of 1 becomes 1, and the result is true.
    const Box2dRevoluteJoint* joints[2] = {m_chain[2].jointComponent(), m_chain[1].jointComponent()};
    for (u32 k = 0; k < 2; ++k) {
        const Box2dRevoluteJoint* joint = joints[k];
        if (!joint->limitEnabled()) continue;
        if (joint->upperLimit() < angles[k]) {
            angles[k] = joint->upperLimit();
            clamped = true;
        }
        if (joint->lowerLimit() > angles[k]) {
            angles[k] = joint->lowerLimit();
            clamped = true;
        }
    }
    return clamped;
}

// ---- Update ------------------------------------------------------------------------------

void InverseKinemator::update(u32 /*phase*/) {
    Node* target = targetNode();
    if (!target) return;
    if (MotionClock::engine().debugStageActive())
        drawCircle(target->worldPosition(), color4f(0.1f, 0.0f, 0.8f, 0.2f), true, V2f(0.0f, 0.0f), inverseKinematorDebugLayer, 0.3f,
                   inverseKinematorDebugDepth);
    solve(target->worldPosition());
    // Asked again here because solve returns without a result on a broken chain, and the loop
    // below uses every part of each link.
    if (!chainIntact()) return;
    for (size_t i = 1; i < m_chain.size(); ++i) {
        ChainEntry& link = m_chain[i];
        PhysicsAnimator* animator = link.animatorComponent();
        // Locked, so the animation editor can't take a link the solver drives.
        if (!animator->isRemoteControlled()) animator->setRemoteControlledLocked(true, false);
        // Either way round: a chain that must bend the negative way wakes too.
        if (std::fabs(link.accumulatedRotation) > 0.001f) {
            // Box2D doesn't simulate a sleeping body, so a new joint target alone would not move
            // it. Turns of 0.001 or less don't wake it, which lets a chain that has arrived go to
            // sleep.
            b2Body* body = link.bodyComponent()->body();
            if (!body->IsAwake()) body->SetAwake(true);
        }
        // The solver's result is a turn from the present angle, while the animator wants the angle
        // itself, so the two are added.
        const f32 jointAngle = link.jointComponent()->jointAngle();
        remoteKeyframe(*animator).setTargetValue(wrapAngle(jointAngle + link.accumulatedRotation));
    }
}

} // namespace TUL
