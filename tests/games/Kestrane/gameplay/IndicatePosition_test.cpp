// The off-screen indicator on a real camera: where it sits on the inset
// frame and how it turns, when it shows and hides (view events, the inner
// frame, indicating switched off, a missing indicator node or camera), the
// countdown and fire markers, and the countdown text.
#include <gtest/gtest.h>
#include <cmath>
#include "ChaseTestSupport.h"
#include "Kestrane/gameplay/IndicatePosition.h"
#include "components/logic/CameraTriggered.h"
#include "components/rendering/SpriteRenderer.h"
#include "components/ui/LocalizedLabel.h"
#include "resources/LanguageManager.h"

namespace KestraneTest {
namespace {

namespace Game = TulvarGames;

constexpr f32 indicatorPi = 3.14159265358979f;

struct Pointer {
    Node* character = nullptr;
    CameraTriggered* watcher = nullptr;
    Game::IndicatePosition* indicate = nullptr;
    Node* indicator = nullptr;
    Node* content = nullptr;
    Node* countdown = nullptr;
    Node* fire = nullptr;
    SpriteRenderer* fireSprite = nullptr;
    LocalizedLabel* label = nullptr;

    void send(const char* event) const { EventManager::instance().send(character, event, nullptr); }
    bool shows() const { return indicator->isActive(); }
};

struct PointerSetup {
    f32 margin = 3.0f;
    bool useCountdown = true;
    bool indicatorNode = true;
    const char* useCamera = "camera1";
    V2f eventDelays{0.0f, 0.0f};
};

class IndicatePositionTest : public ChaseFixture {
protected:
    void SetUp() override {
        ChaseFixture::SetUp();
        camera = addCamera("camera1");
        camera->setTargetPosition(centre, true);
        step(frameSeconds);
        LanguageManager& languages = LanguageManager::instance();
        m_previousLanguage = languages.currentLanguage();
        m_language = std::make_unique<Language>(Language::Definition());
        m_language->strings = {{"secondsLeft", "five seconds"}};
        languages.setCurrentLanguage(m_language.get());
    }
    void TearDown() override {
        Node::destroyAll();
        LanguageManager::instance().setCurrentLanguage(m_previousLanguage);
        m_language.reset();
        ChaseFixture::TearDown();
    }

    Pointer pointer(V2f at, const PointerSetup& setup = PointerSetup()) {
        Pointer p;
        if (setup.indicatorNode) {
            p.indicator = Node::create("indicator", Symbol());
            p.content = Node::create("content", Symbol());
            p.indicator->addChild(p.content->handle());
            p.countdown = Node::create("outsideCountdown", Symbol());
            p.content->addChild(p.countdown->handle());
            p.label = attach<LocalizedLabel>(p.countdown);
            p.fire = Node::create("fire", Symbol());
            p.content->addChild(p.fire->handle());
            p.fireSprite = attach<SpriteRenderer>(p.fire);
            registerPaths(p.indicator);
        }
        p.character = Node::create("bird1", Symbol());
        p.character->setPosition(at);
        CameraTriggered::Def view;
        view.useCamera = Symbol(setup.useCamera);
        view.eventDelayTimes = setup.eventDelays;
        p.watcher = attach<CameraTriggered>(p.character, view);
        Game::IndicatePosition::Def def;
        def.indicatorNodeName = Symbol("indicator");
        def.screenMargin = setup.margin;
        def.useCountdown = setup.useCountdown;
        p.indicate = attach<Game::IndicatePosition>(p.character, def);
        registerPaths(p.character);
        startComponents(p.character);
        step(frameSeconds);
        step(frameSeconds);
        return p;
    }
    // The view's frame: left, bottom, right, top.
    V4f frame() const { return camera->viewBounds; }
    // A world point of the unturned view in design pixels, from where it
    // lies in the frame.
    V2f designOf(V2f world) const {
        const V4f f = frame();
        return V2f((world.x - f.x) / (f.z - f.x) * camera->designResolution.x,
                   (world.y - f.y) / (f.w - f.y) * camera->designResolution.y);
    }
    static f32 wrapped(f32 radians) { return std::remainder(radians, 2.0f * indicatorPi); }

