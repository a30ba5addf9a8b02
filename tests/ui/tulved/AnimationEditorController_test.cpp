// The animation panel on a kit canvas of 1280 x 720 over a test figure on
// the real Box2D world: a state machine and an animation controller on the
// root, a sprite animator there, a physics animator on a body below it and
// transformation animators further down. States, tracks, markers with their
// drags, the settings pop-ups, the modes and a figure that dies while it is
// loaded.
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
#include "ui/tulved/AnimationEditor.h"
#include "ui/tulved/AnimationEditorController.h"
#include "ui/tulved/HorizontalSlider.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/Keyframe.h"
#include "ui/tulved/PopUpWindow.h"
#include "ui/tulved/Track.h"
#include "ui/tulved/TrackController.h"
#include "ui/tulved/gwen/Controls/ListBox.h"
#include "ui/tulved/gwen/Controls/Property.h"
#include "ui/tulved/gwen/Controls/TextBox.h"
#include "ui/tulved/gwen/InputKeys.h"
#include "platform/Keys.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/GwenManager.h"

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

// ---- Loading and states ----------------------------------------------------------------

TEST_F(AnimationPanelTest, LoadNodeAnswersForWhatTheNodeCarries) {
    Node* lone = plainNode("lone");
    auto* machine = add<AnimationStateMachine>(lone);
    lone->raiseComponentStage(machine);
    Figure bare = makeFigure("bare", false);
    Figure fox = makeFigure("fox");
    // Only the placeholder state "AnimationEditor": nothing to list.
    auto* controller = add<AnimationController>(lone);
    lone->raiseComponentStage(controller);
    Node::setStageForAllNodes(4);
    EXPECT_TRUE(panel->loadNode(lone->handle()));
    EXPECT_TRUE(stateNames().empty());

    EXPECT_FALSE(panel->loadNode(bare.root->handle())) << "no animation controller";
    EXPECT_TRUE(stateNames().empty());
    EXPECT_FALSE(panel->loadNode(PoolHandle())) << "empty handle";

    ASSERT_TRUE(panel->loadNode(fox.root->handle()));
    EXPECT_EQ(panel->editedNode(), fox.root);
    // Sorted by name ignoring case; "empty" has no keyframes anywhere.
    EXPECT_EQ(stateNames(), (std::vector<std::string>{"idle", "run", "Walk"}));
    AnimationEditor::instance().showEmptyTracks = true;
    ASSERT_TRUE(panel->loadNode(fox.root->handle()));
    EXPECT_EQ(stateNames(), (std::vector<std::string>{"empty", "idle", "run", "Walk"}));

    const PoolHandle gone = fox.root->handle();
    Node::destroy(fox.root, false);
    EXPECT_FALSE(panel->loadNode(gone)) << "stale handle";
    EXPECT_EQ(panel->editedNode(), nullptr);
}

