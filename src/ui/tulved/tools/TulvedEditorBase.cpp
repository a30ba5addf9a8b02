/*
 * Keeps pointer, modifier and pause state for the derived tools and holds a body on a mouse joint
 * during a drag. The press, move and release handlers refresh the pointer first, so the joint and
 * the press position work with current coordinates. The pause flags, the waiting resume and the
 * pin are static and shared by the tools, while the mouse joint and the saved body type belong to
 * one instance. A release can resume the game only after setActive(true) has made the task that
 * scheduleResume delays. A drag runs from beginBodyDrag through mouseMoved and update to
 * endBodyDrag, which undoes the changes made to the bodies.
 */
#include "ui/tulved/tools/TulvedEditorBase.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dAdapter.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dQueries.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/motion/Sizer.h"
#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/Tulvar.h"
#include "core/actions/ActionManager.h"
#include "core/actions/ActionTargets.h"
#include "core/actions/InstantActions.h"
#include "core/actions/TimingActions.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/window/GwenManager.h"

namespace TUL {

bool TulvedEditorBase::pausedByMouse = false;
bool TulvedEditorBase::pausedBySpace = false;
// The engine's own pause state before the tool paused it; while true, no release schedules a
// resume.
bool TulvedEditorBase::wasPaused = false;
bool TulvedEditorBase::pressSeen = false;
PoolHandle TulvedEditorBase::resumeTask;
PoolHandle TulvedEditorBase::resumeAction;
PoolHandle TulvedEditorBase::pinJoint;

namespace {

// The physics animator on the body's node, if any.
PhysicsAnimator* toolBaseAnimatorOf(Box2dBody* body) {
    Node* node = body ? body->getNode() : nullptr;
    return node ? node->getComponent<PhysicsAnimator>() : nullptr;
}

// While the animation tool is current, drags leave the animator's editor-controlled flag alone at
// both start and end.
bool toolBaseAnimationToolCurrent() { return GUIManager::instance().currentToolCode == GUIManager::animationToolCode; }

} // namespace

TulvedEditorBase::TulvedEditorBase() = default;

TulvedEditorBase::~TulvedEditorBase() {
    // A joint Box2D may still report must not reach a deleted tool.
    if (mouseJoint) {
        b2Joint* joint = mouseJoint;
        mouseJoint = nullptr;
        Box2dAdapter::destroyJoint(joint);
    }
}

Box2dRevoluteJoint* TulvedEditorBase::pinJointComponent() { return Actions::liveComponent<Box2dRevoluteJoint>(pinJoint); }

Box2dBody* dragTarget() {
    Box2dRevoluteJoint* pin = TulvedEditorBase::pinJointComponent();
    if (!pin) return nullptr;
    b2Joint* joint = pin->joint();
    if (!joint) return nullptr;
    // The cast relies on each body's user data holding the address of its Box2dBody.
    return reinterpret_cast<Box2dBody*>(joint->GetBodyB()->GetUserData().pointer);
}

Box2dBody* TulvedEditorBase::draggedBodyComponent() const { return Box2dBody::fromHandle(draggedBody); }

bool TulvedEditorBase::guiBusy() const { return GwenManager::instance().isGuiBusy(); }

// Ignores a jump of 1280 pixels or more (1280 squared is 1638400): from (100, 100) a move to
// (1100, 100) is taken, one to (1400, 100) keeps the old screen position. The world position is
// recomputed either way, since the camera may have moved under a resting pointer.
void TulvedEditorBase::updatePointer(bool press, f32 x, f32 y) {
    const V2f d = V2f(x, y) - currentScreen;
    if (d.x * d.x + d.y * d.y < 1638400.0f) currentScreen = V2f(x, y);
    if (camera) currentWorld = camera->screenToWorld(currentScreen);
    if (press) {
        pressWorld = currentWorld;
        pressScreen = currentScreen;
    }
}

// The resume task is shared, so on a tool switch the old tool must be deactivated before the new
// one is activated; the other order would cancel the task the new tool has just reused. The
// derived tool's cancel() runs last in both directions and already sees the new value of active.
void TulvedEditorBase::setActive(bool on) {
    TaskManager& tasks = TaskManager::instance();
    if (on) {
        altHeld = shiftHeld = ctrlHeld = false;
        manager = &GUIManager::instance();
        selection = manager->selection;
        camera = RenderManager::instance().directorsCamera();
        if (!tasks.isValid(resumeTask))
            resumeTask = (new Task1<void, Tulvar, bool>(&Tulvar::instance(), &Tulvar::setPaused, false))->handle();
    } else {
        tasks.cancel(resumeTask, true);
        resumeTask = PoolHandle();
    }
    active = on;
    cancel();
}

// Only forgets the pin, without destroying its node as onSceneLoaded does; the shared resume task
// stays too.
void TulvedEditorBase::reset() {
    manager = &GUIManager::instance();
    selection = manager->selection;
    camera = RenderManager::instance().directorsCamera();
    altHeld = shiftHeld = ctrlHeld = false;
    previousScreen = previousWorld = pressScreen = pressWorld = currentWorld = currentScreen = V2f(0.0f, 0.0f);
    active = false;
    pauseOnMouseDown = false;
    wasPaused = false;
    pinJoint = PoolHandle();
}

void TulvedEditorBase::onSceneLoaded() {
    // The pin node belongs to no level, so no level file saves it; it goes
    // with the scene it was made for, and the next pin makes a new one.
    if (Box2dRevoluteJoint* joint = pinJointComponent())
        if (Node* node = joint->getNode()) Node::destroy(node, false);
    pinJoint = PoolHandle();
}

// Each call multiplies the joint's force limit by 1 + 2 * distance between the grabbed point and
// the pointer, in world units. A lag of 0.5 doubles it per call, no lag leaves it unchanged, and
// it never falls during a drag, so a stuck body is pulled harder and harder.
void TulvedEditorBase::update() {
    if (!mouseJoint) return;
    const V2f anchor = Box2dManager::fromPhysics(mouseJoint->GetAnchorB());
    const V2f d = anchor - currentWorld;
    const f32 distance = std::sqrt(d.x * d.x + d.y * d.y);
    mouseJoint->SetMaxForce(mouseJoint->GetMaxForce() * (1.0f + 2.0f * distance));
}

bool TulvedEditorBase::clearModifiers() {
    altHeld = shiftHeld = ctrlHeld = false;
    return false;
}

// Sends the releases through the virtual handler, so a derived tool ends its own drag too, at the
// last accepted pointer position.
bool TulvedEditorBase::releaseButtons() {
    InputManager& input = InputManager::instance();
    const i32 x = static_cast<i32>(currentScreen.x);
    const i32 y = static_cast<i32>(currentScreen.y);
    if (input.isMouseButtonDown(0)) mouseReleased(x, y, 0);
    if (input.isMouseButtonDown(1)) mouseReleased(x, y, 1);
    return false;
}

bool TulvedEditorBase::takeOverPendingResume() {
    ActionManager& actions = ActionManager::instance();
    if (!actions.isRunning(resumeAction)) return false;
    actions.removeAction(resumeAction);
    resumeAction = PoolHandle();
    return true;
}

void TulvedEditorBase::pauseGame(bool& pausedBy) {
    // With a pause already held, isPaused() would report the tool's own pause, and storing that in
    // wasPaused would stop the game from ever resuming.
    if (pausedByMouse || pausedBySpace) return;
    // A press while the resume of an earlier release waits keeps the game
    // paused as its own pause: its release resumes it, and the waiting
    // resume must not start the game under the held button or key.
    if (takeOverPendingResume()) {
        // The engine is still paused by the earlier press here, so the value is set by hand
        // instead of being read from it.
        wasPaused = false;
        pausedBy = true;
        return;
    }
    Tulvar& engine = Tulvar::instance();
    wasPaused = engine.isPaused();
    if (!wasPaused) {
        pausedBy = true;
        engine.setPaused(true);
    }
}

bool TulvedEditorBase::mousePressed(i32 x, i32 y, u32 button) {
    updatePointer(true, static_cast<f32>(x), static_cast<f32>(y));
    if (pauseOnMouseDown && button == 0) pauseGame(pausedByMouse);
    // A second button pressed during a drag ends it, so a tool has at most one mouse joint.
    if (mouseJoint) endBodyDrag();
    pressSeen = true;
    return false;
}

bool TulvedEditorBase::doubleClicked(i32 x, i32 y, u32) {
    updatePointer(true, static_cast<f32>(x), static_cast<f32>(y));
    pressSeen = true;
    return false;
}

bool TulvedEditorBase::mouseMoved(i32 x, i32 y) {
    // Saved before the update, so current minus previous is the distance of this one move.
    previousWorld = currentWorld;
    previousScreen = currentScreen;
    updatePointer(false, static_cast<f32>(x), static_cast<f32>(y));
    if (!mouseJoint) return false;
    mouseJoint->SetTarget(Box2dManager::toPhysics(currentWorld));
    return true;
}

bool TulvedEditorBase::mouseReleased(i32 x, i32 y, u32 button) {
    previousWorld = currentWorld;
    previousScreen = currentScreen;
    updatePointer(false, static_cast<f32>(x), static_cast<f32>(y));
    if (pauseOnMouseDown && button == 0 && !wasPaused) {
        // The flag must be cleared first, because scheduleResume does nothing while either flag is
        // set; if space is still held, its release does the resuming.
        pausedByMouse = false;
        scheduleResume();
    }
    if (mouseJoint) endBodyDrag();
    // A release without a press seen before it is reported as handled. The flag is shared, so a
    // press taken by one tool still matches a release that reaches another.
    if (pressSeen) {
        pressSeen = false;
        return false;
    }
    return true;
}

// Restarts the wait, so two quick releases give one resume, counted from the second. The delay
// runs on unscaled time because it has to pass while the game is paused.
void TulvedEditorBase::scheduleResume() {
    ActionManager& actions = ActionManager::instance();
    if (actions.isRunning(resumeAction)) actions.removeAction(resumeAction);
    resumeAction = PoolHandle();
    if (pausedByMouse || pausedBySpace || wasPaused) return;
    TaskBase* task = TaskManager::instance().getTask(resumeTask);
    if (!task) return;
    resumeAction = actions.runSequenceUnscaled(new Actions::Delay(0.2f), new Actions::Task(task, false),
                                               static_cast<Actions::ActionBase*>(nullptr));
}

void TulvedEditorBase::noteModifiersPressed(u32 key, bool alt, bool ctrl, bool shift) {
    altHeld = alt;
    ctrlHeld = ctrl;
    shiftHeld = shift;
    // Set from the key itself, so the result doesn't depend on whether the passed flags already
    // include the key going down; keyUp does the reverse.
    if (key == Key::LALT || key == Key::RALT) altHeld = true;
    if (key == Key::LCTRL || key == Key::RCTRL) ctrlHeld = true;
    if (key == Key::LSHFT || key == Key::RSHFT) {
        shiftHeld = true;
        axisLockArmed = true;
        lockHorizontal = false;
        lockVertical = false;
    }
}

bool TulvedEditorBase::keyDown(u32 key, bool alt, bool ctrl, bool shift) {
    noteModifiersPressed(key, alt, ctrl, shift);
    if (guiBusy()) return false;
    if (key == Key::PAGE_UP || key == Key::PAGE_DOWN) {
        if (camera) camera->setZoom(false, camera->zoom * (key == Key::PAGE_UP ? 1.02f : 0.98f));
        return true;
    }
    if (key == Key::SPACE) {
        GUIManager& gui = GUIManager::instance();
        // With tool 1 already current, whether chosen or switched to by the held key, space
        // neither pauses nor switches.
        if (gui.currentToolCode == 1) return false;
        pauseGame(pausedBySpace);
        gui.switchToolTemporarily(1);
        return true;
    }
    return false;
}

bool TulvedEditorBase::keyUp(u32 key, bool alt, bool ctrl, bool shift) {
    altHeld = alt;
    ctrlHeld = ctrl;
    shiftHeld = shift;
    if (key == Key::LALT || key == Key::RALT) altHeld = false;
    if (key == Key::LCTRL || key == Key::RCTRL) ctrlHeld = false;
    if (key == Key::LSHFT || key == Key::RSHFT) {
        shiftHeld = false;
        lockHorizontal = lockVertical = axisLockArmed = false;
    }
    if (guiBusy()) return false;
    GUIManager& gui = GUIManager::instance();
    if (key == Key::SPACE) {
        if (pausedBySpace) {
            pausedBySpace = false;
            scheduleResume();
        }
        // Runs even if space made no pause, since keyDown also switches tools in a game that was
        // already paused.
        gui.restoreTool();
    }
    if (altHeld && ctrlHeld && key == Key::G) gui.showGrid = !gui.showGrid;
    return false;
}

void TulvedEditorBase::beginBodyDrag(Box2dBody* body) {
    draggedBody = body ? body->handle() : PoolHandle();
    // createMouseJoint reads this point, so it has to be set before the call.
    dragTargetPoint = Box2dManager::toPhysics(currentWorld);
    createMouseJoint();
}

void TulvedEditorBase::createMouseJoint() {
    Box2dBody* body = draggedBodyComponent();
    if (!body || !body->b2body() || mouseJoint) return;
    b2Body* anchor = Box2dManager::worldBody();
    if (!anchor) return;
    Node* node = body->getNode();
    b2MouseJointDef def;
    def.bodyA = anchor;
    def.bodyB = body->b2body();
    // Box2D takes the initial target as the grabbed point on body B, so the body is held where the
    // pointer was, not at its centre.
    def.target = dragTargetPoint;
    // Scaled by the body's inertia so that heavy bodies follow too; update() raises it from here.
    def.maxForce = 10000.0f * body->inertiaAbout(node ? Box2dManager::centerOfMass(node) : body->position());
    // Gives a spring of 20 Hz with critical damping; it reads the masses of both bodies, so they
    // must be set in the definition first.
    b2LinearStiffness(def.stiffness, def.damping, 20.0f, 1.0f, def.bodyA, def.bodyB);
    b2Joint* made = Box2dAdapter::createLooseJoint(def, [this] { mouseJointGone(); });
    if (!made) return;
    mouseJoint = static_cast<b2MouseJoint*>(made);

    if (PhysicsAnimator* animator = toolBaseAnimatorOf(body)) {
        if (!toolBaseAnimationToolCurrent()) animator->setEditorControlled(true);
        // With animatorMotorKept at its default of true, only shift turns the motor off, so that
        // it doesn't work against the pointer.
        if (shiftHeld || !animatorMotorKept)
            if (Box2dJoint* joint = animator->joint()) joint->setMotorEnabled(false);
    }
    // By default only alt makes the parent static, which keeps it in place while the dragged body
    // moves.
    if (altHeld || !parentStaticOnlyWithAlt) {
        if (Box2dBody* parentBody = Box2dManager::findBody(body)) {
            if (b2Body* b2 = parentBody->b2body()) {
                savedBodyType = static_cast<i32>(b2->GetType());
                bodyTypeSaved = true;
                savedTypeBody = parentBody->handle();
                Box2dAdapter::setType(parentBody, b2_staticBody);
            }
        }
    }
}

// Each step checks for its own object, so this also works after the body or the joint has died,
// and a second call finds nothing left to undo.
void TulvedEditorBase::endBodyDrag() {
    if (Box2dBody* body = draggedBodyComponent()) {
        if (PhysicsAnimator* animator = toolBaseAnimatorOf(body)) {
            if (!toolBaseAnimationToolCurrent()) animator->setEditorControlled(false);
            if (Box2dJoint* joint = animator->joint()) joint->setMotorEnabled(true);
        }
    }
    if (bodyTypeSaved) {
        bodyTypeSaved = false;
        // A parent body that died meanwhile has no type to get back.
        if (Box2dBody* parentBody = Box2dBody::fromHandle(savedTypeBody))
            Box2dAdapter::setType(parentBody, static_cast<b2BodyType>(savedBodyType));
        savedTypeBody = PoolHandle();
    }
    draggedBody = PoolHandle();
    if (mouseJoint) {
        b2Joint* joint = mouseJoint;
        // Cleared before the destruction, so a loss reported during it would find no joint to
        // destroy again.
        mouseJoint = nullptr;
        Box2dAdapter::destroyJoint(joint);
    }
}

void TulvedEditorBase::mouseJointGone() {
    // Box2D destroyed the joint with its body: forget it, never destroy it.
    mouseJoint = nullptr;
    endBodyDrag();
}

// The pin node is made on first use and kept; later calls only replace its joint.
void TulvedEditorBase::pinBody(Box2dBody* body, bool pin) {
    if (!pin) {
        if (Box2dRevoluteJoint* joint = pinJointComponent()) joint->destroyJoint(false);
        return;
    }
    Box2dRevoluteJoint* joint = pinJointComponent();
    if (!joint) {
        Node* pinNode = NodeUtils::createNode("editorNodePin", Symbol());
        if (!pinNode) return;
        Node::rootNodes().push_back(pinNode);
        auto* pinBodyComponent =
            static_cast<Box2dBody*>(pinNode->addComponent(static_cast<u16>(Box2dBody::s_componentType.id), nullptr));
        joint = static_cast<Box2dRevoluteJoint*>(
            pinNode->addComponent(static_cast<u16>(Box2dRevoluteJoint::s_componentType.id), nullptr));
        if (auto* size =
                static_cast<Sizer*>(pinNode->addComponent(static_cast<u16>(Sizer::s_componentType.id), nullptr)))
            size->setSize(V2f(3.0f, 3.0f));
        pinNode->initialize(nullptr);
        if (!joint) return;
        if (pinBodyComponent) joint->setBodyAFromBody(pinBodyComponent);
        pinJoint = joint->handle();
    }
    // The old joint goes before the body is moved, or it would still tie the previous body. A body
    // that isn't dynamic therefore ends up with no pin at all.
    joint->destroyJoint(false);
    if (!body || !body->b2body() || body->b2body()->GetType() != b2_dynamicBody) return;

    f32 lift = 0.0f;
    ConfigurationManager& configuration = ConfigurationManager::instance();
    if (ConfigurationValue* value = configuration.findValue("liftAnimationTarget", "animation"))
        lift = std::strtof(configuration.getValueText(value).c_str(), nullptr);
    // strtof gives 0 for text that is no number, but it accepts "inf" and "nan", which would ruin
    // the position.
    if (!std::isfinite(lift)) lift = 0.0f;

    const V2f lifted = body->position() + V2f(0.0f, lift);
    body->teleport(lifted);
    body->setAngularVelocity(0.0f);

    Box2dBody* pinBodyComponent = joint->bodyAComponent();
    if (pinBodyComponent) Box2dAdapter::setTransform(pinBodyComponent, Box2dManager::toPhysics(lifted), 0.0f);
    joint->setBodyBFromBody(body);
    Node* node = body->getNode();
    // Taken after the teleport. Both anchors get this same point, so the joint starts without an
    // offset to correct and the body turns about its centre of mass.
    const V2f centre = node ? Box2dManager::centerOfMass(node) : body->position();
    joint->setAnchorAInWorld(true);
    joint->setAnchorBInWorld(true);
    joint->setAnchorA(centre);
    joint->setAnchorB(centre);
    const f32 torque = 100.0f * body->inertiaAbout(centre);
    joint->setSavedMaxMotorForce(torque);
    // As the joint's default definition has it: the physics animator turns
    // a pinned root through the pin's motor.
    joint->setMotorEnabled(true);
    // Comes last, so that the joint is built with the bodies, anchors and motor values set above.
    joint->createJoint(false);
}

} // namespace TUL
