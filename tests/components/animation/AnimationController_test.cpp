// The animation controller on a real world stepped through the engine's
// fixed step and frames: bundles completed and bound to states and
// animators, tracks started on state changes and redirects, and creatures
// turned round by mirroring their trees (fixtures, bones, joints, outside
// chains).
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "components/animation/AnimationController.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/animation/TransformationAnimator.h"
#include "components/box2d/JointTestSupport.h"
#include "components/motion/MotionEngineSupport.h"
#include "components/motion/MotionSupport.h"
#include "core/EventManager.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyManager.h"
#include "core/stateMachine/StateMachine.h"
#include "core/tasks/TaskManager.h"
#include "resources/AnimationManager.h"
#include "support/TempDir.h"
#include "ui/tulved/GUIManager.h"

using namespace TUL;

namespace {

// The tag bit that keeps a child out of its parent's mirroring; the cape in the flip tests carries
// it. It has to agree with the bit the controller tests.
constexpr u64 dontFlipTag = u64(1) << 59;

// The component phases, the world stepped in each fixed step and the task
// pass at the end of every frame, as the program runs them.
class ControllerServices : public KestraneTest::PhaseOnlyServices {
public:
    void stepPhysics(f32 dt) override { Box2dManager::step(dt); }
    void initTasks(Tulvar& engine) override {
        TaskManager& tasks = TaskManager::instance();
        tasks.init(256);
        // The lambda outlives this call, so it keeps a pointer to the engine by value instead of a
        // reference to the parameter's name.
        Tulvar* owner = &engine;
        // Task delays run on the engine's game time, which the fixture's clock drives, so the
        // tests don't depend on real time.
        tasks.setTimeSource([owner] { return owner->gameTime(); });
    }
    // The mirroring of chains outside the tree is deferred to this pass, which is why those tests
    // need one more frame after setFlipped.
    void updateTasks() override { TaskManager::instance().update(); }
};

// Runs a real engine on a clock that moves only in frame(). A test builds nodes, states, animators
// and bundle entries with the helpers below, adds the controller, and then completes or starts the
// scene, at which point the tracks are bound. What was bound or is playing is read back as
// strings, so a failure names the track.
class AnimationControllerTest : public KestraneTest::JointFixture {
protected:
    void SetUp() override {
        JointFixture::SetUp();
        // No bundle file is read from outside the test's own folder.
        AnimationManager::instance().setBundleFolders(folder.path() + "/", folder.path() + "/");
        // Installed before init, so the engine has the test's time from its first reading.
        engine.setClock([this] { return clock; });
        engine.init();
        MotionClock::setEngine(&engine);
        frame(0.01);
    }
    void TearDown() override {
        // Components are released while the engine, the tasks and the animation manager are still
        // there for them.
        Node::destroyAll();
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        // Back to the size a game has: a later test may need more tasks.
        tasks.init(TaskManager::defaultCapacity);
        tasks.setTimeSource(nullptr);
        // The engine is a member of this fixture, so the shared pointer to it has to go before the
        // fixture does.
        MotionClock::setEngine(nullptr);
        AnimationManager::instance().clear();
        AnimationManager::instance().setBundleFolders("", "");
        // One flip test selects the animation tool, under which flips are ignored. Resetting it
        // here also covers a test that stopped at a failed ASSERT.
        GUIManager::instance().setTool(1);
        JointFixture::TearDown();
    }

    void frame(f64 seconds) {
        // In seconds. The engine sees just the difference to its last reading, and one update may
        // hold several fixed steps or none.
        clock += seconds;
        engine.update();
    }

    static Node* plainNode(const char* name, Node* parent = nullptr, V2f position = V2f(0.0f, 0.0f)) {
        Node* node = Node::create(name, Symbol());
        if (parent) parent->addChild(node->handle());
        node->setPosition(position);
        // Done after the parent is set, because the full path of a node contains its parent's.
        refreshPaths(node);
        return node;
    }
    // A machine on the node whose states are registered in code, as a
    // creature's machine builds them.
    static AnimationStateMachine* machineOn(Node* node) {
        auto* machine = add<AnimationStateMachine>(node);
        // addState asks the returned component for its stateMachine() directly, so it is handed
        // out already raised.
        node->raiseComponentStage(machine);
        return machine;
    }
    static AnimationState* addState(AnimationStateMachine* machine, const char* name,
                                    AnimationState* parent = nullptr) {
        // The state is registered under its name and not deleted here. A null parent means it has
        // no other state's tracks to fall back on.
        auto* state = new AnimationState(name, machine->getNode());
        machine->stateMachine()->registerState(name, state);
        state->parent = parent;
        return state;
    }
    static AnimationController* controllerOn(Node* node, const char* bundle, f32 baseScale = 1.0f) {
        auto* controller = add<AnimationController>(node);
        AnimationController::Def def;
        def.bundleName = Symbol(bundle);
        def.animationBaseScale = baseScale;
        // The Def is read before the stage is raised, since binding happens at a stage and needs
        // the bundle name and base scale by then.
        controller->readDef(&def, true);
        // A heap copy, because the local Def ends with this function. The base scale test later
        // checks that the controller resets the factor in this copy as well.
        controller->setOwnDef(new AnimationController::Def(def));
        node->raiseComponentStage(controller);
        return controller;
    }
    template <class A> static A* animatorOn(Node* node, const char* name) {
        auto* animator = add<A>(node);
        // Named before its stage is raised: tracks are matched to the animators of a node by this
        // name.
        animator->setName(Symbol(name));
        node->raiseComponentStage(animator);
        return animator;
    }
    static Animation* makeBundle(const char* name) {
        Animation::Definition definition;
        definition.bundle = FixedSymbol(name);
        return AnimationManager::instance().create(FixedSymbol(name), definition);
    }
    // An entry of the bundle with two keyframes (so that it plays).
    static Animation* entry(Animation* bundle, const char* state, const char* node, u32 kind,
                            const char* lastState = "any", const char* animatorName = "", f32 target = 0.0f) {
        Animation::Definition definition;
        definition.type = kind;
        definition.frameRate = 10.0f;
        definition.state = FixedSymbol(state);
        definition.lastState = FixedSymbol(lastState);
        definition.nodeName = FixedSymbol(node);
        definition.animatorName = FixedSymbol(animatorName);
        // Two equal keyframes at 0 and 100 with a frame rate of 10 make a track of 10 s, far
        // longer than the few short frames the tests run, so it doesn't end by itself.
        for (i32 index : {0, 100}) {
            Animation::Keyframe keyframe = Animation::defaultKeyframe(kind);
            keyframe.index = index;
            keyframe.setTarget(target);
            definition.keyframes.push_back(keyframe);
        }
        Animation* made = AnimationManager::instance().createBundleEntry(*bundle, definition);
        // Creating the entry doesn't put it in the bundle's index, so that is done here under
        // state, node and kind. The order of the push_back calls is the order of binding, which
        // decides between two tracks that both fit.
        if (made) bundle->entries[made->state][made->nodeName][kind].push_back(made);
        return made;
    }
    // "<animator>=<track>" for every binding of the state, sorted.
    static std::vector<std::string> bound(AnimationController* controller, const char* state) {
        std::vector<std::string> out;
        // A state without a binding list gives an empty result, the same as a state with an empty
        // list. Tests that care about the difference call findStateAnimations themselves.
        if (const AnimationController::Bindings* bindings = controller->findStateAnimations(Symbol(state)))
            for (const AnimationController::Binding& binding : *bindings) {
                // An animator removed since the binding comes back as null and is shown as "?".
                NodeAnimator* animator = binding.liveAnimator();
                out.push_back(std::string(animator ? animator->name().c_str() : "?") + "=" + binding.track.c_str());
            }
        // Sorted so that the expected lists don't depend on the order of binding.
        std::sort(out.begin(), out.end());
        return out;
    }
    // What the animator plays: its track's name, or "stopped".
    static std::string playing(NodeAnimator* animator) {
        // A paused animator reads as "stopped" too; tests of pausing look at playbackState
        // directly.
        return animator->playbackState == NodeAnimator::Playing ? animator->currentAnimationName().c_str() : "stopped";
    }
    static void stopAll(std::initializer_list<NodeAnimator*> animators) {
        // An animator plays on until told otherwise, so without this a track from an earlier step
        // would pass for a newly started one.
        for (NodeAnimator* animator : animators) animator->stop();
    }
    static void expectNear(V2f actual, V2f expected, f32 tolerance = 1e-4f) {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
    }