TEST_F(AnimationPanelTest, AStateShowsOneTrackPerAnimationWithKeyframes) {
    Figure f = loadedFigure();
    ASSERT_EQ(panel->tracks.size(), 4u);
    EXPECT_EQ(panel->displayedState, Symbol("idle"));
    TrackController* paw = trackOf(f.paw, AnimationType::Transformation);
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    ASSERT_TRUE(paw && leg && trackOf(f.body, AnimationType::Physics) && trackOf(f.root, AnimationType::Sprite));
    EXPECT_EQ(paw->row->GetCellContents(0)->GetText(), std::string(32, ' ') + "paw(claw)");
    EXPECT_EQ(leg->row->GetCellContents(0)->GetText(), std::string(24, ' ') + "leg(t)");
    EXPECT_EQ(TrackController::rowText(f.root, ""), std::string(8, ' ') + "fox");
    EXPECT_EQ(frames(leg), (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(leg->trackWidget->Width(), 3250);
    EXPECT_EQ(leg->trackWidget->Height(), 15);
    EXPECT_EQ(marker(leg, 1)->Width(), 13);
    EXPECT_EQ(marker(leg, 1)->previous, marker(leg, 0));
    EXPECT_EQ(marker(leg, 1)->next, marker(leg, 2));

    // "run" animates the leg only; the other animators' tracks are empty
    // and appear with the setting.
    showState("run");
    EXPECT_EQ(panel->tracks.size(), 1u);
    AnimationEditor::instance().showEmptyTracks = true;
    showState("run");
    EXPECT_EQ(panel->tracks.size(), 4u);
    AnimationEditor::instance().showEmptyTracks = false;
    showState("idle");

    // A second figure with the displayed state shows it at once.
    Figure other = makeFigure("owl");
    ASSERT_TRUE(panel->loadNode(other.root->handle()));
    EXPECT_EQ(panel->tracks.size(), 4u);
    ASSERT_NE(stateRow("idle"), nullptr);
    EXPECT_TRUE(stateRow("idle")->IsSelected());
    EXPECT_NE(trackOf(other.leg, AnimationType::Transformation), nullptr);
}

TEST_F(AnimationPanelTest, AtTheWindowSizeTheStatesTheCursorAndEightRowsShow) {
    AnimationEditor::instance().showEmptyTracks = true;
    loadedFigure();
    ASSERT_GE(panel->tracks.size(), 4u);
    kit.frame();
    const Gwen::Point hostAt = host->LocalPosToCanvas();
    EXPECT_TRUE(panel->stateList->Visible());
    EXPECT_GT(panel->stateList->Height(), 100);
    const Gwen::Point cursorAt = panel->cursorSlider->LocalPosToCanvas();
    EXPECT_GE(cursorAt.y, hostAt.y);
    EXPECT_LE(cursorAt.y + panel->cursorSlider->Height(), hostAt.y + host->Height());
    // Rows of 15 pixels under the 24-pixel cursor: eight fit the 260-pixel
    // window with room to spare.
    const Gwen::Point firstRow = panel->tracks.front()->row->LocalPosToCanvas();
    EXPECT_LE(firstRow.y + 8 * 15, hostAt.y + host->Height());
    EXPECT_GE(firstRow.y, cursorAt.y + panel->cursorSlider->Height());
}

// ---- Cursor and modes ------------------------------------------------------------------

TEST_F(AnimationPanelTest, TheCursorSeeksEveryAnimatorAndSwitchesToEditMode) {
    Figure f = loadedFigure();
    panel->setCursorFrame(15);
    EXPECT_EQ(panel->cursorFrame(), 15);
    // Keyframes 10 and 20 put the leg at x 1 and 2: half way at 0.5 s.
    EXPECT_NEAR(f.leg->position().x, 1.5f, 1e-3f);
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    guiFrame();
    EXPECT_EQ(leg->trackWidget->cursorFrame, 15);

    AnimationEditor& tool = AnimationEditor::instance();
    tool.setMode(AnimationEditor::PlayMode);
    EXPECT_EQ(tool.mode, AnimationEditor::PlayMode);
    panel->setCursorFrame(20);
    EXPECT_EQ(tool.mode, AnimationEditor::EditMode);
    EXPECT_NEAR(f.leg->position().x, 2.0f, 1e-3f);
    EXPECT_EQ(f.machine->currentState(), Symbol("AnimationEditor"));
}

TEST_F(AnimationPanelTest, InEditModeEveryFramePutsThePhysicsTracksBackOnTheCursor) {
    Figure f = loadedFigure();
    panel->setCursorFrame(12);
    NodeAnimator* physics = trackOf(f.body, AnimationType::Physics)->animator();
    NodeAnimator* leg = trackOf(f.leg, AnimationType::Transformation)->animator();
    ASSERT_EQ(physics->currentIndex, 1);
    // Something else moved both animators off the cursor's keyframe.
    physics->currentIndex = -1;
    leg->currentIndex = -1;
    panel->update();
    EXPECT_EQ(physics->currentIndex, 1);
    EXPECT_EQ(leg->currentIndex, -1) << "only physics tracks follow every frame";
}

TEST_F(AnimationPanelTest, StateMachineModeRunsWhileThePanelFollowsItsStates) {
    Figure f = loadedFigure();
    AnimationEditor& tool = AnimationEditor::instance();
    tool.setMode(AnimationEditor::StateMachineMode);
    f.machine->switchToState(Symbol("run"));
    guiFrame();
    EXPECT_EQ(panel->displayedState, Symbol("run"));
    EXPECT_EQ(tool.mode, AnimationEditor::StateMachineMode);
    EXPECT_EQ(f.machine->currentState(), Symbol("run"));
    // Outside edit mode a bar shows its animator's frame.
    frame(0.2);
    guiFrame();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->trackWidget->cursorFrame, leg->animator()->currentFrame());
}

// ---- Settings ----------------------------------------------------------------------------

TEST_F(AnimationPanelTest, CommonSettingsAnswerTheirSentinels) {
    EXPECT_EQ(panel->allFramerates(), -1.0f);
    EXPECT_EQ(panel->allLoopAts(), -2) << "no tracks";
    EXPECT_EQ(panel->framerate(), -1.0f);
    EXPECT_EQ(panel->loopAt(), -2);
    panel->setFramerate(12.0f);
    panel->setLoopAt(1);

    Figure f = loadedFigure();
    EXPECT_EQ(panel->allFramerates(), -1.0f) << "30 and 24";
    panel->setAllFramerates(24.0f);
    EXPECT_EQ(panel->allFramerates(), 24.0f);
    EXPECT_EQ(f.legIdle->frameRate, 24.0f);
    panel->setAllLoopAts(2);
    EXPECT_EQ(panel->allLoopAts(), 2);
    EXPECT_EQ(f.spriteIdle->loopAt, 2);

    // With no current track the one-track settings change nothing.
    panel->selectTrackOfNode(nullptr);
    panel->setFramerate(12.0f);
    EXPECT_EQ(panel->framerate(), -1.0f);
    EXPECT_EQ(panel->allFramerates(), 24.0f);

    // The factors with nothing selected.
    EXPECT_EQ(panel->maxTorqueFactor(), -1.0f);
    panel->setMaxTorqueFactor(3.0f);
    EXPECT_EQ(f.bodyIdle->keyframes[0].maxTorqueFactor(), 1.0f);
    TrackController* body = trackOf(f.body, AnimationType::Physics);
    panel->selectKeyframe(marker(body, 0), false, true);
    panel->selectKeyframe(marker(body, 1), false, false);
    panel->setMaxTorqueFactor(3.0f);
    EXPECT_EQ(panel->maxTorqueFactor(), 3.0f);
    f.bodyIdle->keyframes[1].setMaxTorqueFactor(2.0f);
    EXPECT_EQ(panel->maxTorqueFactor(), -1.0f) << "they differ";
}

TEST_F(AnimationPanelTest, ARightClickOnAKeyframeSelectsItAloneAndOpensItsTypesRows) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    TrackController* body = trackOf(f.body, AnimationType::Physics);
    panel->selectKeyframe(marker(leg, 0), false, true);
    panel->selectKeyframe(marker(leg, 1), false, false);
    Keyframe* third = marker(leg, 2);
    const Gwen::Point at = third->LocalPosToCanvas(Gwen::Point(6, 7));
    kit.click(at.x, at.y, 1);
    EXPECT_EQ(panel->selection, (std::vector<Keyframe*>{third}));
    ASSERT_NE(panel->keyframeSettings, nullptr);
    EXPECT_EQ(panel->keyframeRows.size(), 4u) << "position, rotation, scale, shear";

    // Two selected Physics keyframes: the rows that set both.
    panel->selectKeyframe(marker(body, 0), false, true);
    panel->selectKeyframe(marker(body, 1), false, false);
    panel->onKeyframeContextClick(marker(body, 1));
    EXPECT_EQ(panel->selection.size(), 2u);
    ASSERT_NE(panel->keyframeSettings, nullptr);
    EXPECT_TRUE(panel->keyframeRows.empty());
    ASSERT_EQ(panel->trackRows.size(), 2u);
    Gwen::Controls::Property::Base* torque = panel->trackRows[0]->getEditor();
    torque->SetPropertyValue("0.25", false);
    torque->DoCommit(torque);
    EXPECT_EQ(f.bodyIdle->keyframes[0].maxTorqueFactor(), 0.25f);
    EXPECT_EQ(f.bodyIdle->keyframes[1].maxTorqueFactor(), 0.25f);
}

