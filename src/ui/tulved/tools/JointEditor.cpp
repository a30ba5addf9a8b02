/*
 * Draws the joints found under the selected node as handles and turns mouse input into joint edits
 * or body drags. setActive fills the joint list, mouseMoved records the joint and handle under the
 * mouse, mousePressed makes them current, and later moves pass the world point to editHandle,
 * which writes properties through the undo history. A press that leaves no current joint lets
 * update start a body drag instead, using a Box2D query that reports back through ReportFixture.
 * hitTest, draw and editHandle share one handle geometry, the last solving it backwards, so a
 * change to one has to be made in the others.
 */
#include "ui/tulved/tools/JointEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dDistanceJoint.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dQueries.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/rendering/RenderBase2D.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/Tulvar.h"
#include "core/UndoManager.h"
#include "core/actions/ActionTargets.h"
#include "core/actions/PropertyActions.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/ValueType.h"
#include "graphics/Camera2D.h"
#include "graphics/DebugDraw.h"
#include "graphics/RenderManager.h"
#include "ui/tulved/NodeSelection.h"
#include "utils/AngleUtils.h"
#include "utils/MathUtils.h"

namespace TUL {

PoolHandle JointEditor::lastHitBody;

namespace {

constexpr u32 jointEdLayer = 52;
constexpr f32 jointEdDepth = 7.0f;

f32 jointEdDistance(const V2f& a, const V2f& b) {
    const V2f d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

V2f jointEdDirection(f32 angle) { return V2f(std::cos(angle), std::sin(angle)); }

// The colour comes by value, so the shared settings keep their own alpha. An alpha of 0.3 with a
// factor of 0.3 draws at 0.09.
color4f jointEdFaded(color4f colour, f32 factor) {
    colour.a *= factor;
    return colour;
}

// The configured colours (a faint grey by default) vanish on a light sky:
// every shape lies on a dark backing of its own, a pixel wider for the
// markers and a disc under each anchor ring. The current joint's backing
// is the darkest; the others' stay readable, if fainter.
color4f jointEdBacking(f32 factor) { return color4f(0.0f, 0.0f, 0.0f, 0.8f * std::max(factor, 0.5f)); }

// The engine's identity: a glm matrix made from 1 reads as a transform that
// squashes the marker onto one line.
void jointEdMarker(const V2f& at, f32 half, const color4f& colour, const color4f& backing, f32 pixel) {
    const f32 wide = half + pixel;
    drawBox(at - V2f(wide, wide), at + V2f(wide, wide), MathUtils::m23Identity(), backing, false, jointEdLayer,
            jointEdDepth);
    drawBox(at - V2f(half, half), at + V2f(half, half), MathUtils::m23Identity(), colour, false, jointEdLayer,
            jointEdDepth);
}

void jointEdLine(const V2f& from, const V2f& to, const color4f& colour, const color4f& backing) {
    drawLine(from, to, backing);
    drawLine(from, to, colour);
}

void jointEdAnchor(const V2f& at, f32 radius, const color4f& colour, const color4f& backing) {
    drawCircle(at, backing, true, V2f(0.0f, 0.0f), jointEdLayer, radius, jointEdDepth);
    drawCircle(at, colour, false, V2f(0.0f, 0.0f), jointEdLayer, radius, jointEdDepth);
}

// %g keeps six significant digits, so an edited value is stored rounded: 1.23456789 becomes
// "1.23457".
std::string jointEdFloat(f32 value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string jointEdV2(const V2f& value) {
    char text[96];
    std::snprintf(text, sizeof text, "%g %g", static_cast<double>(value.x), static_cast<double>(value.y));
    return text;
}

// One undoable edit of a joint property on the component and on its own
// definition, closed as a step of its own.
void jointEdSet(Box2dJoint* joint, const char* name, const std::string& text) {
    if (!joint || !joint->getType()) return;
    const Symbol type(joint->getType()->className);
    PropertyBase* live = ComponentManager::findProperty(type, name);
    PropertyBase* def = ComponentManager::findDefProperty(type, name);
    if (!live) return;
    Actions::Oneshot* action = nullptr;
    // With a definition of its own, the joint gets one action covering both the live value and the
    // definition's. Otherwise only the live component changes.
    if (def && joint->ownDef()) action = new Actions::SetPropertyDef(live, joint, def, joint->ownDef(), text.c_str());
    else action = new Actions::SetProperty(live, joint, text.c_str());
    action->execute();
    UndoManager::instance().push(new UndoManager::Entry("Set Property", action, joint));
    UndoManager::instance().snap();
}

// The renderers of the body's node and of its descendants that are not
// moved by a body of their own.
void jointEdBodyRenderers(Node* node, bool top, std::vector<RenderBase2D*>& out) {
    if (!node) return;
    // The starting node carries the body itself, so top exempts it from this test. Further down, a
    // node with a body ends the walk for its whole branch.
    if (!top && node->getComponent<Box2dBody>()) return;
    std::vector<Component*> renderers;
    node->getComponents(renderers, static_cast<u16>(RenderBase2D::s_componentType.id), true, false, true);
    for (Component* renderer : renderers) out.push_back(static_cast<RenderBase2D*>(renderer));
    for (Node* child : node->children()) jointEdBodyRenderers(child, false, out);
}

// True only if the component has an actual Box2D joint built, not merely if the component exists.
// The type id is checked first because a missing id would be cut down to u16 and used as a real
// one.
bool jointEdJointOn(const Node* node) {
    if (!node || Box2dJoint::s_componentType.id == ComponentType::noId) return false;
    auto* joint = static_cast<Box2dJoint*>(
        node->findComponent(static_cast<u16>(Box2dJoint::s_componentType.id), true, Symbol(), true, false));
    return joint && joint->joint();
}

} // namespace

JointEditor::Settings& JointEditor::settings() {
    static Settings values;
    return values;
}

// Callers use the Box2D joint and its two bodies with no null checks of their own, so each stored
// handle has to pass through here before use, and again on later events.
Box2dJoint* JointEditor::liveJoint(PoolHandle handle) {
    Box2dJoint* joint = Actions::liveComponent<Box2dJoint>(handle);
    if (!joint) return nullptr;
    b2Joint* live = joint->joint();
    if (!live || !live->GetBodyA() || !live->GetBodyB()) return nullptr;
    return joint;
}

f32 JointEditor::pixel() const { return camera ? camera->pixelSize().x : 1.0f; }

// ---- Lifecycle ------------------------------------------------------------------

void JointEditor::reset() {
    TulvedEditorBase::reset();
    PropertyManager& properties = PropertyManager::instance();
    // reset can run more than once, but the properties are registered once. The four go in
    // together, so finding the first stands for all of them.
    if (!properties.findProperty("JointEditor", "jointColor")) {
        const color4f grey(0.3f, 0.3f, 0.3f, 0.3f);
        properties.registerProperty(new Property<Settings, color4f>(ValueType::Color4f, "JointEditor", "jointColor",
                                                                    "", false, &Settings::jointColor, grey));
        properties.registerProperty(new Property<Settings, color4f>(
            ValueType::Color4f, "JointEditor", "upperLimitColor", "", false, &Settings::upperLimitColor, grey));
        properties.registerProperty(new Property<Settings, color4f>(
            ValueType::Color4f, "JointEditor", "lowerLimitColor", "", false, &Settings::lowerLimitColor, grey));
        properties.registerProperty(new Property<Settings, f32>(ValueType::F32, "JointEditor", "inactiveAlpha", "",
                                                                false, &Settings::inactiveAlpha, 0.3f));
    }
    ConfigurationManager& configuration = ConfigurationManager::instance();
    // The configuration is handed this raw address, which stays good because settings() returns a
    // function-local static.
    void* object = static_cast<void*>(&settings());
    for (const char* key : {"JointEditor.jointColor", "JointEditor.upperLimitColor", "JointEditor.lowerLimitColor",
                            "JointEditor.inactiveAlpha"})
        configuration.registerProperty(key, key, object, "editor", true, true);
    pauseOnMouseDown = false;
    currentJoint = hoverJoint = highlightedBody = PoolHandle();
}

// The joint list is rebuilt at each activation and only from the first selected node. Joints added
// while the tool is on do not show until it is activated again.
void JointEditor::setActive(bool on) {
    TulvedEditorBase::setActive(on);
    joints.clear();
    if (!on) {
        unpinBody();
        return;
    }
    bodyDragPending = false;
    Node* first = selection ? selection->firstNode() : nullptr;
    Box2dBody* body = first ? first->getComponent<Box2dBody>() : nullptr;
    // The type is compared exactly, so a body of a derived component type leaves the tool with no
    // joints.
    if (!body || body->getType() != &Box2dBody::s_componentType ||
        Box2dJoint::s_componentType.id == ComponentType::noId)
        return;
    std::vector<Component*> found;
    first->getComponents(found, static_cast<u16>(Box2dJoint::s_componentType.id), true, true, true);
    for (Component* joint : found) joints.push_back(joint->handle());
    Node* root = Box2dManager::findJointChainRoot(first);
    // A root without a live joint of its own has its body pinned while the tool is on. Switching
    // the tool off unpins it.
    if (root && !jointEdJointOn(root))
        if (Box2dBody* rootBody = root->getComponent<Box2dBody>()) pinBody(rootBody, true);
}

// Stops the drag but takes nothing back: the edits already made stay in the undo history and the
// joint stays current.
void JointEditor::cancel() { dragging = dragConfirmed = false; }

void JointEditor::endBodyDrag() {
    TulvedEditorBase::endBodyDrag();
    lastHitBody = PoolHandle();
}

// ---- Queries ------------------------------------------------------------------------

bool JointEditor::ReportFixture(b2Fixture* fixture) {
    draggedBody = PoolHandle();
    b2Body* b = fixture->GetBody();
    // Only sensors and static bodies are passed over, so a kinematic body counts as a hit.
    if (fixture->IsSensor() || !b || b->GetType() == b2_staticBody) return true;
    // The query compares bounding boxes, which cover more than the shape, so the point is tested
    // against the shape itself.
    if (!fixture->TestPoint(dragTargetPoint)) return true;
    auto* body = reinterpret_cast<Box2dBody*>(b->GetUserData().pointer);
    if (!body) return true;
    lastHitBody = body->handle();
    if (jointEdJointOn(body->getNode())) {
        draggedBody = body->handle();
        return false;
    }
    return true;
}

// Overwrites draggedBody and dragTargetPoint as it works, so a caller that only wants to look must
// clear draggedBody afterwards, as mouseMoved does.
Box2dBody* JointEditor::queryBody(const V2f& point) {
    // A hit of an earlier query must not stand in for this one.
    lastHitBody = PoolHandle();
    draggedBody = PoolHandle();
    b2World* world = Box2dManager::world();
    if (!world) return nullptr;
    dragTargetPoint = Box2dManager::toPhysics(point);
    b2AABB box;
    // A box of no size: just the point, in physics units.
    box.lowerBound = box.upperBound = dragTargetPoint;
    world->QueryAABB(this, box);
    if (Box2dBody* jointed = Box2dBody::fromHandle(draggedBody)) return jointed;
    return Box2dBody::fromHandle(lastHitBody);
}

void JointEditor::startBodyDrag() {
    Box2dBody* body = queryBody(currentWorld);
    draggedBody = body ? body->handle() : PoolHandle();
    // The request stays pending when nothing was hit, so update tries again on each call. Pressing
    // on empty ground and moving onto a body still picks it up.
    if (body) bodyDragPending = false;
    dragTargetPoint = Box2dManager::toPhysics(currentWorld);
    createMouseJoint();
}

void JointEditor::update() {
    // Every unshifted left press sets bodyDragPending, even one on a handle. The test of current()
    // keeps a body from being pulled along while a joint is edited.
    if (bodyDragPending && !current()) startBodyDrag();
    TulvedEditorBase::update();
}

// ---- Hit test -----------------------------------------------------------------------

Box2dJoint* JointEditor::hitTest(const V2f& m) {
    const f32 reach = 8.0f * pixel();
    const f32 length = 60.0f * pixel();
    for (const PoolHandle handle : joints) {
        Box2dJoint* joint = liveJoint(handle);
        if (!joint) continue;
        b2Joint* live = joint->joint();
        const V2f a = Box2dManager::fromPhysics(live->GetAnchorA());
        const V2f b = Box2dManager::fromPhysics(live->GetAnchorB());
        auto hit = [&](const V2f& at, u32 code) {
            if (jointEdDistance(at, m) > reach) return false;
            hoverHandle = code;
            return true;
        };
        // Anchors come before arms and limits. Where both anchors coincide, as on a hinge that
        // holds, anchor B is the one found.
        if (hit(b, 3) || hit(a, 2)) return joint;
        if (auto* hinge = dynamic_cast<Box2dRevoluteJoint*>(joint)) {
            // World angle of the reference arm, in radians. With a reference of 0.5, body A turned
            // by 0.2 and an offset of 0.1 it is 0.8, and a lower limit of -0.5 then lies at 0.3.
            const f32 theta = hinge->referenceAngle() + live->GetBodyA()->GetAngle() + hinge->visualiseAngleOffset;
            // The reference arm is 42 pixels long and the others 60. At a joint angle of 0 both
            // point the same way, yet their ends are 18 pixels apart, more than two reaches of 8,
            // so each can still be picked.
            if (hit(b + jointEdDirection(theta) * (0.7f * length), 0) ||
                hit(b + jointEdDirection(theta + hinge->jointAngle()) * length, 1) ||
                hit(a + jointEdDirection(theta + hinge->lowerLimit()) * length, 4) ||
                hit(a + jointEdDirection(theta + hinge->upperLimit()) * length, 5))
                return joint;
        } else if (auto* slider = dynamic_cast<Box2dPrismaticJoint*>(joint)) {
            // The slider's axis lies in body A's frame, so A's rotation turns it to the world.
            // Because u is converted from physics units, the limits can multiply it as they are.
            const V2f u = Box2dManager::fromPhysics(b2Mul(live->GetBodyA()->GetTransform().q, slider->localAxis()));
            // The limit handles stand off to the side of the axis by the length of u. A limit of 0
            // would otherwise put its handle right on anchor A, which is tested first.
            const V2f side(-u.y, u.x);
            if (hit(a + u * slider->lowerLimit() + side, 4) || hit(a + u * slider->upperLimit() + side, 5))
                return joint;
        }
    }
    return nullptr;
}

// ---- Input --------------------------------------------------------------------------

bool JointEditor::mousePressed(i32 x, i32 y, u32 button) {
    TulvedEditorBase::mousePressed(x, y, button);
    if (button != 0) return dragging;
    if (!shiftHeld) {
        dragging = true;
        // The press relies on the hover found by the last move and does no hit test. The joint may
        // have gone since then, so its handle is checked again; a press on nothing clears the
        // current joint.
        currentJoint = liveJoint(hoverJoint) ? hoverJoint : PoolHandle();
        dragHandle = hoverHandle;
        EventManager::instance().sendKey(Symbol("Tulvared_ChangeJoint"), this);
        bodyDragPending = true;
    } else if (Box2dJoint* joint = current()) {
        Box2dBody* body = Box2dBody::fromHandle(highlightedBody);
        Node* node = body ? body->getNode() : nullptr;
        if (node) {
            // Both attach flags are cleared before body A is named, and the joint is rebuilt once
            // after all three edits. Each edit is an undo step of its own.
            jointEdSet(joint, "attachToParent", "false");
            jointEdSet(joint, "attachToWorld", "false");
            jointEdSet(joint, "bodyA", node->fullName().c_str());
            joint->recreate(true);
        }
    }
    return dragging;
}

bool JointEditor::mouseMoved(i32 x, i32 y) {
    if (TulvedEditorBase::mouseMoved(x, y)) return true;
    if (dragging) {
        // hoverJoint stays as it was during a drag, because the hit test below is not reached. The
        // first move after a press on a handle therefore confirms the drag, and a click without a
        // move edits nothing.
        if (!currentJoint.isNull() && currentJoint == hoverJoint) dragConfirmed = true;
        if (current() && dragConfirmed) editHandle(currentWorld);
        return false;
    }
    if (dragConfirmed) return false;
    Box2dJoint* hovered = hitTest(currentWorld);
    hoverJoint = hovered ? hovered->handle() : PoolHandle();
    Box2dJoint* joint = current();
    if (shiftHeld && !mouseJoint && joint) {
        Box2dBody* candidate = queryBody(currentWorld);
        Box2dBody* old = Box2dBody::fromHandle(highlightedBody);
        // Blend colours change only when the body under the mouse does. A highlighted body that
        // has since gone gives null here, which highlight ignores.
        if (candidate != old) {
            highlight(old, false);
            // The node that holds the joint is refused, since the joint would then be attached to
            // its own node as body A.
            if (!candidate || candidate->getNode() == joint->getNode()) {
                highlightedBody = PoolHandle();
            } else {
                highlight(candidate, true);
                highlightedBody = candidate->handle();
            }
        }
        // queryBody may have left a body here, and hovering must not look like the start of a
        // drag.
        draggedBody = PoolHandle();
    }
    return false;
}

bool JointEditor::mouseReleased(i32 x, i32 y, u32 button) {
    if (TulvedEditorBase::mouseReleased(x, y, button)) return true;
    // currentJoint is kept, so the joint stays drawn at full strength and shift + click can still
    // re-attach it after the button is up.
    bodyDragPending = dragging = dragConfirmed = false;
    hoverJoint = PoolHandle();
    hoverHandle = noHandle;
    return false;
}

bool JointEditor::keyUp(u32 key, bool alt, bool ctrl, bool shift) {
    const bool handled = TulvedEditorBase::keyUp(key, alt, ctrl, shift);
    // Read after the base has handled the key. Releasing shift takes the highlight off, even if
    // the mouse does not move.
    if (!shiftHeld && !highlightedBody.isNull()) {
        highlight(Box2dBody::fromHandle(highlightedBody), false);
        highlightedBody = PoolHandle();
    }
    return handled;
}

// Switching off takes each renderer's own saved colour, so nothing has to be remembered here
// between the two calls.
void JointEditor::highlight(Box2dBody* body, bool on) {
    if (!body || RenderBase2D::s_componentType.id == ComponentType::noId) return;
    std::vector<RenderBase2D*> renderers;
    jointEdBodyRenderers(body->getNode(), true, renderers);
    for (RenderBase2D* renderer : renderers)
        renderer->setBlendColor(on ? color4f(0.7f, 0.0f, 0.0f, 1.0f) : renderer->savedBlendColor());
}

// ---- Handle edits -------------------------------------------------------------------

void JointEditor::editHandle(const V2f& m) {
    Box2dJoint* joint = current();
    if (!joint) return;
    b2Joint* live = joint->joint();
    const V2f a = Box2dManager::fromPhysics(live->GetAnchorA());
    const f32 angleA = live->GetBodyA()->GetAngle();
    const bool paused = Tulvar::instance().isPaused();
    auto* hinge = dynamic_cast<Box2dRevoluteJoint*>(joint);
    auto* slider = dynamic_cast<Box2dPrismaticJoint*>(joint);

    // For a hinge or slider, dragging anchor B moves the joint's whole node, and only while the
    // game is paused. When it runs, the branches below do nothing for this handle.
    if ((hinge || slider) && dragHandle == 3 && paused) {
        Box2dBody* bodyB = reinterpret_cast<Box2dBody*>(live->GetBodyB()->GetUserData().pointer);
        // The node is brought up to its body's place first, because the offset below is measured
        // from the node's pivot.
        if (bodyB) bodyB->syncNodeFromBody();
        Node* node = joint->getNode();
        if (!node) return;
        // The node moves by the gap between pivot and mouse. With the pivot at (2, 1), the mouse
        // at (5, 3) and the node at world (1, 1), the target is world (4, 3), which is then turned
        // into the parent's space if there is one.
        const V2f offset = m - node->pivotWorldPosition();
        V2f position = node->position() + offset;
        if (Node* parent = node->parent()) position = parent->worldToLocal(node->worldPosition() + offset);
        NodeUtils::moveTo(node, position, true, false);
        joint->recreate(true);
        return;
    }
    if (hinge) {
        if (dragHandle == 2 || dragHandle == 3) return;
        const f32 alpha = std::atan2(m.y - a.y, m.x - a.x);
        const f32 reference = hinge->referenceAngle();
        // The limit that puts its arm under the mouse. With a mouse direction of 1.5, body A at
        // 0.2, a reference of 0.5 and an offset of 0.1, it is 0.7. The sum can leave a single
        // turn, hence the wrap.
        const f32 delta = wrapAngle(alpha - angleA - reference - hinge->visualiseAngleOffset);
        if (dragHandle == 0) {
            const f32 r = wrapAngle(alpha - angleA - hinge->visualiseAngleOffset);
            jointEdSet(joint, "referenceAngle", jointEdFloat(r));
            // Uses the reference read before the edit. The difference is not wrapped: going from
            // 3.1 to -3.1 sends -6.2. The event carries the address of this local, so it must not
            // be kept.
            f32 change = r - reference;
            if (Node* node = joint->getNode()) EventManager::instance().send(node, "onReferenceAngleEdited", &change);
            joint->recreate(false);
        } else if (dragHandle == 1) {
            // Turns the drawn arms until the shown angle meets the mouse, leaving reference and
            // limits alone, so the joint is not rebuilt. For a direction of 1.5, body A at 0.2,
            // reference 0.5 and joint angle 0.3, the offset becomes 0.5.
            jointEdSet(joint, "visualiseAngleOffset",
                       jointEdFloat(wrapAngle(alpha - angleA - reference - hinge->jointAngle())));
        } else if (dragHandle == 4 || dragHandle == 5) {
            jointEdSet(joint, dragHandle == 4 ? "lowerLimit" : "upperLimit", jointEdFloat(delta));
        }
        return;
    }
    if (slider) {
        if (dragHandle == 2) {
            // The slider works out its axis from the point. Angle and length are then read back
            // and written as properties, so that they reach the definition and the undo history.
            slider->setAxisFromPoint(Box2dManager::toPhysics(m));
            jointEdSet(joint, "axisAngle", jointEdFloat(slider->axisAngle()));
            jointEdSet(joint, "axisLength", jointEdFloat(slider->axisLength()));
            joint->recreate(true);
        } else if (dragHandle == 4 || dragHandle == 5) {
            const b2Vec2 v = Box2dManager::toPhysics(m) - Box2dManager::toPhysics(a);
            // Turning the vector back into body A's frame lets the dot product measure along the
            // axis and drop the sideways part. With A turned by 90 degrees, local axis (1, 0) and
            // the mouse at (-1, 2) from the anchor, local is (2, 1) and the limit 2. The handle's
            // own sideways stand-off thus has no effect.
            const b2Vec2 local = b2MulT(live->GetBodyA()->GetTransform().q, v);
            const f32 along = b2Dot(local, slider->localAxis());
            jointEdSet(joint, dragHandle == 4 ? "lowerLimit" : "upperLimit", jointEdFloat(along));
        }
        return;
    }
    if (dynamic_cast<Box2dDistanceJoint*>(joint) && (dragHandle == 2 || dragHandle == 3)) {
        const bool isA = dragHandle == 2;
        // Each anchor is stored either in world space or in its own body's frame, and the text
        // written must match. For an unrotated body at (4, 1), a mouse at (5, 3) is written as (1,
        // 2).
        const bool inWorld = isA ? joint->anchorAInWorld() : joint->anchorBInWorld();
        V2f anchor = m;
        if (!inWorld) {
            const b2Body* body = isA ? live->GetBodyA() : live->GetBodyB();
            anchor = Box2dManager::fromPhysics(body->GetLocalPoint(Box2dManager::toPhysics(m)));
        }
        jointEdSet(joint, isA ? "anchorA" : "anchorB", jointEdV2(anchor));
        joint->recreate(true);
    }
}

// ---- Drawing ------------------------------------------------------------------------

void JointEditor::draw() {
    const Settings& s = settings();
    const f32 px = pixel();
    const f32 length = 60.0f * px;
    const f32 marker = 4.0f * px;
    for (const PoolHandle handle : joints) {
        Box2dJoint* joint = liveJoint(handle);
        if (!joint) continue;
        b2Joint* live = joint->joint();
        // Compared by handle, so with no current joint every joint is drawn faded.
        const f32 factor = handle == currentJoint ? 1.0f : s.inactiveAlpha;
        const color4f colour = jointEdFaded(s.jointColor, factor);
        const color4f upper = jointEdFaded(s.upperLimitColor, factor);
        const color4f lower = jointEdFaded(s.lowerLimitColor, factor);
        const color4f backing = jointEdBacking(factor);
        const V2f a = Box2dManager::fromPhysics(live->GetAnchorA());
        const V2f b = Box2dManager::fromPhysics(live->GetAnchorB());
        jointEdAnchor(b, 4.0f * px, colour, backing);
        jointEdAnchor(a, 4.0f * px, colour, backing);
        jointEdLine(a, b, colour, backing);
        // Switched-off limits lose only their square markers; their lines are still drawn and
        // hitTest still finds their ends.
        const bool limits = joint->limitEnabled();
        if (auto* hinge = dynamic_cast<Box2dRevoluteJoint*>(joint)) {
            // The same angle and arm lengths as in hitTest. If they differed, the mouse would
            // catch handles away from where they are seen.
            const f32 theta = hinge->referenceAngle() + live->GetBodyA()->GetAngle() + hinge->visualiseAngleOffset;
            const V2f low = a + jointEdDirection(theta + hinge->lowerLimit()) * length;
            const V2f high = a + jointEdDirection(theta + hinge->upperLimit()) * length;
            jointEdLine(a, low, lower, backing);
            if (limits) jointEdMarker(low, marker, lower, backing, px);
            jointEdLine(a, high, upper, backing);
            if (limits) jointEdMarker(high, marker, upper, backing, px);
            const V2f reference = b + jointEdDirection(theta) * (0.7f * length);
            const V2f shown = b + jointEdDirection(theta + hinge->jointAngle()) * length;
            jointEdLine(b, reference, colour, backing);
            jointEdMarker(reference, 0.8f * marker, colour, backing, px);
            jointEdLine(b, shown, colour, backing);
            jointEdMarker(shown, 0.8f * marker, colour, backing, px);
        } else if (auto* slider = dynamic_cast<Box2dPrismaticJoint*>(joint)) {
            const V2f u = Box2dManager::fromPhysics(b2Mul(live->GetBodyA()->GetTransform().q, slider->localAxis()));
            const V2f side(-u.y, u.x);
            const V2f low = a + u * slider->lowerLimit(), high = a + u * slider->upperLimit();
            // The limit is a stroke across the slider's axis, from the point on the axis to the
            // handle beside it.
            jointEdLine(low, low + side, lower, backing);
            if (limits) jointEdMarker(low + side, marker, lower, backing, px);
            jointEdLine(high, high + side, upper, backing);
            if (limits) jointEdMarker(high + side, marker, upper, backing, px);
        }
    }
}

} // namespace TUL