    KestraneTest::TempDir folder;
    f64 clock = 50.0;
    // Declared before the engine, which keeps a pointer to it: members are destroyed in reverse
    // order, so the engine goes first.
    ControllerServices services;
    Tulvar engine{&services};
};

// ---- Binding ---------------------------------------------------------------------------

TEST_F(AnimationControllerTest, RegistersItsPropertiesAndRoundTripsItsDef) {
    EXPECT_EQ(UpdatePhase::FrameAnimation, 512u);
    PropertyManager& pm = PropertyManager::instance();
    // One expected registration per row. The same name may appear under the Def and under the
    // component, and both have to be registered.
    struct Row {
        const char* owner;
        const char* name;
        u32 code;
        const char* hint;
        bool serialisable;
    } rows[] = {
        {"AnimationController::Def", "bundleName", ValueType::ObjectName, "", true},
        {"AnimationController::Def", "flipSpeed", ValueType::F32, "", true},
        {"AnimationController::Def", "animationBaseScale", ValueType::F32, "visible=false", true},
        {"AnimationController", "bundleName", ValueType::ObjectName, "", true},
        {"AnimationController", "flipExternalJoints", ValueType::Bool, "", true},
        {"AnimationController", "overrideAnimation", ValueType::SymbolName, "", true},
        {"AnimationController", "isFlipped", ValueType::Bool, " readonly=true ", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.owner) + "." + row.name);
        const PropertyBase* property = pm.findProperty(row.owner, row.name);
        // An ASSERT, because the checks after it dereference the pointer.
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(property->typeCode, row.code);
        EXPECT_EQ(property->hint, row.hint);
        EXPECT_EQ(property->serialisable, row.serialisable);
    }
    EXPECT_TRUE(pm.findProperty("AnimationController", "isFlipped")->readOnly);
    EXPECT_TRUE(pm.findProperty("AnimationController", "overrideAnimation")->writeOnly);

    Node* fox = plainNode("fox");
    auto* controller = add<AnimationController>(fox);
    AnimationController::Def def;
    def.bundleName = Symbol("foxBundle");
    def.flipX = false;
    def.flipBoneRotations = false;
    def.flipExternalJoints = true;
    // The two speeds and scales get different numbers, so a mix-up of the fields in readDef or
    // createDef shows up.
    def.flipSpeed = 4.0f;
    def.animationBaseScale = 3.0f;
    controller->readDef(&def, true);
    // createDef returns a new object through its base type. The cast gives back the real type, so
    // that unique_ptr deletes the right one.
    std::unique_ptr<AnimationController::Def> written(static_cast<AnimationController::Def*>(controller->createDef()));
    EXPECT_EQ(written->bundleName, Symbol("foxBundle"));
    EXPECT_FALSE(written->flipX);
    EXPECT_FALSE(written->flipBoneRotations);
    EXPECT_TRUE(written->flipExternalJoints);
    EXPECT_EQ(written->flipSpeed, 4.0f);
    EXPECT_EQ(written->animationBaseScale, 3.0f);
    EXPECT_EQ(AnimationManager::instance().find(FixedSymbol("foxBundle")), nullptr) << "nothing binds before stage 3";
    // Set by hand to show that the property goes by the sign of the stored scale; no node has been
    // mirrored here.
    controller->storedScale = -1.0f;
    bool flipped = false;
    EXPECT_TRUE(pm.findProperty("AnimationController", "isFlipped")->getValue(controller, flipped));
    EXPECT_TRUE(flipped);
}