TEST_F(AnimationPanelTest, TypedSettingsChangeTheResourceAndOneKeyframeOnly) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    panel->selectTrack(leg);
    panel->onTrackContextClick(leg->trackWidget);
    ASSERT_NE(panel->trackSettings, nullptr);
    ASSERT_EQ(panel->trackRows.size(), 2u) << "loopAt, framerate";
    Gwen::Controls::Property::Base* rate = panel->trackRows[1]->getEditor();
    EXPECT_EQ(std::stof(rate->GetPropertyValue()), 30.0f);
    rate->SetPropertyValue("12", false);
    rate->DoCommit(rate);
    EXPECT_EQ(f.legIdle->frameRate, 12.0f);
    showState("idle");
    leg = trackOf(f.leg, AnimationType::Transformation);
    panel->selectTrack(leg);
    panel->onTrackContextClick(leg->trackWidget);
    ASSERT_EQ(panel->trackRows.size(), 2u);
    EXPECT_EQ(std::stof(panel->trackRows[1]->getEditor()->GetPropertyValue()), 12.0f);

    panel->onKeyframeContextClick(marker(leg, 1));
    ASSERT_EQ(panel->keyframeRows.size(), 4u);
    Gwen::Controls::Property::Base* rotation = panel->keyframeRows[1]->getEditor();
    rotation->SetPropertyValue("0.5", false);
    rotation->DoCommit(rotation);
    EXPECT_EQ(f.legIdle->keyframes[1].rotation(), 0.5f);
    // The committed value is shown at once: the leg stands as the cursor
    // (at the marker since its press, or wherever it is) says.
    const f32 at = static_cast<f32>(panel->cursorFrame());
    ASSERT_LE(at, 10.0f);
    EXPECT_NEAR(f.leg->rotation(), 0.5f * at / 10.0f, 1e-4f);
    EXPECT_EQ(f.legIdle->keyframes[0].rotation(), 0.0f);
    EXPECT_EQ(f.legIdle->keyframes[2].rotation(), 0.0f);
}

// ---- Tracks and markers ------------------------------------------------------------------

TEST_F(AnimationPanelTest, DraggingMarkersKeepsThemOnTheGridBetweenTheirNeighbours) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    struct Case {
        int dx;
        std::vector<int> expected;
    } cases[] = {
        {-4, {0, 10, 20, 30}},
        {-7, {0, 9, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        showState("idle");
        guiFrame();
        leg = trackOf(f.leg, AnimationType::Transformation);
        // Back on 10 for each case.
        f.legIdle->keyframes[1].index = 10;
        leg->rebuildKeyframes();
        guiFrame();
        drag(marker(leg, 1), c.dx);
        EXPECT_EQ(frames(leg), c.expected);
        EXPECT_EQ(keyframeFrames(f.legIdle), c.expected);
    }
    // Onto its unselected neighbour at 20: it stops on 19.
    for (int step = 0; step < 14; ++step) {
        guiFrame();
        drag(marker(leg, 1), 13);
    }
    EXPECT_EQ(frames(leg), (std::vector<int>{0, 19, 20, 30}));
    EXPECT_EQ(panel->cursorFrame(), 19) << "the press moves the cursor to the marker";
    EXPECT_EQ(panel->currentTrack, leg);

    // The last marker past the bar's end ends on 249; the first stays on 0.
    guiFrame();
    drag(marker(leg, 3), 13 * 300);
    EXPECT_EQ(frames(leg).back(), 249);
    guiFrame();
    drag(marker(leg, 0), -60);
    EXPECT_EQ(frames(leg).front(), 0);
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 19, 20, 249}));
}

TEST_F(AnimationPanelTest, SelectedMarkersMoveTogetherAndShiftAddsToTheSelection) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    TrackController* paw = trackOf(f.paw, AnimationType::Transformation);
    // The markers at 10 and 20: a press without Shift selects alone, with
    // Shift adds, on a selected one keeps the selection.
    const Gwen::Point first = marker(leg, 1)->LocalPosToCanvas(Gwen::Point(6, 7));
    kit.click(first.x, first.y);
    kit.clock += 1.0;
    kit.canvas->InputKey(Gwen::Key::Shift, true);
    const Gwen::Point second = marker(leg, 2)->LocalPosToCanvas(Gwen::Point(6, 7));
    kit.click(second.x, second.y);
    kit.canvas->InputKey(Gwen::Key::Shift, false);
    ASSERT_EQ(panel->selection.size(), 2u);
    // The last marker at 30 moves out of the way first.
    f.legIdle->keyframes[3].index = 200;
    marker(leg, 3)->moveToFrame(200);
    guiFrame();
    drag(marker(leg, 1), 15 * 13);
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 25, 35, 200}));
    EXPECT_EQ(panel->selection.size(), 2u);
    EXPECT_EQ(frames(paw), (std::vector<int>{0, 40})) << "other tracks stay";

    // One marker refused (the first at 0 can't go below 0): nothing moves.
    panel->addToSelection(marker(leg, 0));
    panel->moveSelectedKeyframes(-1);
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 25, 35, 200}));
}

