#pragma once
// What the animation panel's, keyframe editing's and animation tool's tests
// share: the panel on a kit canvas of 1280 x 720 over test figures on the
// real Box2D world (a state machine, an animation controller, transformation,
// sprite and physics animators), the tool's keys with the editor window
// holding the pointer, and the tool current in the editor manager.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "components/animation/AnimationController.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/NodeAnimator.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/animation/SpriteAnimator.h"
#include "components/animation/TransformationAnimator.h"
#include "components/motion/IkTarget.h"
#include "components/box2d/JointTestSupport.h"
#include "components/motion/MotionEngineSupport.h"
#include "components/motion/MotionSupport.h"
#include "core/Tulvar.h"
#include "core/ConfigurationManager.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/motion/Sizer.h"
#include "components/box2d/Box2dQueries.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "core/stateMachine/StateMachine.h"
#include "resources/AnimationManager.h"
#include "support/TempDir.h"
#include "ui/tulved/animation/AnimationEditor.h"
#include "ui/tulved/animation/AnimationEditorController.h"
#include "ui/tulved/widgets/HorizontalSlider.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/animation/Keyframe.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/animation/Track.h"
#include "ui/tulved/animation/TrackController.h"
#include "ui/tulved/gwen/Controls/ListBox.h"
#include "ui/tulved/gwen/Controls/Property.h"
#include "ui/tulved/gwen/Controls/TextBox.h"
#include "ui/tulved/gwen/InputKeys.h"
#include "platform/Keys.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/window/GwenManager.h"

using namespace TUL;
using Gwen::Controllers::TrackController;
using Gwen::ControlsInternal::Keyframe;

namespace {

class AnimPanelServices : public KestraneTest::PhaseOnlyServices {
public:
    void stepPhysics(f32 dt) override { Box2dManager::step(dt); }
};

// One keyframe list of a bundle entry: frame positions with x positions
// (Transformation) or targets (Physics).
struct AnimPanelKey {
    i32 frame;
    f32 value = 0.0f;
};

class AnimationPanelTest : public KestraneTest::JointFixture {
protected:
    void SetUp() override {
        JointFixture::SetUp();
        AnimationManager::instance().setBundleFolders(folder.path() + "/", folder.path() + "/");
        engine.setClock([this] { return clock; });
        engine.init();
        MotionClock::setEngine(&engine);
        frame(0.01);
        AnimationEditor::instance().reset();
        AnimationEditor::instance().selection = &nodes;
        kit.canvas->SetSize(1280, 720);
        host = new Gwen::Controls::Base(kit.canvas.get(), "Animations");
        host->SetBounds(270, 450, 1000, 260);
        panel = AnimationEditor::instance().panel();
        panel->buildPanel(host);
    }
    void TearDown() override {
        AnimationEditor::instance().reset();
        AnimationEditor::instance().selection = nullptr;
        panel = nullptr;
        Node::destroyAll();
        MotionClock::setEngine(nullptr);
        AnimationManager::instance().clear();
        AnimationManager::instance().setBundleFolders("", "");
        JointFixture::TearDown();
    }

    void frame(f64 seconds) {
        clock += seconds;
        engine.update();
    }
    // A GUI frame: the panel's update, then the canvas lays out and draws.
    void guiFrame() {
        panel->update();
        kit.frame();
        kit.frame();
    }

    static Node* plainNode(const char* name, Node* parent = nullptr) {
        Node* node = Node::create(name, Symbol());
        if (parent) parent->addChild(node->handle());
        refreshPaths(node);
        return node;
    }
    template <class A> static A* animatorOn(Node* node, const char* name) {
        auto* animator = add<A>(node);
        animator->setName(Symbol(name));
        node->raiseComponentStage(animator);
        return animator;
    }
    static Animation* entry(Animation* bundle, const char* state, const char* node, u32 kind,
                            std::vector<AnimPanelKey> keys, const char* animatorName = "", f32 frameRate = 30.0f) {
        Animation::Definition definition;
        definition.type = kind;
        definition.frameRate = frameRate;
        definition.state = FixedSymbol(state);
        definition.nodeName = FixedSymbol(node);
        definition.animatorName = FixedSymbol(animatorName);
        for (const AnimPanelKey& key : keys) {
            Animation::Keyframe keyframe = Animation::defaultKeyframe(kind);
            keyframe.index = key.frame;
            keyframe.setPosition(V2f(key.value, 0.0f));
            keyframe.setTarget(key.value);
            definition.keyframes.push_back(keyframe);
        }
        if (!bundle) return nullptr;
        Animation* made = AnimationManager::instance().createBundleEntry(*bundle, definition);
        if (made) bundle->entries[made->state][made->nodeName][kind].push_back(made);
        return made;
    }