TEST_F(AnimationControllerTest, BindsTracksToTheLiveAnimatorsStateByState) {
    // Three kinds of nodes share one bundle: body with two animators, leg with one, and tail with
    // a controller of its own.
    Node* fox = plainNode("fox");
    AnimationStateMachine* machine = machineOn(fox);
    addState(machine, "idle");
    addState(machine, "walk");
    Node* body = plainNode("body", fox);
    Node* leg = plainNode("leg", fox);
    Node* tail = plainNode("tail", fox);
    animatorOn<TransformationAnimator>(body, "a");
    animatorOn<TransformationAnimator>(body, "b");
    animatorOn<TransformationAnimator>(leg, "only");
    animatorOn<TransformationAnimator>(tail, "t");
    Animation* bundle = makeBundle("foxBundle");
    // With two animators on the node the name decides, and "c" is neither "a" nor "b", so this
    // track is bound to nothing.
    Animation* neither = entry(bundle, "idle", "body", AnimationType::Transformation, "any", "c");
    // A lone animator takes a track even under another name. The entry after this one fits it
    // equally well but comes second, so it is left unbound.
    Animation* anyName = entry(bundle, "idle", "leg", AnimationType::Transformation, "any", "zzz");
    entry(bundle, "idle", "leg", AnimationType::Transformation, "any", "second");
    entry(bundle, "idle", "tail", AnimationType::Transformation);
    // This makes tail a sub-controller: fox's controller must neither bind nor complete anything
    // for it, although fox's bundle has an entry for it.
    controllerOn(tail, "tailBundle");
    AnimationController* controller = controllerOn(fox, "foxBundle");
    completeScene();

    AnimationManager& manager = AnimationManager::instance();
    // Builds the name a completed entry should have and looks it up. A missing entry shows as a
    // prefix in the string, so the failure message tells which one it was.
    const auto made = [&](const char* node, const char* animator, const char* state) {
        Animation::Definition definition;
        definition.nodeName = FixedSymbol(node);
        definition.animatorName = FixedSymbol(animator);
        definition.state = FixedSymbol(state);
        const std::string name = AnimationManager::entryName(*bundle, definition);
        return std::string(manager.find(FixedSymbol(name)) ? "" : "missing ") + name;
    };
    // The bundle was given entries for idle alone, so whatever is found under walk was added by
    // the controller's completion.
    for (const char* state : {"idle", "walk"}) {
        SCOPED_TRACE(state);
        // An "any" track for every animator of the tree in every state.
        for (auto [node, animator] : {std::pair{"body", "a"}, std::pair{"body", "b"}, std::pair{"leg", "only"}}) {
            const std::string name = made(node, animator, state);
            EXPECT_EQ(name.find("missing"), std::string::npos) << name;
        }
        // The 1 for idle is the entry this test made; walk has none because completion stops at
        // tail.
        const std::size_t tails = bundle->entries[FixedSymbol(state)].count(FixedSymbol("tail"));
        EXPECT_EQ(tails, std::string(state) == "idle" ? 1u : 0u)
            << "nothing is completed below a sub-controller";
    }
    const std::string a = std::string("a=") + made("body", "a", "idle");
    const std::string b = std::string("b=") + made("body", "b", "idle");
    // Body gets the completed tracks of "a" and "b", while leg keeps the test's own "any" track
    // and needs no completed one.
    std::vector<std::string> expected{a, b, std::string("only=") + anyName->name().c_str()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(bound(controller, "idle"), expected)
        << "the track naming neither of two animators, the second \"any\" track of a lone animator and the "
           "sub-controller's tail stay unbound";
    for (const std::string& line : bound(controller, "idle"))
        EXPECT_EQ(line.find(neither->name().c_str()), std::string::npos);
    // An unknown state yields null, not an empty list, so callers have to check before they
    // iterate.
    EXPECT_EQ(controller->findStateAnimations(Symbol("nowhere")), nullptr);
}

// Guards the way a subtree is told apart from names that merely resemble it. A test for a common
// beginning would also drop "tailfeather", and a search for the text anywhere would drop
// "ponytail" as well.
TEST_F(AnimationControllerTest, SubControllersExcludeExactlyTheirOwnSubtrees) {
    // A controller on the root and one below it; sub-controllers on "tail"
    // in both cases, neighbours whose names contain "tail".
    for (bool belowRoot : {false, true}) {
        SCOPED_TRACE(belowRoot ? "controller below the root" : "controller on the root");
        Node* top = plainNode("zoo");
        Node* fox = belowRoot ? plainNode("fox", top) : top;
        AnimationStateMachine* machine = machineOn(fox);
        addState(machine, "idle");
        for (const char* name : {"tail", "tailfeather", "ponytail"})
            animatorOn<TransformationAnimator>(plainNode(name, fox), name);
        // The full name is put together at run time because it is "zoo.tail" in the first round
        // and "zoo.fox.tail" in the second.
        Node* tip = plainNode("tip", Node::find(Symbol(std::string(fox->fullName().c_str()) + ".tail")));
        animatorOn<TransformationAnimator>(tip, "tip");
        Animation* bundle = makeBundle(belowRoot ? "below" : "top");
        // Entry paths are relative to the controller's node, so the same four serve both rounds.
        for (const char* path : {"tail", "tail.tip", "tailfeather", "ponytail"})
            entry(bundle, "idle", path, AnimationType::Transformation);
        controllerOn(Node::find(Symbol(std::string(fox->fullName().c_str()) + ".tail")), "tailBundle");
        AnimationController* controller = controllerOn(fox, belowRoot ? "below" : "top");
        completeScene();
        std::vector<std::string> animators;
        // Animators are named after their nodes, so the part before "=" shows which nodes took
        // part. tail and its child tip must both be absent.
        for (const std::string& line : bound(controller, "idle")) animators.push_back(line.substr(0, line.find('=')));
        EXPECT_EQ(animators, (std::vector<std::string>{"ponytail", "tailfeather"}));
        // The next round creates "zoo" again, so the old tree has to be gone first.
        Node::destroy(top, false);
    }
}

TEST_F(AnimationControllerTest, ABaseScaleDividesThePrismaticTracksOncePerLoad) {
    // Two creatures of one bundle: a slider animated by a physics animator.
    std::vector<AnimationController*> controllers;
    std::vector<Animation*> tracks;
    // Both creatures bind this one bundle, so a change to a keyframe made for one of them is seen
    // by the other.
    Animation* bundle = makeBundle("sliders");
    Animation* track = entry(bundle, "idle", "arm", AnimationType::Physics, "any", "", 4.0f);
    for (const char* name : {"first", "second"}) {
        Box2dBody* root = bodyAt(name, V2f(0.0f, 0.0f), nullptr, b2_staticBody);
        Box2dBody* arm = bodyAt("arm", V2f(0.0f, 0.0f), root->getNode());
        // The slider is what makes the factor matter here: the arm's physics track then drives a
        // prismatic joint, whose targets are lengths.
        addJoint<Box2dPrismaticJoint>(arm->getNode());
        auto* animator = add<PhysicsAnimator>(arm->getNode());
        arm->getNode()->raiseComponentStage(animator);
        addState(machineOn(root->getNode()), "idle");
        controllers.push_back(controllerOn(root->getNode(), "sliders", 1.0f));
    }
    completeScene();
    EXPECT_EQ(track->keyframes[0].target(), 4.0f) << "a factor of 1 divides nothing";

    controllers[0]->animationBaseScale = 2.0f;
    EXPECT_EQ(track->keyframes[0].target(), 4.0f) << "writing the factor changes no keyframe";
    // Writing the same name still binds again, and that is when the factor is applied: 4 / 2 = 2.
    // The factor then falls back to 1 here and in the controller's own Def, so another binding
    // won't divide a second time.
    controllers[0]->setBundleName(Symbol("sliders"));
    EXPECT_EQ(track->keyframes[0].target(), 2.0f);
    EXPECT_EQ(controllers[0]->animationBaseScale, 1.0f);
    EXPECT_EQ(static_cast<AnimationController::Def*>(controllers[0]->ownDef())->animationBaseScale, 1.0f);

    // The second controller's Def still holds its factor: the shared track
    // was divided in this load already.
    controllers[1]->animationBaseScale = 2.0f;
    controllers[1]->setBundleName(Symbol("sliders"));
    // Without the once-per-load rule this would be 2 / 2 = 1. The second controller's factor is
    // used up all the same.
    EXPECT_EQ(track->keyframes[0].target(), 2.0f);
    EXPECT_EQ(controllers[1]->animationBaseScale, 1.0f);
}

TEST_F(AnimationControllerTest, RebindingSubscribesOnceAndLaterStatesPlayTheirParents) {
    Node* fox = plainNode("fox");
    AnimationStateMachine* machine = machineOn(fox);
    AnimationState* idle = addState(machine, "idle");
    AnimationState* walk = addState(machine, "walk");
    auto* animator = animatorOn<TransformationAnimator>(plainNode("leg", fox), "leg");
    Animation* bundle = makeBundle("fox");
    Animation* walking = entry(bundle, "walk", "leg", AnimationType::Transformation);
    AnimationController* controller = controllerOn(fox, "fox");
    completeScene();
    // A listener added twice would start the tracks twice for one change, so the count must stay
    // at 1 through both rebindings.
    Event* changed = EventManager::instance().getNodeEvent(fox, "stateChanged");
    EXPECT_EQ(changed->listenerCount(), 1u);
    controller->setBundleName(Symbol("fox"));
    controller->setBundleName(Symbol("fox"));
    EXPECT_EQ(changed->listenerCount(), 1u) << "writing \"bundleName\" again subscribes once";

    machine->stateMachine()->changeState(idle);
    // Added after the binding: a sub-state of walk plays walk's tracks, a
    // state without a parent plays nothing.
    AnimationState* trot = addState(machine, "trot", walk);
    AnimationState* lonely = addState(machine, "lonely");
    machine->stateMachine()->changeState(trot);
    EXPECT_EQ(playing(animator), walking->name().c_str());
    // Stopped by hand, so that "stopped" after the next change proves that nothing was started.
    animator->stop();
    machine->stateMachine()->changeState(lonely);
    EXPECT_EQ(playing(animator), "stopped");
}

// ---- Playing ---------------------------------------------------------------------------

class ControllerPlayTest : public AnimationControllerTest {
protected:
    void SetUp() override {
        AnimationControllerTest::SetUp();
        fox = plainNode("fox");
        machine = machineOn(fox);
        idle = addState(machine, "idle");
        walk = addState(machine, "walk");
        // The one sub-state: leaving run must count as leaving walk when a track or a redirect
        // asks for walk.
        run = addState(machine, "run", walk);
        jump = addState(machine, "jump");
        land = addState(machine, "land");
        plunge = addState(machine, "plunge");
        sit = addState(machine, "sit");
        loop = addState(machine, "loop");
        leg = animatorOn<TransformationAnimator>(plainNode("leg", fox), "leg");
        arm = animatorOn<TransformationAnimator>(plainNode("arm", fox), "arm");
        bundle = makeBundle("fox");
        // Bound in list order: the specific track before the "any" one.
        jumpFromWalk = entry(bundle, "jump", "leg", AnimationType::Transformation, "walk");
        jumpAny = entry(bundle, "jump", "leg", AnimationType::Transformation);
        landAny = entry(bundle, "land", "arm", AnimationType::Transformation);
        sitAny = entry(bundle, "sit", "arm", AnimationType::Transformation);
        plungeAny = entry(bundle, "plunge", "arm", AnimationType::Transformation);
        loopAny = entry(bundle, "loop", "arm", AnimationType::Transformation);
        // Coming from jump, land first plays jump's track made for walk, on the leg, and then its
        // own on the arm. The "any" track of jump is not taken, although jump is entered here
        // without walk.
        land->addAnimationRedirect(jump, walk, jump);
        // With both keys null this entry applies when nothing more specific does: entering plunge
        // from idle plays jumpAny, and plungeAny stays silent.
        plunge->addAnimationRedirect(jump, nullptr, nullptr);
        // Redirected to itself: followed a few times, then its own plays.
        loop->addAnimationRedirect(loop, nullptr, nullptr);
        // Entered from any other state, sit changes the machine's state but starts no track.
        sit->allowedPreviousStates.push_back(FixedSymbol("walk"));
        controller = controllerOn(fox, "fox");
        // States, animators, entries and redirects are in place before this call, so the binding
        // sees the whole fox.
        completeScene();
        // No track was made for idle, so each test begins in a known state with both animators
        // silent.
        go(idle);
    }
    void go(AnimationState* state) {
        // Stopping comes before the change, so whatever plays afterwards was started by this
        // change.
        stopAll({leg, arm});
        machine->stateMachine()->changeState(state);
    }
    std::pair<std::string, std::string> heard() const { return {playing(leg), playing(arm)}; }
    static std::string name(const Animation* track) { return track->name().c_str(); }

    Node* fox = nullptr;
    AnimationStateMachine* machine = nullptr;
    AnimationState *idle = nullptr, *walk = nullptr, *run = nullptr, *jump = nullptr, *land = nullptr,
                   *plunge = nullptr, *sit = nullptr, *loop = nullptr;
    TransformationAnimator *leg = nullptr, *arm = nullptr;
    Animation* bundle = nullptr;
    Animation *jumpFromWalk = nullptr, *jumpAny = nullptr, *landAny = nullptr, *sitAny = nullptr, *plungeAny = nullptr,
              *loopAny = nullptr;
    AnimationController* controller = nullptr;
};

TEST_F(ControllerPlayTest, TheTrackForTheStateLeftWinsOverTheAnyTrack) {
    const std::string stopped = "stopped";
    struct Case {
        const char* label;
        AnimationState* from;
        AnimationState* to;
        std::pair<std::string, std::string> expected;
    } cases[] = {
        {"from idle: the any track", idle, jump, {name(jumpAny), stopped}},
        {"from walk: the track for walk", walk, jump, {name(jumpFromWalk), stopped}},
        {"from a sub-state of walk", run, jump, {name(jumpFromWalk), stopped}},
        {"redirect: jump's tracks for walk only, then land's own", jump, land, {name(jumpFromWalk), name(landAny)}},
        {"no redirect matches: the null-key entry's state plays instead", idle, plunge, {name(jumpAny), stopped}},
        {"allowedPreviousStates not met", idle, sit, {stopped, stopped}},
        {"allowedPreviousStates met", walk, sit, {stopped, name(sitAny)}},
        {"a state redirected to itself ends and plays its own", idle, loop, {stopped, name(loopAny)}},
    };
    // The cases share one machine, but each enters its own from-state first, so they don't depend
    // on the case before. Tracks started on the way in are stopped by the second go().
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        go(c.from);
        go(c.to);
        EXPECT_EQ(heard(), c.expected);
    }
}