TEST_F(AnimationPanelTest, FindersWalkTheMarkersByTheirKeyframes) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    f.legIdle->keyframes.erase(f.legIdle->keyframes.begin());
    f.legIdle->keyframes.pop_back();
    leg->rebuildKeyframes();
    // Markers at 10 and 20.
    EXPECT_EQ(leg->findKeyframeAt(15), nullptr);
    EXPECT_EQ(leg->findKeyframeAt(20), marker(leg, 1));
    EXPECT_EQ(leg->findKeyframeAtOrBefore(15), marker(leg, 0));
    EXPECT_EQ(leg->findKeyframeAtOrBefore(9), nullptr);
    EXPECT_EQ(leg->findKeyframeAfter(20), nullptr);
    EXPECT_EQ(leg->findKeyframeAfter(10), marker(leg, 1));
    Keyframe* made = leg->createKeyframe(15, 1, true);
    EXPECT_EQ(made->previous, marker(leg, 0));
    EXPECT_EQ(made->next, marker(leg, 1));

    // A marker whose keyframe is gone does nothing.
    Keyframe* last = marker(leg, 1);
    f.legIdle->keyframes.pop_back();
    EXPECT_EQ(leg->keyframeOf(last), nullptr);
    leg->onKeyframeDragged(last);
    EXPECT_EQ(leg->findKeyframeAfter(5), marker(leg, 0));
    EXPECT_EQ(leg->findKeyframeAfter(10), nullptr) << "the markers whose keyframes are gone are passed over";
}

TEST_F(AnimationPanelTest, TheBarDrawsItsColourBrighterWhenHighlightedAndItsCursorColumn) {
    Gwen::Controls::Track bar(kit.canvas.get());
    bar.SetBounds(0, 0, 3250, 15);
    bar.color = Gwen::Color(200, 100, 50, 100);
    bar.cursorFrame = 3;
    bar.highlighted = true;
    EXPECT_EQ(bar.drawColor(), Gwen::Color(240, 120, 60, 120));
    bar.color = Gwen::Color(250, 0, 0, 0);
    EXPECT_EQ(bar.drawColor(), Gwen::Color(255, 0, 0, 0));
    bar.color = Gwen::Color(200, 100, 50, 100);
    kit.frame();
    std::vector<Gwen::Rect> filled;
    for (const TulvedKitTest::KitDrawCall& call : kit.renderer.calls)
        if (call.op == "rect" && call.color == Gwen::Color(240, 120, 60, 120)) filled.push_back(call.rect);
    ASSERT_EQ(filled.size(), 2u);
    EXPECT_EQ(filled[0].w, 3250);
    EXPECT_EQ(filled[1].x - filled[0].x, 39);
    EXPECT_EQ(filled[1].w, 13);
}

TEST_F(AnimationPanelTest, SelectingTracksHighlightsOneAndPicksTheNodesSmallestType) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    TrackController* body = trackOf(f.body, AnimationType::Physics);
    panel->selectTrackOfNode(f.body);
    EXPECT_EQ(panel->currentTrack, body);
    EXPECT_EQ(panel->currentTrackType(), 1);
    ASSERT_EQ(nodes.count(), 1u);
    EXPECT_EQ(nodes.firstNode(), f.body);
    panel->selectTrack(leg);
    EXPECT_TRUE(leg->trackWidget->highlighted);
    EXPECT_FALSE(body->trackWidget->highlighted);
    panel->selectTrackOfNode(nullptr);
    EXPECT_EQ(panel->currentTrackType(), 4);
    EXPECT_FALSE(leg->trackWidget->highlighted);
    panel->hoverTrack(body);
    EXPECT_EQ(AnimationEditor::instance().focus, f.body->handle());
}

// ---- A figure that dies ------------------------------------------------------------------

TEST_F(AnimationPanelTest, AFigureDestroyedWhileLoadedAndTheGameRunningUnloadsThePanel) {
    for (u32 mode : {AnimationEditor::EditMode, AnimationEditor::StateMachineMode}) {
        SCOPED_TRACE(mode);
        Figure f = loadedFigure(mode == AnimationEditor::EditMode ? "fox" : "owl");
        panel->onKeyframeContextClick(marker(trackOf(f.leg, AnimationType::Transformation), 1));
        ASSERT_FALSE(panel->noPopUpOpen());
        AnimationEditor::instance().setMode(mode);
        const PoolHandle rootHandle = f.root->handle();
        f.root->markForDeletion(false);
        frame(0.02);
        Node::processPendingChanges();
        ASSERT_EQ(Node::get(rootHandle), nullptr);
        guiFrame();
        EXPECT_EQ(panel->editedNode(), nullptr);
        EXPECT_EQ(panel->currentNode(), nullptr);
        EXPECT_TRUE(panel->tracks.empty());
        EXPECT_TRUE(stateNames().empty());
        panel->applyMode();
        panel->setCursorFrame(5);
        guiFrame();
        EXPECT_TRUE(panel->noPopUpOpen());
    }
}

// ---- Keyframe editing --------------------------------------------------------------------

