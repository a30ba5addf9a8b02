// The hint panel: showing and refusing, placement beside a target in the
// UI camera "hud" with the clamp to its area, the arrow and glow nodes,
// timing on game time with pause and resume, the target camera conversion,
// targets of world and design layers, and a target destroyed mid-hint.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include "TextLabelTestSupport.h"
#include "components/motion/MotionSupport.h"
#include "components/ui/HintPanel.h"
#include "core/ConfigurationManager.h"

namespace {

using namespace TUL;
using KestraneTest::near2;

constexpr Layer::Value hintWorldLayer = 21;
constexpr Layer::Value designLayer = 46;
constexpr Layer::Value hintUiLayer = 49;
constexpr f64 frameLength = 1.0 / 32.0;

class HintPanelTest : public KestraneTest::TextLabelFixture {
protected:
    void SetUp() override {
        TextLabelFixture::SetUp();
        MotionClock::setEngine(&engine);
        ConfigurationManager::instance().shutdown();
        Camera2D::setWindowSizeSource([] { return V2u(1920, 1080); });
        // Only the cameras made here: the world's and the UI's.
        RenderManager::instance().cameraList().clear();
        world = addCamera("camera1", 0, 38);
        hud = addCamera("hud", 46, 53);
    }
    void TearDown() override {
        Node::destroyAll();
        quietly([] { RenderManager::instance().clearCameras(); });
        Camera2D::setWindowSizeSource(nullptr);
        engine.setPaused(false);
        MotionClock::setEngine(nullptr);
        ConfigurationManager::instance().shutdown();
        TextLabelFixture::TearDown();
    }

    // A camera owned by the render manager that draws layers first to last,
    // 1920 x 1080 pixels, 8 pixels a world unit, the origin in its middle.
    static Camera2D* addCamera(const char* name, Layer::Value first, Layer::Value last) {
        auto* camera = new Camera2D(name);
        quietly([camera] { camera->init(); });
        camera->hiddenLayers = 0;
        for (Layer::Value layer = 0; layer < Layer::count; ++layer)
            if (layer < first || layer > last) camera->hiddenLayers |= u64(1) << layer;
        RenderManager::instance().registerCamera(camera);
        RenderManager::instance().cameraList().push_back(camera);
        return camera;
    }

    // The panel on a root node of the UI layer, started in a running scene.
    HintPanel* build(HintPanel::Def def = defaults()) {
        panelNode = make("panel");
        panelNode->setLayer(hintUiLayer);
        def.font = Symbol("tlFont");
        panel = static_cast<HintPanel*>(
            panelNode->addComponent(static_cast<u16>(HintPanel::s_componentType.id), nullptr));
        panel->readDef(&def, true);
        SceneState::setLoadState(SceneState::Running);
        panelNode->initialize(nullptr);
        return panel;
    }
    static HintPanel::Def defaults() {
        HintPanel::Def def;
        def.offset = V2f(30.0f, 40.0f);
        def.uppercase = false;
        return def;
    }
    // A started root node of the layer at the position.
    static Node* node(const char* name, Layer::Value layer, V2f position = V2f(0.0f, 0.0f)) {
        Node* made = make(name);
        made->setLayer(layer);
        made->setPosition(position);
        SceneState::setLoadState(SceneState::Running);
        made->initialize(nullptr);
        return made;
    }
    // Frames until game time reaches the moment (1/32 s frames are exact).
    void runUntil(f64 time) {
        while (engine.gameTime() < time) frame(frameLength);
    }
    // Where the panel stands for a target point of the hud's UI space when
    // no clamp applies.
    V2f expectedBeside(V2f p) const {
        const f32 l = std::sqrt(p.x * p.x + p.y * p.y);
        const V2f d = l >= 1.0f ? V2f(-p.x / l, -p.y / l) : V2f(0.0f, 1.0f);
        const V2f size = panel->size();
        const f32 s = 50.0f + (size.x / 2.0f - size.y / 2.0f) * std::clamp(1.0f - std::fabs(d.y), 0.0f, 1.0f);
        return p + d * s;
    }