TEST_F(ControllerPlayTest, OverridesPlayAsIfNoStateWasLeft) {
    go(walk);
    stopAll({leg, arm});
    // Without a left state no track is skipped for its lastState: the
    // first bound one of the animator plays.
    controller->setOverrideAnimation(Symbol("jump"));
    EXPECT_EQ(heard(), std::make_pair(name(jumpFromWalk), std::string("stopped")));
    // An override starts tracks without moving the machine, so the next real change still leaves
    // walk.
    EXPECT_EQ(machine->currentStateName(), Symbol("walk"));
    stopAll({leg, arm});
    // The machine stands in walk, which sit allows, but an override passes no left state, so the
    // condition isn't met.
    controller->setOverrideAnimation(Symbol("sit"));
    EXPECT_EQ(heard(), std::make_pair(std::string("stopped"), std::string("stopped")))
        << "a state with allowedPreviousStates plays nothing";
    controller->setOverrideAnimation(Symbol("nowhere"));
    EXPECT_EQ(heard(), std::make_pair(std::string("stopped"), std::string("stopped")));
}

TEST_F(ControllerPlayTest, OnlyTheMachinesOwnChangeStartsTracks) {
    // SetUp ended in idle, so the machine's previous state is idle from here on. Of the three
    // payloads sent below, it is the one that matches.
    go(jump);
    stopAll({leg, arm});
    // A property keyframe or level logic sends the event with a payload of
    // its own; the left state is the machine's.
    EventManager::instance().send(fox, "stateChanged", walk);
    EXPECT_EQ(playing(leg), "stopped");
    // Null is refused as well: the machine does have a previous state, so null can't be its own
    // change.
    EventManager::instance().send(fox, "stateChanged", nullptr);
    EXPECT_EQ(playing(leg), "stopped");
    EventManager::instance().send(fox, "stateChanged", idle);
    EXPECT_EQ(playing(leg), name(jumpAny)) << "the machine's own previous state passes";
}