// The tool's keys while the editor window holds the pointer.
class AnimationKeyframeTest : public AnimationPanelTest {
protected:
    void SetUp() override {
        AnimationPanelTest::SetUp();
        TUL::GwenManager::instance().pointerOverGui = true;
    }
    void TearDown() override {
        TUL::GwenManager::instance().reset();
        AnimationPanelTest::TearDown();
    }
    static bool key(u32 code, bool alt = false, bool ctrl = false, bool shift = false) {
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

TEST_F(AnimationKeyframeTest, PlusAddsACopyOfTheKeyframeBeforeWithThePoseAndOnlyOnce) {
    Figure f = loadedFigure();
    setKeyframes(f.legIdle, {0, 20});
    f.legIdle->keyframes[0].setMaxTorqueFactor(0.3f);
    f.legIdle->keyframes[1].setMaxTorqueFactor(0.9f);
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    leg->rebuildKeyframes();
    panel->selectTrack(leg);
    panel->setCursorFrame(12);
    f.leg->setPosition(V2f(5.0f, 1.0f));
    f.leg->setRotation(0.25f);
    EXPECT_TRUE(key(Key::PLUS));
    ASSERT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 12, 20}));
    const Animation::Keyframe& made = f.legIdle->keyframes[1];
    EXPECT_EQ(made.maxTorqueFactor(), 0.3f) << "a copy of the keyframe at 0";
    EXPECT_NEAR(made.position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(made.position().y, 1.0f, 1e-5f);
    EXPECT_NEAR(made.rotation(), 0.25f, 1e-5f);
    EXPECT_EQ(frames(leg), (std::vector<int>{0, 12, 20}));

    f.leg->setPosition(V2f(7.0f, 0.0f));
    EXPECT_TRUE(key(Key::PLUS));
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 12, 20}));
    EXPECT_NEAR(f.legIdle->keyframes[1].position().x, 5.0f, 1e-5f) << "an existing keyframe is left alone";

    // Alt: every track that has none there gets one.
    panel->setCursorFrame(7);
    EXPECT_TRUE(key(Key::PLUS, true));
    for (TrackController* track : panel->tracks) {
        const std::vector<int> at = keyframeFrames(track->animation());
        EXPECT_NE(std::find(at.begin(), at.end(), 7), at.end()) << track->row->GetCellContents(0)->GetText();
    }
    EXPECT_EQ(f.bodyIdle->keyframes.size(), 3u);
}

TEST_F(AnimationKeyframeTest, PhysicsCaptureWrapsTheBodyAngleAndRecordingOverwrites) {
    Figure f = loadedFigure();
    TrackController* body = trackOf(f.body, AnimationType::Physics);
    Box2dBody* physicsBody = f.body->getComponent<Box2dBody>();
    ASSERT_NE(physicsBody, nullptr);
    panel->setCursorFrame(3);
    const struct {
        f32 angle;
        f32 target;
    } rows[] = {{7.0f, 7.0f - 2.0f * 3.14159265f}, {-4.0f, 2.0f * 3.14159265f - 4.0f}, {0.5f, 0.5f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.angle);
        physicsBody->setAngle(row.angle);
        panel->recordKeyframeAtCursor(body);
        body = trackOf(f.body, AnimationType::Physics);
        ASSERT_EQ(keyframeFrames(f.bodyIdle), (std::vector<int>{0, 3, 12}));
        EXPECT_NEAR(f.bodyIdle->keyframes[1].target(), row.target, 1e-4f);
    }
    // A sprite track records no pose but keeps its keyframe.
    TrackController* sprite = trackOf(f.root, AnimationType::Sprite);
    const Animation::Keyframe before = f.spriteIdle->keyframes[0];
    panel->recordKeyframeAtCursor(sprite);
    ASSERT_EQ(keyframeFrames(f.spriteIdle), (std::vector<int>{0, 3, 5}));
    EXPECT_EQ(f.spriteIdle->keyframes[1].frame(), before.frame());
    // Past the bar's end nothing is answered.
    EXPECT_EQ(panel->addKeyframe(sprite, 300, true), nullptr);
}

TEST_F(AnimationKeyframeTest, CopiedKeyframesPasteAtTheCursorWithoutOverwriting) {
    Figure f = loadedFigure();
    setKeyframes(f.legIdle, {0, 5, 9, 30});
    f.legIdle->keyframes[1].setRotation(0.5f);
    f.legIdle->keyframes[2].setRotation(0.9f);
    setKeyframes(f.pawIdle, {0, 44});
    f.pawIdle->keyframes[1].setRotation(-1.0f);
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    TrackController* paw = trackOf(f.paw, AnimationType::Transformation);
    leg->rebuildKeyframes();
    paw->rebuildKeyframes();
    selectFrames(leg, {9, 5});
    EXPECT_TRUE(key(Key::C, false, true));
    ASSERT_EQ(panel->clipboard.size(), 2u);
    EXPECT_FALSE(panel->clipboardSpansTracks);
    panel->selectTrack(paw);
    panel->setCursorFrame(40);
    EXPECT_TRUE(key(Key::V, false, true));
    EXPECT_EQ(keyframeFrames(f.pawIdle), (std::vector<int>{0, 40, 44}));
    EXPECT_EQ(f.pawIdle->keyframes[1].rotation(), 0.5f) << "the keyframe copied from 5";
    EXPECT_EQ(f.pawIdle->keyframes[2].rotation(), -1.0f) << "the keyframe at 44 stays";
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 5, 9, 30}));
}

TEST_F(AnimationKeyframeTest, KeyframesCopiedFromTwoTracksGoBackToTheirOwnNodes) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    TrackController* paw = trackOf(f.paw, AnimationType::Transformation);
    selectFrames(leg, {10});
    selectFrames(paw, {0});
    panel->copySelectedKeyframes();
    EXPECT_TRUE(panel->clipboardSpansTracks);
    panel->selectTrack(paw);
    panel->setCursorFrame(100);
    panel->pasteKeyframes();
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 10, 20, 30, 110}));
    EXPECT_EQ(keyframeFrames(f.pawIdle), (std::vector<int>{0, 40, 100}));
}