    const V2f centre{10.0f, -4.0f};
    Camera2D* camera = nullptr;

private:
    std::unique_ptr<Language> m_language;
    Language* m_previousLanguage = nullptr;
};

// Where the line from the camera's centre to the character leaves the
// inset frame, and the turn that points the indicator's +y at it; the
// content stays upright.
TEST_F(IndicatePositionTest, TheIndicatorSitsWhereTheLineLeavesTheInsetFrame) {
    struct Case {
        const char* name;
        // The character relative to the centre, in half views.
        V2f offset;
        f32 margin;
    } cases[] = {
        {"right at the centre's height", V2f(3.0f, 0.0f), 3.0f},
        {"right, margin 0", V2f(3.0f, 0.0f), 0.0f},
        {"above and right, over the top edge", V2f(1.0f, 4.0f), 3.0f},
        {"above and right, over the right edge", V2f(4.0f, 1.5f), 3.0f},
        {"below and left", V2f(-2.0f, -3.0f), 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node::destroyAll();
        EventManager::instance().clear();
        const V4f f = frame();
        const V2f half((f.z - f.x) / 2.0f, (f.w - f.y) / 2.0f);
        const V2f at(centre.x + c.offset.x * half.x, centre.y + c.offset.y * half.y);
        PointerSetup setup;
        setup.margin = c.margin;
        Pointer p = pointer(at, setup);
        ASSERT_FALSE(p.watcher->insideCamera());
        ASSERT_TRUE(p.indicate->isActive());
        ASSERT_TRUE(p.shows());
        // The expected hit: along the line from the centre, the first
        // inset edge it meets.
        const V2f inner(half.x - c.margin, half.y - c.margin);
        const V2f d(at.x - centre.x, at.y - centre.y);
        const f32 s = std::min(inner.x / std::fabs(d.x), inner.y / std::fabs(d.y));
        const V2f hit(centre.x + s * d.x, centre.y + s * d.y);
        EXPECT_TRUE(near2(p.indicator->position(), designOf(hit), 0.05f));
        EXPECT_NEAR(0.0f, wrapped(p.indicator->rotation() - std::atan2(-d.x, d.y)), 1e-4f);
        EXPECT_NEAR(0.0f, wrapped(p.content->rotation() + p.indicator->rotation()), 1e-5f);
    }
    // Straight right: on the right edge at the centre's height, turned -90°.
    Node::destroyAll();
    EventManager::instance().clear();
    PointerSetup none;
    none.margin = 0.0f;
    const V4f f = frame();
    Pointer p = pointer(V2f(f.z + 50.0f, centre.y), none);
    EXPECT_TRUE(near2(p.indicator->position(),
                      V2f(camera->designResolution.x, camera->designResolution.y / 2.0f), 0.05f));
    EXPECT_NEAR(-indicatorPi / 2.0f, p.indicator->rotation(), 1e-5f);
}

TEST_F(IndicatePositionTest, AtTheInsetCornerTheTopAndTheRightEdgeGiveTheSamePoint) {
    const V4f f = frame();
    const f32 margin = 3.0f;
    const V2f corner(f.z - margin, f.w - margin);
    const V2f d(corner.x - centre.x, corner.y - centre.y);
    Pointer p = pointer(V2f(centre.x + 2.0f * d.x, centre.y + 2.0f * d.y));
    EXPECT_TRUE(near2(p.indicator->position(), designOf(corner), 0.05f));
}

// A character back within the inset frame before its view event comes
// (that event is delayed here) hides the indicator while the component
// stays active.
TEST_F(IndicatePositionTest, WithinTheInsetFrameTheIndicatorHidesThoughActive) {
    PointerSetup setup;
    setup.eventDelays = V2f(5.0f, 0.0f);
    const V4f f = frame();
    Pointer p = pointer(V2f(f.z + 20.0f, centre.y), setup);
    ASSERT_TRUE(p.shows());
    p.character->setPosition(V2f(centre.x + 5.0f, centre.y + 2.0f));
    step(frameSeconds);
    EXPECT_TRUE(p.indicate->isActive());
    EXPECT_FALSE(p.shows());
    EXPECT_FALSE(p.content->isActive());
}

TEST_F(IndicatePositionTest, TheCountdownShowsOnlyWhenAskedFor) {
    for (bool countdown : {true, false}) {
        SCOPED_TRACE(countdown);
        Node::destroyAll();
        EventManager::instance().clear();
        PointerSetup setup;
        setup.useCountdown = countdown;
        Pointer p = pointer(V2f(centre.x + 1000.0f, centre.y), setup);
        ASSERT_TRUE(p.shows());
        EXPECT_TRUE(p.content->isActive());
        EXPECT_EQ(countdown, p.countdown->isActive());
        EXPECT_FALSE(p.fire->isActive()) << "neither burning nor frozen";
    }
}

// Burning shows the fire marker on frame 1, frozen on frame 3; a freeze
// while burning takes over; "onIndicatingRespawn" clears both.
TEST_F(IndicatePositionTest, TheFireMarkerFollowsBurningAndFreezing) {
    Pointer p = pointer(V2f(centre.x + 1000.0f, centre.y));
    ASSERT_TRUE(p.shows());
    p.send("enterBurn");
    EXPECT_TRUE(p.indicate->burning());
    EXPECT_TRUE(p.fire->isActive());
    EXPECT_EQ(1u, p.fireSprite->frame());
    p.send("exitBurn");
    EXPECT_FALSE(p.indicate->burning());
    EXPECT_FALSE(p.fire->isActive());

    p.send("enterBurn");
    p.send("freeze");
    EXPECT_TRUE(p.indicate->frozen());
    EXPECT_FALSE(p.indicate->burning());
    EXPECT_TRUE(p.fire->isActive());
    EXPECT_EQ(3u, p.fireSprite->frame());
    step(frameSeconds);
    EXPECT_TRUE(p.fire->isActive()) << "kept while the indicator shows";

    p.send("onIndicatingRespawn");
    EXPECT_FALSE(p.indicate->frozen());
    EXPECT_FALSE(p.indicate->burning());
    EXPECT_FALSE(p.fire->isActive());
    step(frameSeconds);
    EXPECT_FALSE(p.fire->isActive());
}

// The view events act only while indicating: after stopIndicating leaving
// the view shows nothing; indicate out of view brings it back.
TEST_F(IndicatePositionTest, StopIndicatingKeepsTheIndicatorAwayUntilIndicateAgain) {
    Pointer p = pointer(centre);
    ASSERT_TRUE(p.watcher->insideCamera());
    EXPECT_FALSE(p.indicate->isActive());
    EXPECT_FALSE(p.shows());
    p.indicator->setActive(false);
    p.character->callComponentCallback("IndicatePosition", "stopIndicating");
    EXPECT_FALSE(p.indicate->indicating());
    p.character->setPosition(V2f(centre.x + 1000.0f, centre.y));
    step(frameSeconds);
    step(frameSeconds);
    ASSERT_FALSE(p.watcher->insideCamera());
    EXPECT_FALSE(p.indicate->isActive());
    EXPECT_FALSE(p.shows());

    p.character->callComponentCallback("IndicatePosition", "indicate");
    EXPECT_TRUE(p.indicate->isActive());
    step(frameSeconds);
    EXPECT_TRUE(p.shows());
    // Back in view: the component turns off and the indicator hides.
    p.character->setPosition(centre);
    step(frameSeconds);
    step(frameSeconds);
    EXPECT_FALSE(p.indicate->isActive());
    EXPECT_FALSE(p.shows());
}

TEST_F(IndicatePositionTest, WithoutItsIndicatorNodeTheComponentStaysOff) {
    PointerSetup setup;
    setup.indicatorNode = false;
    Pointer p = pointer(V2f(centre.x + 1000.0f, centre.y), setup);
    EXPECT_FALSE(p.indicate->isActive());
    p.indicate->indicate();
    EXPECT_FALSE(p.indicate->isActive());
    EventManager::instance().send(p.character, "leftCamera", nullptr);
    step(frameSeconds);
    EXPECT_FALSE(p.indicate->isActive());
}

TEST_F(IndicatePositionTest, TheCountdownTextGoesThroughTheLocalizedLabel) {
    Pointer p = pointer(V2f(centre.x + 1000.0f, centre.y));
    const std::string key = "secondsLeft";
    ASSERT_TRUE(p.character->setComponentProperty("IndicatePosition", "countdownText", &key));
    EXPECT_EQ("five seconds", p.label->text());
}

// The camera the view test names, else the one drawing the indicator's
// layer; with neither the indicator hides instead of reading a missing
// camera's frame.
TEST_F(IndicatePositionTest, WithoutACameraTheIndicatorHides) {
    struct Case {
        const char* name;
        const char* useCamera;
        bool keepCamera;
        bool shows;
    } cases[] = {
        {"the named camera", "camera1", true, true},
        {"a name of no camera, the layer's camera", "noSuchCamera", true, true},
        {"no camera at all", "noSuchCamera", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node::destroyAll();
        EventManager::instance().clear();
        PointerSetup setup;
        setup.useCamera = c.useCamera;
        Pointer p = pointer(V2f(centre.x + 1000.0f, centre.y), setup);
        if (!c.keepCamera) RenderManager::instance().cameraList().clear();
        p.indicate->indicate();
        ASSERT_TRUE(p.indicate->isActive());
        step(frameSeconds);
        step(frameSeconds);
        EXPECT_EQ(c.shows, p.shows());
        if (c.shows) {
            EXPECT_NEAR(-indicatorPi / 2.0f, p.indicator->rotation(), 1e-5f);
        }
    }
}

} // namespace
} // namespace KestraneTest