TEST_F(ControllerPlayTest, BindingsDoNotOutliveWhatTheyPointTo) {
    // An animator removed: its slot's next occupant is not played.
    const PoolHandle legHandle = leg->handle();
    fox->findChild(Symbol("leg"), false)->removeComponent(leg, true);
    auto* newcomer = animatorOn<TransformationAnimator>(plainNode("other", fox), "other");
    // The case depends on the pool giving out the same slot again. A binding that remembered the
    // slot alone would now find the newcomer.
    ASSERT_EQ(newcomer->handle().index(), legHandle.index());
    go(jump);
    EXPECT_EQ(playing(newcomer), "stopped");

    // The bundle reloaded (a level load's refresh): bound again before
    // playing.
    Animation::Definition definition;
    definition.bundle = FixedSymbol("fox");
    AnimationManager::instance().reload(FixedSymbol("fox"), definition);
    // Looked up again after the reload instead of going through the old bundle pointer.
    Animation* reloaded = AnimationManager::instance().find(FixedSymbol("fox"));
    ASSERT_NE(reloaded, nullptr);
    // Made after the first binding, so it can play only if the controller notices the reload and
    // binds again.
    Animation* fresh = entry(reloaded, "land", "arm", AnimationType::Transformation, "idle");
    go(idle);
    go(land);
    EXPECT_EQ(playing(arm), name(fresh));

    // The machine gone: none, for playing and for flipping.
    fox->removeComponent(machine, true);
    stopAll({arm});
    controller->setOverrideAnimation(Symbol("land"));
    EXPECT_EQ(playing(arm), "stopped");
    // The request is made and a frame passes, but the step that moves the scale depends on a
    // machine. setFlipped below does its work within the call and needs none.
    controller->flip();
    frame(0.05);
    EXPECT_EQ(fox->scale().x, 1.0f) << "a controller without machine never advances a flip";
    controller->setFlipped(true);
    EXPECT_EQ(fox->scale().x, -1.0f) << "setFlipped works without a machine";
}

TEST_F(ControllerPlayTest, PausingReachesAnimatorsBelowSubControllers) {
    Node* tail = plainNode("tail", fox);
    auto* wag = animatorOn<TransformationAnimator>(tail, "wag");
    // This takes wag out of fox's bindings, while pausing still has to reach it: pausing goes by
    // the tree, playing by the bindings.
    controllerOn(tail, "tailBundle");
    go(jump);
    // Started by hand, as fox's controller doesn't drive this animator. The arm is left out of the
    // checks because it plays nothing during jump.
    wag->play(jumpAny);
    controller->setPaused(true);
    for (NodeAnimator* animator : std::initializer_list<NodeAnimator*>{leg, wag})
        EXPECT_EQ(animator->playbackState, NodeAnimator::Paused);
    controller->setPaused(false);
    EXPECT_EQ(wag->playbackState, NodeAnimator::Playing);
}

// ---- Flipping --------------------------------------------------------------------------