// Clipboard entries name their node by handle: a node destroyed before the
// paste, and a new one that may take its pool slot, receive nothing.
TEST_F(AnimationKeyframeTest, AnEntryWhoseNodeIsGonePastesNothing) {
    Figure f = loadedFigure();
    selectFrames(trackOf(f.leg, AnimationType::Transformation), {10});
    selectFrames(trackOf(f.paw, AnimationType::Transformation), {0});
    panel->copySelectedKeyframes();
    ASSERT_TRUE(panel->clipboardSpansTracks);
    Node::destroy(f.root, false);
    Node::processPendingChanges();
    guiFrame();
    Figure again = loadedFigure("owl");
    panel->setCursorFrame(100);
    panel->pasteKeyframes();
    EXPECT_EQ(keyframeFrames(again.legIdle), (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(keyframeFrames(again.pawIdle), (std::vector<int>{0, 40}));
}

TEST_F(AnimationKeyframeTest, DeletingRemovesExactlyTheSelectedKeyframesUnlessThePopUpIsOpen) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    panel->onKeyframeContextClick(leg->findKeyframeAt(20));
    ASSERT_NE(panel->keyframeSettings, nullptr);
    EXPECT_TRUE(key(Key::BACKSPACE)) << "every key is taken while a pop-up is open";
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 10, 20, 30}));
    panel->closeKeyframeSettings();

    selectFrames(leg, {30, 0, 20});
    EXPECT_TRUE(key(Key::BACKSPACE));
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{10}));
    EXPECT_EQ(frames(leg), (std::vector<int>{10}));
    EXPECT_TRUE(panel->selection.empty());
}

// Two animators playing one animation resource: two tracks whose markers
// name the same list. Deleting on both removes exactly the chosen keyframes.
TEST_F(AnimationKeyframeTest, DeletingOnTwoTracksOfOneAnimationRemovesTheChosenKeyframes) {
    const struct {
        const char* what;
        int onFirst;
        int onSecond;
        std::vector<int> left;
    } rows[] = {
        {"two keyframes", 10, 20, {0, 30}},
        {"the same keyframe on both", 10, 10, {0, 20, 30}},
        {"the last one and one before it", 30, 0, {10, 20}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Figure f = loadedFigure(row.what[4] == 'k' ? "fox" : row.what[4] == 's' ? "owl" : "elk");
        TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
        AnimationController::Binding shared = leg->track;
        shared.animator = trackOf(f.paw, AnimationType::Transformation)->track.animator;
        auto* twin = new TrackController(panel->trackList, shared);
        panel->tracks.push_back(twin);
        ASSERT_EQ(twin->animation(), f.legIdle);
        selectFrames(leg, {row.onFirst});
        panel->addToSelection(twin->findKeyframeAt(row.onSecond));
        ASSERT_EQ(panel->selection.size(), 2u);
        panel->deleteSelectedKeyframes();
        EXPECT_EQ(keyframeFrames(f.legIdle), row.left);
        EXPECT_EQ(frames(leg), row.left);
        EXPECT_EQ(frames(twin), row.left);
    }
}

TEST_F(AnimationKeyframeTest, SelectionKeysWalkTheTracksFromTheCursor) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    TrackController* paw = trackOf(f.paw, AnimationType::Transformation);
    TrackController* body = trackOf(f.body, AnimationType::Physics);
    TrackController* sprite = trackOf(f.root, AnimationType::Sprite);
    panel->setCursorFrame(10);
    panel->selectTrack(leg);
    EXPECT_TRUE(key(Key::RIGHT, false, false, true));
    EXPECT_EQ(selectedFrames(leg), (std::vector<int>{10, 20, 30}));
    EXPECT_TRUE(selectedFrames(paw).empty()) << "without ctrl the current track only";
    EXPECT_TRUE(key(Key::ESCAPE));
    EXPECT_TRUE(panel->selection.empty());

    // Ctrl: every track; alt: each of those changes its state.
    panel->selectKeyframe(leg->findKeyframeAt(20), false, true);
    EXPECT_TRUE(key(Key::RIGHT, false, true, true));
    EXPECT_EQ(selectedFrames(leg), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(selectedFrames(paw), (std::vector<int>{40}));
    EXPECT_EQ(selectedFrames(body), (std::vector<int>{12}));
    EXPECT_TRUE(selectedFrames(sprite).empty());
    panel->clearKeyframeSelection();
    panel->selectKeyframe(leg->findKeyframeAt(20), false, true);
    EXPECT_TRUE(key(Key::RIGHT, true, true, true));
    EXPECT_EQ(selectedFrames(leg), (std::vector<int>{10, 30}));
    EXPECT_EQ(selectedFrames(paw), (std::vector<int>{40}));

    // Up to the cursor, the cursor's column, all.
    panel->clearKeyframeSelection();
    panel->setCursorFrame(12);
    EXPECT_TRUE(key(Key::LEFT, false, true, true));
    EXPECT_EQ(selectedFrames(leg), (std::vector<int>{0, 10}));
    EXPECT_EQ(selectedFrames(body), (std::vector<int>{0, 12}));
    EXPECT_EQ(selectedFrames(sprite), (std::vector<int>{0, 5}));
    panel->clearKeyframeSelection();
    panel->selectTrack(leg);
    panel->setCursorFrame(0);
    EXPECT_TRUE(key(Key::DOWN, false, false, true));
    const size_t below = static_cast<size_t>(std::find(panel->tracks.begin(), panel->tracks.end(), leg) -
                                             panel->tracks.begin());
    EXPECT_EQ(panel->selection.size(), panel->tracks.size() - below);
    EXPECT_TRUE(key(Key::A, false, true));
    EXPECT_EQ(panel->selection.size(), 4u + 2u + 2u + 2u);
    EXPECT_EQ(panel->selection.front(), panel->tracks.front()->firstMarker());
}

TEST_F(AnimationKeyframeTest, ASelectionThatWouldLeaveTheBarMovesNothing) {
    Figure f = loadedFigure();
    setKeyframes(f.legIdle, {0, 10, 245});
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    leg->rebuildKeyframes();
    selectFrames(leg, {10, 245});
    panel->moveSelectedKeyframes(5);
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 10, 245}));
    panel->moveSelectedKeyframes(4);
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 14, 249}));
}