    // The figure "fox": states "idle", "run", "Walk" and "empty" (no
    // keyframes anywhere); fox carries a sprite animator, fox.body a body
    // with a physics animator, fox.body.leg and fox.body.leg.paw
    // transformation animators (the paw's named "claw").
    struct Figure {
        Node* root = nullptr;
        Node* body = nullptr;
        Node* leg = nullptr;
        Node* paw = nullptr;
        AnimationStateMachine* machine = nullptr;
        AnimationController* controller = nullptr;
        Animation* legIdle = nullptr;
        Animation* pawIdle = nullptr;
        Animation* bodyIdle = nullptr;
        Animation* spriteIdle = nullptr;
    };
    Figure makeFigure(const char* name, bool withController = true) {
        Figure f;
        f.root = plainNode(name);
        f.machine = add<AnimationStateMachine>(f.root);
        f.root->raiseComponentStage(f.machine);
        for (const char* state : {"idle", "run", "Walk", "empty"}) {
            auto* made = new AnimationState(state, f.root);
            f.machine->stateMachine()->registerState(state, made);
        }
        f.body = bodyAt("body", V2f(0.0f, 0.0f), f.root)->getNode();
        f.leg = plainNode("leg", f.body);
        f.paw = plainNode("paw", f.leg);
        animatorOn<SpriteAnimator>(f.root, "s");
        auto* physics = add<PhysicsAnimator>(f.body);
        physics->setName(Symbol("p"));
        f.body->raiseComponentStage(physics);
        animatorOn<TransformationAnimator>(f.leg, "t");
        animatorOn<TransformationAnimator>(f.paw, "claw");
        if (withController) {
            const std::string bundleName = std::string(name) + "Bundle";
            Animation::Definition definition;
            definition.bundle = FixedSymbol(bundleName.c_str());
            Animation* bundle = AnimationManager::instance().create(FixedSymbol(bundleName.c_str()), definition);
            f.legIdle = entry(bundle, "idle", "body.leg", AnimationType::Transformation,
                              {{0, 0.0f}, {10, 1.0f}, {20, 2.0f}, {30, 3.0f}}, "t");
            f.pawIdle = entry(bundle, "idle", "body.leg.paw", AnimationType::Transformation, {{0}, {40}}, "claw",
                              24.0f);
            f.bodyIdle = entry(bundle, "idle", "body", AnimationType::Physics, {{0, 0.0f}, {12, 0.5f}}, "p");
            f.spriteIdle = entry(bundle, "idle", "", AnimationType::Sprite, {{0}, {5}}, "s");
            entry(bundle, "run", "body.leg", AnimationType::Transformation, {{0}, {8}}, "t");
            entry(bundle, "Walk", "body.leg", AnimationType::Transformation, {{0}, {6}}, "t");
            auto* controller = add<AnimationController>(f.root);
            AnimationController::Def def;
            def.bundleName = Symbol(bundleName.c_str());
            controller->readDef(&def, true);
            controller->setOwnDef(new AnimationController::Def(def));
            f.root->raiseComponentStage(controller);
            f.controller = controller;
        }
        startScene();
        return f;
    }