class ControllerFlipTest : public AnimationControllerTest {
protected:
    // A wolf (dynamic, its shape right of its origin) with a leg hinged to
    // it below and to the right, turned by 0.3, with limits.
    void build(bool flipBoneRotations = true, const std::function<void()>& beforeStart = nullptr) {
        wolf = bodyAt("wolf", V2f(0.0f, 0.0f));
        wolfNode = wolf->getNode();
        // The shape spans x from 0.2 to 1.0 and so isn't symmetric. Mirrored, its right edge lies
        // at -0.2, which can't be mistaken for the old one.
        addPolygon(wolfNode, {V2f(0.2f, -0.5f), V2f(1.0f, -0.5f), V2f(0.2f, 0.5f)}, 1.0f);
        leg = bodyAt("leg", V2f(1.0f, -1.0f), wolfNode);
        legNode = leg->getNode();
        Box2dRevoluteJoint::Def def;
        // The limits 0.1 and 0.5 are both positive. Mirroring has to negate and also swap them, to
        // -0.5 and -0.1; negating alone would leave the lower one above the upper.
        def.limitEnabled = true;
        def.lowerLimit = 0.1f;
        def.upperLimit = 0.5f;
        hinge = addJoint<Box2dRevoluteJoint>(legNode, def);
        addState(machineOn(wolfNode), "idle");
        controller = add<AnimationController>(wolfNode);
        AnimationController::Def own;
        own.flipBoneRotations = flipBoneRotations;
        controller->readDef(&own, true);
        wolfNode->raiseComponentStage(controller);
        // Runs before the scene starts, so extra bodies and joints a test adds come up together
        // with the rest.
        if (beforeStart) beforeStart();
        startScene();
        // Set once the bodies exist, and inside the limits. The node is then brought in line with
        // its body, so that mirroring starts from one agreed pose.
        leg->setAngle(0.3f);
        leg->syncNodeFromBody();
        // Connected after the start, so the log holds just what the test itself causes.
        flipped.listen(wolfNode);
    }
    f32 shapeLeft(Box2dBody* body) const {
        const auto* shape = static_cast<const b2PolygonShape*>(body->body()->GetFixtureList()->GetShape());
        f32 low = 1e9f;
        for (int i = 0; i < shape->m_count; ++i) low = std::min(low, shape->m_vertices[i].x);
        return low;
    }
    // The largest x of the body's first fixture, in the body's own frame and in physics units. The
    // shape has to be a polygon. The start value lies far below any vertex, so the first one
    // replaces it.
    f32 shapeRight(Box2dBody* body) const {
        const auto* shape = static_cast<const b2PolygonShape*>(body->body()->GetFixtureList()->GetShape());
        f32 high = -1e9f;
        for (int i = 0; i < shape->m_count; ++i) high = std::max(high, shape->m_vertices[i].x);
        return high;
    }

    struct FlippedLog {
        void listen(Node* node) {
            Event* event = EventManager::instance().getNodeEvent(node, "flipped");
            // The log is its own key for the connection, and asking first keeps a second call on
            // the same node from logging each event twice.
            if (event->isConnected(this)) return;
            event->connect(this, [](void* self, void* payload) {
                static_cast<FlippedLog*>(self)->payloads.push_back(payload);
            });
        }
        // Each flip sends its controller as the payload. Several checks compare just the number of
        // entries, so clear the list between rounds.
        std::vector<void*> payloads;
    } flipped;
    Box2dBody* wolf = nullptr;
    Node* wolfNode = nullptr;
    Box2dBody* leg = nullptr;
    Node* legNode = nullptr;
    Box2dRevoluteJoint* hinge = nullptr;
    AnimationController* controller = nullptr;
};

TEST_F(ControllerFlipTest, AFlipRunsTheScaleThroughZeroAndMirrorsTheModelAtTheCrossing) {
    build();
    const f32 right = shapeRight(wolf);
    // The polygon's right edge was given as 1.0 game unit, so its physics coordinate is also the
    // factor between the two units.
    const f32 scaleSize = right / 1.0f;  // physics units per game unit
    const b2Vec2 anchorA = hinge->revoluteJoint()->GetLocalAnchorA();
    const b2Vec2 anchorB = hinge->revoluteJoint()->GetLocalAnchorB();
    ASSERT_TRUE(controller->stateMachine());
    controller->flip();
    // Frames of 0.05 s at the default speed of 10 per second move the scale by 0.5, from 1 to -1
    // in four frames.
    const f32 expected[] = {0.5f, 0.0f, -0.5f, -1.0f};
    for (int i = 0; i < 4; ++i) {
        frame(0.05);
        EXPECT_NEAR(wolfNode->scale().x, expected[i], 1e-5f) << "frame " << i;
        // Reaching 0 already counts as the crossing: the second frame lands on it, and the model
        // is mirrored and the event sent then, not when the flip ends.
        EXPECT_EQ(flipped.payloads.size(), i >= 1 ? 1u : 0u) << "frame " << i;
    }
    EXPECT_EQ(flipped.payloads.front(), controller);
    // A target of 0 means that no flip is running.
    EXPECT_EQ(controller->flipTarget, 0.0f);
    EXPECT_TRUE(controller->isMirrored());
    EXPECT_TRUE(controller->isFlipped());
    EXPECT_NEAR(shapeRight(wolf), -0.2f * scaleSize, 1e-4f) << "the fixture is mirrored";
    EXPECT_NEAR(legNode->scale().x, -1.0f, 1e-6f);
    // The tolerance is wider than elsewhere because the world was stepped during the flip and the
    // solver may move the bodies slightly.
    expectNear(leg->position(), V2f(-1.0f, -1.0f), 2e-3f);
    EXPECT_NEAR(leg->angle(), -0.3f, 2e-3f);
    // Lower becomes minus upper and the other way round: (0.1, 0.5) turns into (-0.5, -0.1),
    // around the mirrored angle of -0.3.
    EXPECT_NEAR(hinge->lowerLimit(), -0.5f, 1e-6f);
    EXPECT_NEAR(hinge->upperLimit(), -0.1f, 1e-6f);
    EXPECT_NEAR(hinge->revoluteJoint()->GetLocalAnchorA().x, -anchorA.x, 1e-5f);
    EXPECT_NEAR(hinge->revoluteJoint()->GetLocalAnchorB().x, -anchorB.x, 1e-5f);
    EXPECT_NEAR(hinge->revoluteJoint()->GetLocalAnchorA().y, anchorA.y, 1e-5f);

    // A flip asked again before the crossing keeps its target; after it,
    // the creature goes back.
    controller->flip();
    frame(0.05);
    controller->flip();
    EXPECT_EQ(controller->flipTarget, 1.0f);
    for (int i = 0; i < 2; ++i) frame(0.05);
    controller->flip();
    EXPECT_EQ(controller->flipTarget, -1.0f) << "after the crossing: back again";
    // The running flip towards -1 is dropped, not carried out: the model was turned back at the
    // crossing, so the scale settles at 1 on that side and no third event is sent.
    controller->finishFlip();
    EXPECT_FALSE(controller->isMirrored());
    EXPECT_EQ(wolfNode->scale().x, 1.0f);
    EXPECT_NEAR(shapeRight(wolf), right, 1e-4f);
    expectNear(leg->position(), V2f(1.0f, -1.0f), 4e-3f);
    EXPECT_NEAR(leg->angle(), 0.3f, 4e-3f);
    EXPECT_NEAR(hinge->lowerLimit(), 0.1f, 1e-6f);
    EXPECT_NEAR(hinge->revoluteJoint()->GetLocalAnchorA().x, anchorA.x, 1e-5f);
    EXPECT_EQ(flipped.payloads.size(), 2u);
}