TEST_F(AnimationKeyframeTest, TheCursorKeysStopAtFrameZeroAndOtherKeysPassOutsideEditMode) {
    loadedFigure();
    EXPECT_EQ(panel->cursorFrame(), 0);
    EXPECT_FALSE(key(Key::LEFT)) << "at frame 0";
    EXPECT_TRUE(key(Key::RIGHT));
    EXPECT_EQ(panel->cursorFrame(), 1);
    EXPECT_TRUE(key(Key::LEFT));
    EXPECT_EQ(panel->cursorFrame(), 0);
    EXPECT_TRUE(key(Key::T, false, true));
    EXPECT_TRUE(AnimationEditor::instance().showEmptyTracks);
    EXPECT_TRUE(key(Key::T, false, true));
    AnimationEditor::instance().setMode(AnimationEditor::PlayMode);
    EXPECT_FALSE(key(Key::RIGHT));
    EXPECT_EQ(panel->cursorFrame(), 0);
    // The pointer over the scene: the arrows are not the panel's.
    AnimationEditor::instance().setMode(AnimationEditor::EditMode);
    TUL::GwenManager::instance().pointerOverGui = false;
    EXPECT_FALSE(key(Key::RIGHT));
}

// ---- The IK target's recording ------------------------------------------------------------

TEST_F(AnimationKeyframeTest, AnIkTargetRecordsWhereItsNodeStandsIntoItsOwnSelectedTrack) {
    const struct {
        const char* what;
        bool record;
        bool ownTrack;
        u32 tool;
        bool writes;
        const char* figure;
    } rows[] = {
        {"recording", true, true, GUIManager::animationToolCode, true, "fox"},
        {"record off", false, true, GUIManager::animationToolCode, false, "owl"},
        {"another node's track", true, false, GUIManager::animationToolCode, false, "elk"},
        {"another tool", true, true, 1, false, "yak"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Figure f = loadedFigure(row.figure);
        // The paw's parent, the leg, stands at (10, 0) at every frame.
        for (Animation::Keyframe& keyframe : f.legIdle->keyframes) keyframe.setPosition(V2f(10.0f, 0.0f));
        panel->setCursorFrame(7);
        ASSERT_NEAR(f.leg->worldPosition().x, 10.0f, 1e-4f);
        auto* target = add<IkTarget>(f.paw);
        f.paw->raiseComponentStage(target);
        target->record = row.record;
        panel->selectTrack(trackOf(row.ownTrack ? f.paw : f.leg, AnimationType::Transformation));
        GUIManager::instance().setTool(row.tool);
        f.paw->setPosition(f.leg->worldToLocal(V2f(12.0f, 3.0f)));
        target->update(4);
        GUIManager::instance().setTool(1);
        if (!row.writes) {
            EXPECT_EQ(keyframeFrames(f.pawIdle), (std::vector<int>{0, 40}));
            EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 10, 20, 30}));
            Node::destroy(f.root, false);
            Node::processPendingChanges();
            guiFrame();
            continue;
        }
        ASSERT_EQ(keyframeFrames(f.pawIdle), (std::vector<int>{0, 7, 40}));
        EXPECT_NEAR(f.pawIdle->keyframes[1].position().x, 2.0f, 1e-4f);
        EXPECT_NEAR(f.pawIdle->keyframes[1].position().y, 3.0f, 1e-4f);
        // Every step writes the keyframe that is there now.
        f.paw->setPosition(V2f(1.0f, 1.0f));
        GUIManager::instance().setTool(row.tool);
        target->update(4);
        GUIManager::instance().setTool(1);
        ASSERT_EQ(keyframeFrames(f.pawIdle), (std::vector<int>{0, 7, 40}));
        EXPECT_NEAR(f.pawIdle->keyframes[1].position().x, 1.0f, 1e-4f);
        Node::destroy(f.root, false);
        Node::processPendingChanges();
        guiFrame();
    }
}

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
        GwenManager::instance().pointerOverGui = false;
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
        Tulvar::instance().setPaused(true);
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