    std::vector<std::string> stateNames() const {
        std::vector<std::string> names;
        for (Gwen::Controls::Base* row : panel->stateList->GetTable()->GetChildren())
            if (!row->IsPendingDelete()) names.push_back(row->GetName());
        return names;
    }
    Gwen::Controls::ListBoxRow* stateRow(const char* name) const {
        for (Gwen::Controls::Base* row : panel->stateList->GetTable()->GetChildren())
            if (!row->IsPendingDelete() && row->GetName() == name) return static_cast<Gwen::Controls::ListBoxRow*>(row);
        return nullptr;
    }
    void showState(const char* name) {
        Gwen::Controls::ListBoxRow* row = stateRow(name);
        ASSERT_NE(row, nullptr) << name;
        row->onRowSelected.Call(row);
    }
    TrackController* trackOf(Node* node, int type) const {
        for (TrackController* track : panel->tracks)
            if (track->node() == node && track->getTrackType() == type) return track;
        return nullptr;
    }
    static std::vector<int> frames(TrackController* track) {
        std::vector<int> out;
        for (Gwen::Controls::Base* child : track->trackWidget->GetChildren())
            if (!child->IsPendingDelete()) out.push_back(static_cast<Keyframe*>(child)->currentFrame());
        return out;
    }
    static std::vector<int> keyframeFrames(const Animation* animation) {
        std::vector<int> out;
        for (const Animation::Keyframe& keyframe : animation->keyframes) out.push_back(keyframe.index);
        return out;
    }
    static Keyframe* marker(TrackController* track, int position) {
        int at = 0;
        for (Gwen::Controls::Base* child : track->trackWidget->GetChildren()) {
            if (child->IsPendingDelete()) continue;
            if (at++ == position) return static_cast<Keyframe*>(child);
        }
        return nullptr;
    }
    // Presses the marker at its centre, moves the pointer by dx pixels,
    // releases.
    void drag(Keyframe* m, int dx) {
        // Far enough from the last press not to make a double click.
        kit.clock += 1.0;
        const Gwen::Point centre = m->LocalPosToCanvas(Gwen::Point(6, 7));
        kit.moveTo(centre.x, centre.y);
        kit.canvas->InputMouseButton(0, true);
        kit.moveTo(centre.x + dx, centre.y);
        kit.canvas->InputMouseButton(0, false);
    }
    // The figure loaded with "idle" shown, in edit mode.
    Figure loadedFigure(const char* name = "fox") {
        Figure f = makeFigure(name);
        AnimationEditor::instance().mode = AnimationEditor::EditMode;
        AnimationEditor::instance().setAnimatedNode(f.root);
        EXPECT_EQ(AnimationEditor::instance().animatedNode, f.root->handle());
        showState("idle");
        guiFrame();
        return f;
    }