    Camera2D* world = nullptr;
    Camera2D* hud = nullptr;
    Node* panelNode = nullptr;
    HintPanel* panel = nullptr;
};

TEST_F(HintPanelTest, AnEmptyTextIsAcceptedAndShowsNothing) {
    build();
    Node* target = node("target", hintUiLayer, V2f(300.0f, 0.0f));
    EXPECT_FALSE(panelNode->isActive()) << "hidden until a hint comes";
    EXPECT_TRUE(panel->show(target, "", true, 2.0f));
    EXPECT_FALSE(panelNode->isActive());
    EXPECT_FALSE(panel->isActive());
    EXPECT_FALSE(panel->isShowing());
    EXPECT_EQ(-1.0f, panel->endTime());
}

TEST_F(HintPanelTest, TheTextIsAKeyAndTheSecondShowIsRefused) {
    build();
    ASSERT_TRUE(panel->show(nullptr, "title", false, 2.0f));
    EXPECT_TRUE(panelNode->isActive());
    EXPECT_TRUE(panel->isActive());
    EXPECT_EQ("Kestrane", panel->text());
    EXPECT_FALSE(panel->show(nullptr, "mix", false, 5.0f));
    EXPECT_EQ("Kestrane", panel->text()) << "the running hint is unchanged";
    EXPECT_FLOAT_EQ(static_cast<f32>(engine.gameTime()) + 2.0f, panel->endTime());
}

TEST_F(HintPanelTest, WithoutATargetThePanelStandsAtTheOriginWithoutArrow) {
    Node* arrow = node("hudStaticArrow", hintUiLayer, V2f(7.0f, 7.0f));
    build();
    panelNode->setPosition(V2f(200.0f, 100.0f));
    ASSERT_TRUE(panel->show(nullptr, "title", true, 2.0f));
    frame(frameLength);
    EXPECT_TRUE(near2(panelNode->position(), V2f(0.0f, 0.0f)));
    EXPECT_FALSE(arrow->isActive());
    EXPECT_TRUE(near2(arrow->position(), V2f(7.0f, 7.0f)));
}

// Targets in the hud's own UI space (layer 49, taken as they are).
TEST_F(HintPanelTest, ThePanelStandsBesideTheTargetTowardsTheMiddle) {
    struct Row {
        const char* what;
        V2f target;
        // Relative to the target, with the label's width w and height h.
        bool sideways;
        V2f direction;
    } rows[] = {
        {"on the +x axis: to its left at 50 + (w - h) / 2", {300, 0}, true, {-1, 0}},
        {"on the -x axis: to its right", {-300, 0}, true, {1, 0}},
        {"on the y axis: towards the middle at 50", {0, 300}, false, {0, -1}},
        {"within a pixel of the middle: straight up", {0.5f, 0.5f}, false, {0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        build();
        Node* target = node("target", hintUiLayer, row.target);
        ASSERT_TRUE(panel->show(target, "mix", false, 2.0f));
        frame(frameLength);
        const V2f size = panel->size();
        ASSERT_GT(size.x, size.y) << "a text wider than high";
        const f32 distance = 50.0f + (row.sideways ? (size.x - size.y) / 2.0f : 0.0f);
        EXPECT_TRUE(near2(panelNode->position(), row.target + row.direction * distance));
        Node::destroyAll();
        EventManager::instance().clear();
    }
}

TEST_F(HintPanelTest, NearAnEdgeThePanelIsClampedInsideWithTheFrameMargin) {
    HintPanel::Def def = defaults();
    def.frameFactor = V2f(0.1f, 0.2f);
    build(def);
    EXPECT_TRUE(near2(panel->frameMargin(), V2f(96.0f, 108.0f)));
    Node* target = node("target", hintUiLayer, V2f(950.0f, 530.0f));
    ASSERT_TRUE(panel->show(target, "mix", false, 2.0f));
    frame(frameLength);
    const Rect2f& b = panelNode->getWorldBounds();
    const f32 ex = (b.maxX - b.minX) / 2.0f + 96.0f;
    const f32 ey = (b.maxY - b.minY) / 2.0f + 108.0f;
    const V2f free = expectedBeside(V2f(950.0f, 530.0f));
    ASSERT_GT(free.x, 960.0f - ex) << "the case needs the clamp";
    ASSERT_GT(free.y, 540.0f - ey);
    EXPECT_TRUE(near2(panelNode->position(), V2f(960.0f - ex, 540.0f - ey)));
}

TEST_F(HintPanelTest, TheArrowPointsFromThePanelAtTheTarget) {
    Node* arrow = node("hudStaticArrow", hintUiLayer);
    arrow->setActive(true);
    HintPanel::Def def = defaults();
    def.arrowOffset = 12.0f;
    build(def);
    EXPECT_FALSE(arrow->isActive()) << "found and put away at set-up";
    Node* target = node("target", hintUiLayer, V2f(300.0f, 0.0f));
    ASSERT_TRUE(panel->show(target, "mix", true, 2.0f));
    EXPECT_TRUE(arrow->isActive());
    frame(frameLength);
    const V2f size = panel->size();
    const V2f anchor = panelNode->position();
    EXPECT_TRUE(near2(arrow->position(), anchor + V2f(12.0f + (size.x - size.y) / 2.0f, 0.0f)));
    EXPECT_NEAR(0.0f, arrow->rotation(), 1e-6f);

    // On the y axis the arrow points up at the target from below it.
    panel->hide();
    target->setPosition(V2f(0.0f, 300.0f));
    ASSERT_TRUE(panel->show(target, "mix", true, 2.0f));
    frame(frameLength);
    EXPECT_TRUE(near2(arrow->position(), panelNode->position() + V2f(0.0f, 12.0f)));
    EXPECT_NEAR(1.5707964f, arrow->rotation(), 1e-6f);
}

TEST_F(HintPanelTest, TheArrowIsActiveOnlyWithAnArrowWantedAndATarget) {
    Node* arrow = node("hudStaticArrow", hintUiLayer);
    Node* glow = node("hudHintGlow", hintUiLayer);
    glow->setScale(V2f(2.0f, 3.0f));
    build();
    Node* target = node("target", hintUiLayer, V2f(300.0f, 0.0f));
    struct Row {
        const char* what;
        Node* target;
        bool withArrow;
        bool arrowActive;
    } rows[] = {{"arrow and target", target, true, true},
                {"no arrow wanted", target, false, false},
                {"no target", nullptr, true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(panel->show(row.target, "mix", row.withArrow, 2.0f));
        EXPECT_EQ(row.arrowActive, arrow->isActive());
        // Something made the glow bigger and shows it meanwhile.
        glow->setActive(true);
        glow->setScale(V2f(5.0f, 5.0f));
        panel->hide();
        EXPECT_FALSE(arrow->isActive());
        EXPECT_FALSE(glow->isActive());
        EXPECT_TRUE(near2(glow->scale(), V2f(2.0f, 3.0f))) << "the scale found at set-up";
        EXPECT_FALSE(panelNode->isActive());
        EXPECT_FALSE(panel->isActive());
    }
}

TEST_F(HintPanelTest, AnEmptyCameraNameBecomesTheCameraOfThePanelsLayer) {
    build();
    EXPECT_EQ(hud, panel->camera());
    HintPanel::Def written;
    panel->writeDef(&written);
    EXPECT_EQ(std::string("hud"), written.cameraName.c_str());
    EXPECT_EQ(5.0f, written.arrowOffset);
    EXPECT_TRUE(near2(written.offset, V2f(30.0f, 40.0f)));
    EXPECT_EQ(3.0f, written.duration);
}

// A hint of 2 s shown at 10 hides at the first update after 12; paused at
// 11, it keeps its last second for after the resume.
TEST_F(HintPanelTest, AHintLastsItsGameTimeAndAPauseKeepsWhatIsLeft) {
    build();
    runUntil(10.0);
    ASSERT_EQ(10.0, engine.gameTime());
    ASSERT_TRUE(panel->show(nullptr, "title", false, 2.0f));
    runUntil(12.0);
    EXPECT_TRUE(panelNode->isActive()) << "not after 12 yet";
    frame(frameLength);
    EXPECT_FALSE(panelNode->isActive());
    EXPECT_FALSE(panel->isShowing());
    EXPECT_EQ(-1.0f, panel->endTime());

    const f64 shownAt = engine.gameTime();
    ASSERT_TRUE(panel->show(nullptr, "title", false, 2.0f));
    runUntil(shownAt + 1.0);
    engine.setPaused(true);
    EXPECT_FALSE(panelNode->isActive()) << "paused";
    EXPECT_FALSE(panel->show(nullptr, "mix", false, 2.0f)) << "a paused hint is still running";
    for (int i = 0; i < 200; ++i) frame(frameLength);
    EXPECT_EQ(shownAt + 1.0, engine.gameTime()) << "game time stands still";
    engine.setPaused(false);
    EXPECT_TRUE(panelNode->isActive()) << "resumed";
    EXPECT_TRUE(panel->isActive());
    runUntil(shownAt + 2.0);
    EXPECT_TRUE(panelNode->isActive());
    frame(frameLength);
    EXPECT_FALSE(panelNode->isActive()) << "one second after the resume";

    // A panel that is gone no longer listens.
    Node::destroy(panelNode, false);
    engine.setPaused(true);
    engine.setPaused(false);
}

TEST_F(HintPanelTest, APauseAfterTheHintDoesNotBringItBack) {
    build();
    ASSERT_TRUE(panel->show(nullptr, "title", false, 0.5f));
    runUntil(engine.gameTime() + 1.0);
    ASSERT_FALSE(panelNode->isActive());
    engine.setPaused(true);
    engine.setPaused(false);
    EXPECT_FALSE(panelNode->isActive());
}

// The hud's point lies at a fraction of the window; the target camera
// expresses the same window fraction in its own UI pixels. A target camera
// without width takes the fraction 1: its right edge.
TEST_F(HintPanelTest, TheTargetCameraExpressesThePositionInItsOwnSpace) {
    Camera2D* half = addCamera("rightHalf", 60, 60);
    quietly([half] { half->setViewport(V4f(0.5f, 0.0f, 0.5f, 1.0f)); });
    ASSERT_TRUE(near2(half->halfViewportPixelSize, V2f(480.0f, 540.0f)));
    Camera2D* flat = addCamera("flat", 60, 60);
    flat->viewport = V4f(0.25f, 0.0f, 0.0f, 1.0f);
    flat->halfViewportPixelSize = V2f(300.0f, 540.0f);
    HintPanel::Def def = defaults();
    def.offset = V2f(0.0f, 0.0f);
    for (const char* camera : {"rightHalf", "flat"}) {
        SCOPED_TRACE(camera);
        def.targetCameraName = Symbol(camera);
        build(def);
        EXPECT_EQ(RenderManager::instance().camera(Symbol(camera)), panel->targetCamera());
        Node* target = node("target", hintUiLayer, V2f(480.0f, 0.0f));
        ASSERT_TRUE(panel->show(target, "a", false, 2.0f));
        frame(frameLength);
        const V2f size = panel->size();
        // In the hud the panel stands (w - h) / 2 left of x 480.
        const f32 hudX = 480.0f - (size.x - size.y) / 2.0f;
        const f32 windowFraction = (hudX + 960.0f) / 1920.0f;
        const f32 expectedX =
            camera == std::string("flat") ? 300.0f : 2.0f * 480.0f * ((windowFraction - 0.5f) / 0.5f) - 480.0f;
        EXPECT_TRUE(near2(panelNode->position(), V2f(expectedX, 0.0f), 1e-3f));
        Node::destroyAll();
        EventManager::instance().clear();
    }
}

// A world target is projected through the hud camera (8 pixels a unit); a
// design target is unprojected first (window pixels, the middle at (960,
// 540)); both then stand where a UI target of that point would.
TEST_F(HintPanelTest, WorldAndDesignTargetsAreBroughtIntoTheUiSpace) {
    struct Row {
        const char* what;
        Layer::Value layer;
        V2f position;
        V2f uiPoint;
    } rows[] = {{"world layer", hintWorldLayer, {30, 10}, {240, 80}},
                {"UI design layer", designLayer, {1260, 620}, {300, 80}},
                {"UI layer", hintUiLayer, {300, 80}, {300, 80}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        build();
        Node* target = node("target", row.layer, row.position);
        ASSERT_TRUE(panel->show(target, "mix", false, 2.0f));
        frame(frameLength);
        EXPECT_TRUE(near2(panelNode->position(), expectedBeside(row.uiPoint), 1e-2f));
        Node::destroyAll();
        EventManager::instance().clear();
    }
}

TEST_F(HintPanelTest, WithoutACameraThePanelStandsAtTheTargetPlusTheOffset) {
    HintPanel::Def def = defaults();
    def.cameraName = Symbol("noSuchCamera");
    def.arrowOffset = 4.0f;
    Node* arrow = node("noSuchCameraStaticArrow", hintUiLayer);
    build(def);
    EXPECT_EQ(nullptr, panel->camera());
    Node* target = node("target", hintWorldLayer, V2f(2000.0f, 10.0f));
    ASSERT_TRUE(panel->show(target, "mix", true, 2.0f));
    frame(frameLength);
    EXPECT_TRUE(near2(panelNode->position(), V2f(2030.0f, 50.0f))) << "no clamp, no conversion";
    // The arrow points from the panel to the target's own position.
    const V2f d(-0.6f, -0.8f);
    const V2f size = panel->size();
    const f32 s = 4.0f + (size.x / 2.0f - size.y / 2.0f) * (1.0f - 0.8f);
    EXPECT_TRUE(near2(arrow->position(), V2f(2030.0f, 50.0f) + d * s));
    EXPECT_NEAR(std::atan2(-0.8f, -0.6f), arrow->rotation(), 1e-5f);
}

// The target is held by handle: destroyed during the hint, it leaves the
// panel placed as without one, and nothing reads the gone node.
TEST_F(HintPanelTest, ATargetDestroyedDuringTheHintLeavesThePanelAsWithoutOne) {
    Node* arrow = node("hudStaticArrow", hintUiLayer);
    build();
    Node* target = node("target", hintUiLayer, V2f(300.0f, 0.0f));
    ASSERT_TRUE(panel->show(target, "mix", true, 2.0f));
    frame(frameLength);
    ASSERT_FALSE(near2(panelNode->position(), V2f(0.0f, 0.0f)));
    ASSERT_TRUE(arrow->isActive());
    Node::destroy(target, false);
    // A new node may take the old one's slot.
    Node* other = node("other", hintUiLayer, V2f(-300.0f, 200.0f));
    frame(frameLength);
    EXPECT_EQ(nullptr, panel->target());
    EXPECT_TRUE(near2(panelNode->position(), V2f(0.0f, 0.0f)));
    EXPECT_FALSE(arrow->isActive()) << "no arrow without a target";
    EXPECT_TRUE(near2(other->position(), V2f(-300.0f, 200.0f)));
    EXPECT_TRUE(panelNode->isActive()) << "the hint runs on";
}

// The arrow's name is formed whole, however long the camera's name.
TEST_F(HintPanelTest, ALongCameraNameStillFindsItsArrowAndGlow) {
    const std::string camera = "abcdefghijklmnopqrstuvwxy";
    ASSERT_EQ(25u, camera.size());
    addCamera(camera.c_str(), 60, 60);
    Node* arrow = node((camera + "StaticArrow").c_str(), hintUiLayer);
    Node* glow = node((camera + "HintGlow").c_str(), hintUiLayer);
    // Names cut to 31 characters that must not be taken instead.
    Node* cutArrow = node((camera + "StaticArrow").substr(0, 31).c_str(), hintUiLayer);
    HintPanel::Def def = defaults();
    def.cameraName = Symbol(camera.c_str());
    build(def);
    EXPECT_EQ(arrow, panel->arrowNode());
    EXPECT_EQ(glow, panel->glowNode());
    EXPECT_FALSE(arrow->isActive());
    EXPECT_TRUE(cutArrow->isActive());
    Node* target = node("target", hintUiLayer, V2f(300.0f, 0.0f));
    ASSERT_TRUE(panel->show(target, "mix", true, 2.0f));
    EXPECT_TRUE(arrow->isActive());
}

TEST_F(HintPanelTest, TheFrameFactorsMarginFollowsTheCamera) {
    HintPanel::Def def = defaults();
    def.frameFactor = V2f(0.5f, 0.25f);
    build(def);
    EXPECT_TRUE(near2(panel->frameMargin(), V2f(480.0f, 135.0f)));
    panel->setSavedFrameFactor(V2f(0.1f, 0.1f));
    EXPECT_TRUE(near2(panel->frameMargin(), V2f(96.0f, 54.0f)));
    EXPECT_TRUE(near2(panel->frameFactor(), V2f(0.1f, 0.1f)));
}

} // namespace