TEST_F(ControllerFlipTest, SetFlippedMirrorsAtOnceAndComparesTheNodesScales) {
    // Bone rotations are left alone in this test, so the leg keeps 0.3 and falls outside its
    // mirrored limits.
    build(false);
    auto* limb = add<PhysicsAnimator>(legNode);
    legNode->raiseComponentStage(limb);
    // Children: one using the parent transform, one kept out.
    Node* eye = plainNode("eye", wolfNode);
    // Both ASSERTs on useParentTransform fix what the test relies on: the eye is mirrored through
    // its parent and needs no change of its own, while the cape, as a body, would be mirrored
    // separately if it weren't tagged.
    ASSERT_TRUE(eye->useParentTransform());
    Box2dBody* cape = bodyAt("cape", V2f(-1.0f, 1.0f), wolfNode);
    ASSERT_FALSE(cape->getNode()->useParentTransform());
    cape->getNode()->addTags(dontFlipTag, false);
    const f32 capeRight = shapeRight(cape);

    // No frame passes between this call and the checks, so everything they see was done inside it.
    controller->setFlipped(true);
    EXPECT_EQ(flipped.payloads.size(), 1u);
    EXPECT_EQ(wolfNode->scale().x, -1.0f);
    EXPECT_EQ(eye->scale().x, 1.0f) << "it follows through the parent transform";
    EXPECT_EQ(cape->getNode()->scale().x, 1.0f);
    EXPECT_NEAR(shapeRight(cape), capeRight, 1e-5f);
    expectNear(leg->position(), V2f(-1.0f, -1.0f), 1e-4f);
    // Without flipBoneRotations the leg keeps its angle; outside the
    // mirrored limits, its physics animator snaps it back inside.
    EXPECT_NEAR(leg->angle(), wolf->angle() + hinge->upperLimit(), 1e-4f);
    EXPECT_NEAR(hinge->upperLimit(), -0.1f, 1e-6f);

    controller->finishFlip();
    EXPECT_EQ(cape->getNode()->scale().x, 1.0f) << "a \"dontFlip\" child keeps its side after the flip too";
    controller->setFlipped(true);
    EXPECT_EQ(flipped.payloads.size(), 1u) << "already mirrored";

    // isMirrored reads the stored scale, setFlipped the node's scales.
    controller->storedScale = 1.0f;
    EXPECT_FALSE(controller->isMirrored());
    controller->setFlipped(true);
    EXPECT_EQ(flipped.payloads.size(), 2u) << "finishFlip made the scale positive: mirrored again";
}

TEST_F(ControllerFlipTest, OnlyARunningFlipIsFinishedOnAnAlreadyNegativeScale) {
    Node* mole = plainNode("mole");
    // Set before the controller is added, so the controller finds the negative scale and counts
    // the creature as mirrored from the start.
    mole->setScale(V2f(-1.0f, 1.0f));
    addState(machineOn(mole), "idle");
    auto* mirrored = add<AnimationController>(mole);
    mole->raiseComponentStage(mirrored);
    startScene();
    flipped.listen(mole);
    ASSERT_TRUE(mirrored->isMirrored());
    mirrored->flip();
    frame(0.05);
    EXPECT_NEAR(mole->scale().x, -0.5f, 1e-5f);
    // The flip was on its way to 1 and had reached -0.5. Asking for the mirrored side ends it back
    // at -1. The scale never reached 0, so the model was not turned and no event is due.
    mirrored->setFlipped(true);
    EXPECT_EQ(mole->scale().x, -1.0f);
    EXPECT_EQ(mirrored->flipTarget, 0.0f);
    EXPECT_TRUE(flipped.payloads.empty());

    // Under the editor's animation tool a flip is ignored.
    GUIManager::instance().setTool(TUL::GUIManager::animationToolCode);
    mirrored->flip();
    EXPECT_EQ(mirrored->flipTarget, 0.0f);
    // Without this the flips below would be ignored as well.
    GUIManager::instance().setTool(1);

    // A flip that could never arrive is finished at once.
    for (f32 speed : {0.0f, -3.0f}) {
        mirrored->flipSpeed = speed;
        const bool before = mirrored->isMirrored();
        mirrored->flip();
        EXPECT_EQ(mirrored->flipTarget, 0.0f) << speed;
        EXPECT_NE(mirrored->isMirrored(), before) << speed;
        // The node's scale and the stored one must agree on the side after an immediate finish.
        EXPECT_EQ(mole->scale().x < 0.0f, mirrored->isMirrored()) << speed;
    }
    EXPECT_EQ(flipped.payloads.size(), 2u);
    // The speed taken away while a flip runs: finished at its target.
    mirrored->flipSpeed = 10.0f;
    const bool before = mirrored->isMirrored();
    mirrored->flip();
    frame(0.05);
    // The flip has run one frame from -1 to -0.5. The next frame finds no usable speed and has to
    // finish at 1, which also sends the third event.
    mirrored->flipSpeed = 0.0f;
    frame(0.05);
    EXPECT_EQ(mirrored->flipTarget, 0.0f);
    EXPECT_NE(mirrored->isMirrored(), before);
    EXPECT_EQ(std::fabs(mole->scale().x), 1.0f);
    EXPECT_EQ(flipped.payloads.size(), 3u);

    // flipX false: scale y, reflected across the node's own x direction.
    mirrored->flipSpeed = 10.0f;
    mirrored->flipX = false;
    mole->setScale(V2f(1.0f, 1.0f));
    // The node's scale and the stored one are reset by hand together, so setFlipped sees an
    // unmirrored creature by either reading.
    mirrored->storedScale = 1.0f;
    mirrored->setFlipped(true);
    EXPECT_EQ(mole->scale(), V2f(1.0f, -1.0f));
}