    KestraneTest::TempDir folder;
    f64 clock = 50.0;
    AnimPanelServices services;
    Tulvar engine{&services};
    TulvedKitTest::KitCanvasFixture kit;
    Gwen::Controls::Base* host = nullptr;
    TUL::NodeSelection nodes;
    // The tool's own panel.
    Gwen::Controllers::AnimationEditorController* panel = nullptr;
};

// ---- Keyframe editing --------------------------------------------------------------------

// The tool's keys with the pointer over its panel, so the canvas the panel
// is built on holds the pointer as the editor window's does.
class AnimationKeyframeTest : public AnimationPanelTest {
protected:
    void SetUp() override {
        AnimationPanelTest::SetUp();
        pointerOverPanel();
    }
    // The middle of the panel's host.
    void pointerOverPanel() { kit.moveTo(770, 580); }
    // A corner of the canvas that no control covers.
    void pointerOverScene() { kit.moveTo(5, 5); }
    // The pointer stays where it was; moving it there again lets the canvas
    // find the control under it anew, as a rebuilt panel's rows are new ones.
    bool key(u32 code, bool alt = false, bool ctrl = false, bool shift = false) {
        kit.moveTo(kit.lastX, kit.lastY);
        return AnimationEditor::instance().keyDown(code, alt, ctrl, shift);
    }
    static void setKeyframes(Animation* animation, std::vector<i32> at) {
        const Animation::Keyframe model = animation->keyframes.front();
        animation->keyframes.clear();
        for (i32 frameAt : at) {
            Animation::Keyframe keyframe = model;
            keyframe.index = frameAt;
            animation->keyframes.push_back(keyframe);
        }
    }
    // The track's markers at the frames, selected in that order.
    void selectFrames(TrackController* track, std::vector<int> at) {
        for (int frameAt : at) panel->selectKeyframe(track->findKeyframeAt(frameAt), false, false);
    }
    std::vector<int> selectedFrames(TrackController* track) const {
        std::vector<int> out;
        for (Keyframe* m : panel->selection)
            if (m->owner == track) out.push_back(m->currentFrame());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// ---- The animation tool --------------------------------------------------------------------

// The tool current in the editor (cameras and the editor manager made as the
// program makes them) over "puppet": a root body whose physics animator
// drives no joint, with the state machine, the controller and a sprite
// animator; "arm", a body hinged to it with a physics animator; "hand" on
// the arm, a sized node with a transformation animator.
class AnimationToolTest : public AnimationKeyframeTest {
protected:
    void SetUp() override {
        AnimationKeyframeTest::SetUp();
        Camera2D::setWindowSizeSource([] { return V2u(1920, 1080); });
        Camera2D::setEngine(&Tulvar::instance());
        Tulvar::instance().setPaused(false);
        gameCamera = addToolTestCamera("camera1", true);
        directors = addToolTestCamera(Camera2D::editorCameraName, false);
        GUIManager::instance().init();
        GUIManager::instance().pauseWhileEditing = false;
        GUIManager::instance().setEditorEnabled(true);
        ConfigurationManager& configuration = ConfigurationManager::instance();
        configuration.setValueText(
            configuration.addValue("liftAnimationTarget", "animation", Symbol(), true, false), "2");
    }
    void TearDown() override {
        GUIManager::instance().shutdown();
        ConfigurationManager::instance().removeValue("liftAnimationTarget", "animation");
        Tulvar::instance().setPaused(false);
        ::testing::internal::CaptureStdout();
        RenderManager::instance().reset();
        ::testing::internal::GetCapturedStdout();
        Camera2D::setEngine(nullptr);
        Camera2D::setWindowSizeSource(nullptr);
        AnimationKeyframeTest::TearDown();
    }
    static Camera2D* addToolTestCamera(const char* name, bool used) {
        auto* camera = new Camera2D(name);
        ::testing::internal::CaptureStdout();
        camera->init();
        ::testing::internal::GetCapturedStdout();
        RenderManager& render = RenderManager::instance();
        render.registerCamera(camera);
        camera->index = static_cast<u8>(render.cameras().size());
        camera->used = used;
        if (used) render.cameraList().push_back(camera);
        return camera;
    }
    static AnimationEditor& tool() { return AnimationEditor::instance(); }

    struct Puppet {
        Node* root = nullptr;
        Node* arm = nullptr;
        Node* hand = nullptr;
        Box2dBody* rootBody = nullptr;
        Box2dBody* armBody = nullptr;
        Box2dRevoluteJoint* hinge = nullptr;
        Animation* handIdle = nullptr;
    };
    Puppet makePuppet() {
        Puppet p;
        p.rootBody = bodyAt("puppet", V2f(0.0f, 0.0f));
        p.root = p.rootBody->getNode();
        auto* machine = add<AnimationStateMachine>(p.root);
        p.root->raiseComponentStage(machine);
        for (const char* state : {"idle", "run"})
            machine->stateMachine()->registerState(state, new AnimationState(state, p.root));
        p.armBody = bodyAt("arm", V2f(1.0f, 0.0f), p.root);
        p.arm = p.armBody->getNode();
        p.hinge = addJoint<Box2dRevoluteJoint>(p.arm);
        p.hand = plainNode("hand", p.arm);
        auto* sizer = add<Sizer>(p.hand);
        sizer->setSize(V2f(1.0f, 1.0f));
        p.hand->raiseComponentStage(sizer);
        animatorOn<SpriteAnimator>(p.root, "s");
        for (Node* node : {p.root, p.arm}) {
            auto* physics = add<PhysicsAnimator>(node);
            physics->setName(Symbol("p"));
            node->raiseComponentStage(physics);
        }
        animatorOn<TransformationAnimator>(p.hand, "t");
        for (Node* node : {p.root, p.arm, p.hand}) {
            node->setLayer(Layer::main);
            node->updateLayer(Layer::main);
        }
        Animation::Definition definition;
        definition.bundle = FixedSymbol("puppetBundle");
        Animation* bundle = AnimationManager::instance().create(FixedSymbol("puppetBundle"), definition);
        entry(bundle, "idle", "", AnimationType::Physics, {{0}, {12}}, "p");
        entry(bundle, "idle", "arm", AnimationType::Physics, {{0}, {10}}, "p");
        p.handIdle = entry(bundle, "idle", "arm.hand", AnimationType::Transformation, {{0, 2.0f}, {20, 2.0f}}, "t");
        entry(bundle, "idle", "", AnimationType::Sprite, {{0}, {5}}, "s");
        auto* controller = add<AnimationController>(p.root);
        AnimationController::Def def;
        def.bundleName = Symbol("puppetBundle");
        controller->readDef(&def, true);
        controller->setOwnDef(new AnimationController::Def(def));
        p.root->raiseComponentStage(controller);
        startScene();
        return p;
    }
    // The puppet chosen in the select tool, then the animation tool taken
    // with the game paused; "idle" shown.
    Puppet activePuppet() {
        Puppet p = makePuppet();
        GUIManager::instance().selection->selectOnly(p.root->handle());
        // The tool leaves the pause as it was: the designer runs the game
        // to pose the figure on its pin.
        Tulvar::instance().setPaused(false);
        GUIManager::instance().setTool(GUIManager::animationToolCode);
        showState("idle");
        return p;
    }
    Gwen::Point screenOf(const V2f& world) const {
        const V2f pixel = directors->worldToScreen(world);
        return Gwen::Point(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
    }

    Camera2D* gameCamera = nullptr;
    Camera2D* directors = nullptr;
};

} // namespace