TEST_F(AnimationToolTest, ActivatingResumesTheGameAndPinsTheFigureWhichSpaceReleasesAndPinsAgain) {
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    Puppet p = activePuppet();
    EXPECT_FALSE(Tulvar::instance().isPaused());
    EXPECT_EQ(tool().animatedNodePointer(), p.root);
    EXPECT_EQ(tool().getMode(), AnimationEditor::EditMode);
    EXPECT_EQ(dragTarget(), p.rootBody);
    EXPECT_NEAR(p.rootBody->position().y, 2.0f, 1e-4f) << "lifted by liftAnimationTarget";
    Box2dRevoluteJoint* pin = TulvedEditorBase::pinJointComponent();
    ASSERT_NE(pin, nullptr);
    ASSERT_NE(pin->joint(), nullptr);
    const V2f centre = Box2dManager::centerOfMass(p.root);
    const V2f anchor = Box2dManager::fromPhysics(pin->joint()->GetAnchorA());
    EXPECT_NEAR(anchor.x, centre.x, 1e-4f);
    EXPECT_NEAR(anchor.y, centre.y, 1e-4f);
    for (int i = 0; i < 10; ++i) frame(0.05);
    EXPECT_NEAR(Box2dManager::centerOfMass(p.root).y, centre.y, 0.05f) << "the pin holds it against gravity";

    EXPECT_TRUE(tool().keyDown(Key::SPACE, true, false, false));
    EXPECT_EQ(tool().getMode(), AnimationEditor::StateMachineMode);
    EXPECT_EQ(dragTarget(), nullptr);
    EXPECT_TRUE(tool().keyDown(Key::SPACE, false, false, false));
    EXPECT_EQ(tool().getMode(), AnimationEditor::EditMode);
    EXPECT_EQ(dragTarget(), p.rootBody);
    EXPECT_TRUE(tool().keyDown(Key::SPACE, false, false, false));
    EXPECT_EQ(tool().getMode(), AnimationEditor::PlayMode);
    EXPECT_EQ(dragTarget(), p.rootBody) << "play mode keeps the pin";

    // Leaving the tool releases the figure and leaves it selected.
    GUIManager::instance().setTool(1);
    EXPECT_EQ(dragTarget(), nullptr);
    EXPECT_EQ(GUIManager::instance().selection->firstNode(), p.root);
}

TEST_F(AnimationToolTest, TheRootIsDraggedWithRootTorqueAndALimbLimpWithItsParentHeld) {
    Puppet p = activePuppet();
    panel->selectTrackOfNode(p.root);
    ASSERT_EQ(panel->currentTrackType(), AnimationType::Physics);
    tool().beginBodyDrag(p.rootBody);
    ASSERT_NE(tool().liveMouseJoint(), nullptr);
    EXPECT_EQ(tool().liveMouseJoint()->GetMaxForce(), 30.0f);
    tool().endBodyDrag();

    panel->selectTrackOfNode(p.arm);
    ASSERT_TRUE(p.hinge->motorEnabled());
    tool().beginBodyDrag(p.armBody);
    ASSERT_NE(tool().liveMouseJoint(), nullptr);
    EXPECT_NE(tool().liveMouseJoint()->GetMaxForce(), 30.0f);
    EXPECT_FALSE(p.hinge->motorEnabled()) << "the limb's motor is off for the drag";
    EXPECT_EQ(p.rootBody->b2body()->GetType(), b2_staticBody) << "the parent is held";
    tool().endBodyDrag();
    EXPECT_TRUE(p.hinge->motorEnabled());
    EXPECT_EQ(p.rootBody->b2body()->GetType(), b2_dynamicBody);
}

TEST_F(AnimationToolTest, AMovedPartWritesTheSelectedTracksKeyframeAtTheCursorNotItsDefinition) {
    Puppet p = activePuppet();
    panel->setCursorFrame(5);
    const V2f defined = p.hand->def() ? p.hand->def()->position : V2f(0.0f, 0.0f);
    // A double click on the hand picks it and its track.
    const V2f handAt = p.hand->worldPosition();
    const Gwen::Point at = screenOf(handAt);
    tool().mouseMoved(at.x, at.y);
    EXPECT_TRUE(tool().doubleClicked(at.x, at.y, 0));
    ASSERT_EQ(GUIManager::instance().selection->firstNode(), p.hand);
    ASSERT_NE(panel->currentTrack, nullptr);
    EXPECT_EQ(panel->currentTrack->node(), p.hand);
    // Then a drag moves it.
    tool().mousePressed(at.x, at.y, 0);
    const Gwen::Point to(at.x + 60, at.y - 30);
    tool().mouseMoved((at.x + to.x) / 2, (at.y + to.y) / 2);
    tool().mouseMoved(to.x, to.y);
    tool().mouseReleased(to.x, to.y, 0);
    ASSERT_EQ(keyframeFrames(p.handIdle), (std::vector<int>{0, 5, 20}));
    const V2f local = p.hand->position();
    EXPECT_GT(local.x, 2.01f) << "moved from x 2";
    EXPECT_NEAR(p.handIdle->keyframes[1].position().x, local.x, 1e-4f);
    EXPECT_NEAR(p.handIdle->keyframes[1].position().y, local.y, 1e-4f);
    if (p.hand->def()) {
        EXPECT_EQ(p.hand->def()->position.x, defined.x);
        EXPECT_EQ(p.hand->def()->position.y, defined.y);
    }
}

TEST_F(AnimationToolTest, WithoutAFigurePressesAreSwallowedAndAClickPicksOne) {
    Puppet p = makePuppet();
    GUIManager::instance().setTool(GUIManager::animationToolCode);
    EXPECT_EQ(tool().animatedNodePointer(), nullptr);
    EXPECT_EQ(dragTarget(), nullptr);
    const Gwen::Point at = screenOf(p.root->worldPosition());
    EXPECT_TRUE(tool().mousePressed(at.x, at.y, 0));
    EXPECT_FALSE(tool().mouseMoved(at.x + 1, at.y)) << "no edit mode without a figure";
    tool().mouseReleased(at.x, at.y, 0);
    EXPECT_EQ(tool().animatedNodePointer(), nullptr);
    // A node the select tool's hover found is taken as the figure.
    Node::rootNodes().push_back(p.root);
    tool().GraphicalEditor::hoverPick(tool().currentWorld);
    ASSERT_EQ(Node::get(tool().focus), p.root);
    tool().clickSelect(tool().currentWorld);
    EXPECT_EQ(tool().animatedNodePointer(), p.root);
    EXPECT_EQ(panel->editedNode(), p.root);
    EXPECT_EQ(stateNames(), (std::vector<std::string>{"idle"}));
}

} // namespace