TEST_F(ControllerFlipTest, ExternalJointsTeleportTheOtherChainAtTheEndOfTheFrame) {
    for (bool external : {false, true}) {
        SCOPED_TRACE(external ? "flipExternalJoints" : "without flipExternalJoints");
        build();
        // The field is read when the flip happens, so setting it after the start is enough.
        controller->flipExternalJoints = external;
        // A body outside the wolf's tree, connected to it by the rope alone, so mirroring the tree
        // doesn't reach it.
        Box2dBody* ball = bodyAt("ball", V2f(3.0f, 0.5f));
        Box2dRevoluteJoint::Def def;
        def.attachToParent = false;
        def.anchorA = V2f(3.0f, 0.5f);
        def.anchorB = V2f(3.0f, 0.5f);
        auto* rope = addJoint<Box2dRevoluteJoint>(ball->getNode(), def);
        // Body A is named only after the joint was added, so the joint has to be built again
        // before it connects the two.
        rope->setBodyANode(wolfNode);
        rope->recreate(true);
        ASSERT_TRUE(rope->joint());
        ASSERT_EQ(rope->joint()->GetBodyA(), wolf->body());
        // The rope's anchor on the wolf. It is mirrored together with the ball or not at all,
        // since turning just one end would pull the rope apart.
        const b2Vec2 anchor = rope->revoluteJoint()->GetLocalAnchorA();
        controller->setFlipped(true);
        expectNear(ball->position(), V2f(3.0f, 0.5f));  // not before the frame ends
        // The deferred move runs in this frame's task pass. The wolf stands at x = 0, so the ball
        // goes from 3 to -3 at the same height.
        frame(0.01);
        expectNear(ball->position(), external ? V2f(-3.0f, 0.5f) : V2f(3.0f, 0.5f), 2e-3f);
        EXPECT_NEAR(rope->revoluteJoint()->GetLocalAnchorA().x, external ? -anchor.x : anchor.x, 1e-5f);
        // The second round builds nodes of the same names, and the log must not carry over events
        // from the first.
        Node::destroyAll();
        flipped.payloads.clear();
    }
}

TEST_F(ControllerFlipTest, TheDeferredTeleportLeavesAGoneChainAlone) {
    build();
    controller->flipExternalJoints = true;
    Box2dBody* ball = bodyAt("ball", V2f(3.0f, 0.5f));
    // Taken while the ball exists; afterwards it serves to prove that its slot was used again.
    const PoolHandle ballHandle = ball->getNode()->handle();
    Box2dRevoluteJoint::Def def;
    def.attachToParent = false;
    auto* rope = addJoint<Box2dRevoluteJoint>(ball->getNode(), def);
    rope->setBodyANode(wolfNode);
    rope->recreate(true);
    controller->setFlipped(true);
    // Destroyed between the request and the frame that carries it out, so the waiting task refers
    // to a node that is gone.
    Node::destroy(ball->getNode(), false);
    // The freed slot's next node is another one.
    Box2dBody* newcomer = bodyAt("newcomer", V2f(5.0f, 5.0f));
    // The test proves something only if the slot is the same one. A task that went by the slot
    // would move the newcomer to about (-5, 5).
    ASSERT_EQ(newcomer->getNode()->handle().index(), ballHandle.index());
    frame(0.01);
    expectNear(newcomer->position(), V2f(5.0f, 5.0f), 1e-3f);
}

TEST_F(ControllerFlipTest, BonesWithSeveralJointsAndGearsMirrorWhole) {
    Box2dBody* arm = nullptr;
    Box2dRevoluteJoint* shoulder = nullptr;
    Box2dGearJoint* gear = nullptr;
    Box2dRopeJoint* rope = nullptr;
    // The lambda runs inside build(), when the leg and its hinge exist but the scene hasn't
    // started, and fills the pointers declared above by reference.
    build(true, [&] {
        // The leg also hangs by a rope: it is still moved once.
        Box2dRopeJoint::Def ropeDef;
        ropeDef.maxLength = 2.0f;
        rope = addJoint<Box2dRopeJoint>(legNode, ropeDef);
        arm = bodyAt("arm", V2f(-1.0f, -1.0f), wolfNode);
        shoulder = addJoint<Box2dRevoluteJoint>(arm->getNode());
        // On the arm, coupling the leg's hinge (body A) with its own.
        Box2dGearJoint::Def gearDef;
        // A path from the arm: up to the wolf, then down to the leg.
        gearDef.bodyA = Symbol("parent.leg");
        // A Box2D gear refers to two other joints and must not outlast them, so a mirroring that
        // rebuilds the hinge or the shoulder has to take the gear down first and make it again
        // afterwards.
        gear = addJoint<Box2dGearJoint>(arm->getNode(), gearDef);
    });
    ASSERT_TRUE(gear->joint());
    ASSERT_TRUE(rope->joint());
    // Each joint is mirrored once too: mirrored twice, its anchors would be
    // back on the unflipped side.
    Box2dJoint* const kept[] = {hinge, rope, shoulder};
    V2f anchors[3][2];
    // World positions of both ends before any flip; each later round is compared with these, not
    // with the round before.
    for (int j = 0; j < 3; ++j) anchors[j][0] = kept[j]->anchorAWorld(), anchors[j][1] = kept[j]->anchorBWorld();
    for (int i = 0; i < 2; ++i) {
        // The first round mirrors, the second turns back, so errors that add up over repeated
        // flips show in the second.
        controller->setFlipped(i == 0);
        ASSERT_TRUE(gear->joint()) << i;
        EXPECT_TRUE(shoulder->joint());
        EXPECT_TRUE(rope->joint());
        const f32 side = i == 0 ? -1.0f : 1.0f;
        // Leg and arm stand on opposite sides and trade places. A bone moved once for each of its
        // joints would be back where it began.
        expectNear(leg->position(), V2f(side, -1.0f), 2e-3f);
        expectNear(arm->position(), V2f(-side, -1.0f), 2e-3f);
        for (int j = 0; j < 3; ++j) {
            SCOPED_TRACE(j);
            for (int k = 0; k < 2; ++k) {
                const V2f before = anchors[j][k];
                const V2f now = k == 0 ? kept[j]->anchorAWorld() : kept[j]->anchorBWorld();
                // The wolf stays at x = 0, so a mirrored point is the old one with x negated, and
                // in the second round it has to be the old one itself.
                expectNear(now, V2f(i == 0 ? -before.x : before.x, before.y), 2e-3f);
            }
        }
    }
}

} // namespace
