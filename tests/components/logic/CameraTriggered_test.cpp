// The camera-triggered events: the first report of where a node starts,
// the delays of the two events on game time, the grown view, the choice of
// camera, renaming, deactivation, and events or cameras that others remove.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "ViewLogicTestSupport.h"
#include "components/logic/CameraTriggered.h"
#include "core/properties/Property.h"

namespace KestraneTest {
namespace {

using Labels = std::vector<std::string>;

class CameraTriggeredTest : public ViewLogicFixture {
protected:
    void SetUp() override {
        ViewLogicFixture::SetUp();
        camera = cameraAt("camera1", V2f(0.0f, 0.0f));
        half = V2f((camera->viewBounds.z - camera->viewBounds.x) * 0.5f,
                   (camera->viewBounds.w - camera->viewBounds.y) * 0.5f);
    }
    // A watcher on a node of its own at the point, its two events recorded
    // as "entered" and "left", in the running scene.
    CameraTriggered* watcher(const V2f& at, const CameraTriggered::Def& def = CameraTriggered::Def(),
                             const char* name = "watched") {
        Node* node = nodeAt(name, at);
        auto* made = load<CameraTriggered>(node, def);
        record(node, def.onScreenEvent.c_str(), "entered");
        record(node, def.offScreenEvent.c_str(), "left");
        startScene(node);
        return made;
    }
    static bool insideProperty(CameraTriggered* component) {
        bool value = false;
        PropertyBase* property = component->findProperty("insideCamera");
        EXPECT_NE(nullptr, property);
        if (property) property->get(component, &value);
        return value;
    }
    // A point outside every view of the tests.
    static V2f farAway() { return V2f(100000.0f, 0.0f); }

    Camera2D* camera = nullptr;
    V2f half{0.0f, 0.0f};
};

TEST_F(CameraTriggeredTest, TheFirstUpdateReportsWhereTheNodeStartsAndNothingRepeats) {
    struct Case {
        bool inView;
        const char* heard;
    } cases[] = {{true, "entered"}, {false, "left"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        Node::destroyAll();
        sends.clear();
        CameraTriggered* w = watcher(c.inView ? V2f(half.x * 0.5f, 0.0f) : farAway());
        EXPECT_TRUE(sends.empty()) << "nothing before the first update";
        tick();
        ASSERT_EQ(Labels{c.heard}, labels());
        EXPECT_EQ(w, sends[0].sender);
        EXPECT_EQ(c.inView, w->insideCamera());
        EXPECT_EQ(c.inView, insideProperty(w));
        ticks(10);
        EXPECT_EQ(1u, sends.size());
    }
}

TEST_F(CameraTriggeredTest, AStayShorterThanItsDelaySendsNothingAndTheOtherEventComesOnItsOwnDelay) {
    CameraTriggered::Def def;
    def.eventDelayTimes = V2f(2.0f, 0.0f);
    CameraTriggered* w = watcher(V2f(0.0f, 0.0f), def);
    Node* node = w->getNode();
    ticks(48);  // 1.5 s inside
    EXPECT_TRUE(sends.empty());
    node->setPosition(farAway());
    tick();
    ASSERT_EQ(Labels{"left"}, labels()) << "sent in the update that finds the node gone";
    const f64 left = engine.gameTime();
    EXPECT_EQ(left, sends[0].gameTime);

    // Back in and staying: the on-screen event comes two seconds later.
    node->setPosition(V2f(0.0f, 0.0f));
    tick();
    const f64 entered = engine.gameTime();
    ticks(63);
    EXPECT_EQ(Labels{"left"}, labels());
    tick();
    ASSERT_EQ((Labels{"left", "entered"}), labels());
    EXPECT_EQ(entered + 2.0, sends[1].gameTime);
}

TEST_F(CameraTriggeredTest, TheOffScreenDelayStartsAnewAtEveryExit) {
    CameraTriggered::Def def;
    def.eventDelayTimes = V2f(0.0f, 1.0f);
    CameraTriggered* w = watcher(V2f(0.0f, 0.0f), def);
    Node* node = w->getNode();
    tick();
    ASSERT_EQ(Labels{"entered"}, labels());
    node->setPosition(farAway());
    ticks(16);  // half a second out
    node->setPosition(V2f(0.0f, 0.0f));
    tick();
    EXPECT_EQ((Labels{"entered", "entered"}), labels()) << "a new stay inside sends again";
    node->setPosition(farAway());
    tick();
    const f64 exited = engine.gameTime();
    ticks(31);
    EXPECT_EQ(2u, sends.size());
    tick();
    ASSERT_EQ((Labels{"entered", "entered", "left"}), labels());
    EXPECT_EQ(exited + 1.0, sends[2].gameTime);
}

TEST_F(CameraTriggeredTest, TheFactorGrowsOrShrinksTheViewAroundItsCentre) {
    struct Case {
        f32 factor;
        V2f at;  // in half view sizes from the centre
        bool inside;
    } cases[] = {
        {1.0f, {0.9f, 0.0f}, true},    {1.0f, {1.1f, 0.0f}, false},  {1.5f, {1.4f, 0.0f}, true},
        {1.5f, {0.0f, -1.4f}, true},   {1.5f, {1.4f, 1.4f}, true},   {1.5f, {1.6f, 0.0f}, false},
        {1.5f, {0.0f, 1.6f}, false},   {0.5f, {0.4f, 0.0f}, true},   {0.5f, {0.6f, 0.0f}, false},
        {2.0f, {-1.9f, 1.9f}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        Node::destroyAll();
        CameraTriggered::Def def;
        def.cameraFactor = c.factor;
        CameraTriggered* w = watcher(V2f(c.at.x * half.x, c.at.y * half.y), def);
        tick();
        EXPECT_EQ(c.inside, w->insideCamera());
    }
}

TEST_F(CameraTriggeredTest, WithBoundsANodeCountsWhileAnyPartOfItIsInView) {
    for (const bool bounds : {false, true}) {
        SCOPED_TRACE(bounds);
        Node::destroyAll();
        // The position one unit right of the view, the box reaching two
        // units back into it.
        Node* node = nodeAt("wide", V2f(half.x + 1.0f, 0.0f));
        addTo<NodeBox>(node)->setSize(V2f(6.0f, 6.0f));
        CameraTriggered::Def def;
        def.checkBoundingBox = bounds;
        auto* w = load<CameraTriggered>(node, def);
        startScene(node);
        tick();
        EXPECT_EQ(bounds, w->insideCamera());
    }
}

TEST_F(CameraTriggeredTest, AnEmptyOrUnknownCameraNameTestsEveryCamera) {
    cameraAt("camera2", V2f(10000.0f, 0.0f));
    struct Case {
        const char* useCamera;
        bool inside;
    } cases[] = {{"", true}, {"noSuchCamera", true}, {"camera2", true}, {"camera1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.useCamera);
        Node::destroyAll();
        CameraTriggered::Def def;
        def.useCamera = Symbol(c.useCamera);
        CameraTriggered* w = watcher(V2f(10000.0f, 0.0f), def);
        tick();
        EXPECT_EQ(c.inside, w->insideCamera());
    }
}

TEST_F(CameraTriggeredTest, RenamingAnEventRemovesTheOldOneWithAllItsListeners) {
    CameraTriggered* w = watcher(V2f(0.0f, 0.0f));
    Node* node = w->getNode();
    record(node, "enteredCamera", "other listener");
    record(node, "seen", "seen");
    const Symbol oldKey = EventManager::eventKey(node, "enteredCamera");
    const Symbol renamed("seen");
    PropertyBase* property = w->findProperty("onScreenEvent");
    ASSERT_NE(nullptr, property);
    property->set(w, &renamed);
    EXPECT_EQ(nullptr, EventManager::instance().findEvent(oldKey));
    EXPECT_EQ(renamed, w->onScreenEvent());
    tick();
    ASSERT_EQ(Labels{"seen"}, labels());
    EXPECT_EQ(w, sends[0].sender);
}

TEST_F(CameraTriggeredTest, DeactivatingSendsTheOnScreenEventOnceEvenOffScreenAndKeepsTheState) {
    CameraTriggered* w = watcher(farAway());
    tick();
    ASSERT_EQ(Labels{"left"}, labels());
    w->setActive(false);
    EXPECT_EQ((Labels{"left", "entered"}), labels());
    w->setActive(false);
    w->getNode()->setPosition(V2f(0.0f, 0.0f));
    ticks(3);
    EXPECT_EQ(2u, sends.size()) << "an inactive watcher neither sends nor looks";
    EXPECT_FALSE(w->insideCamera());
    w->getNode()->setPosition(farAway());
    w->setActive(true);
    ticks(3);
    EXPECT_EQ(2u, sends.size()) << "the stay outside had its event before the pause";
}

TEST_F(CameraTriggeredTest, AWatcherOnANodeThatStartsInactiveSendsItsOnScreenEventAtTheStart) {
    Node* node = nodeAt("sleeping", farAway());
    node->setActive(false);
    CameraTriggered::Def def;
    auto* w = load<CameraTriggered>(node, def);
    record(node, "enteredCamera", "entered");
    EXPECT_TRUE(sends.empty());
    startScene(node);
    ASSERT_EQ(Labels{"entered"}, labels());
    EXPECT_EQ(w, sends[0].sender);
    EXPECT_FALSE(w->isActive());
}

// Both watchers of a node start with "enteredCamera"; when the second one
// renames its own, the node's event goes, and with it the record the first
// one was given. The first keeps sending to whoever listens to that name.
TEST_F(CameraTriggeredTest, ASecondWatcherRemovingTheSharedEventLeavesTheFirstSoundAndSending) {
    Node* node = nodeAt("twice", V2f(0.0f, 0.0f));
    CameraTriggered::Def def;
    auto* first = load<CameraTriggered>(node, def);
    auto* second = load<CameraTriggered>(node, def);
    second->setOnScreenEvent(Symbol("secondSaw"));
    EventManager::instance().removeNodeEvent(node, "leftCamera");
    record(node, "enteredCamera", "entered");
    record(node, "secondSaw", "second");
    startScene(node);
    tick();
    ASSERT_EQ(2u, sends.size());
    std::vector<void*> senders{sends[0].sender, sends[1].sender};
    EXPECT_NE(std::find(senders.begin(), senders.end(), first), senders.end());
    EXPECT_NE(std::find(senders.begin(), senders.end(), second), senders.end());
    for (const ViewLogicSend& send : sends) EXPECT_EQ(send.sender == first ? "entered" : "second", send.what);

    // The off-screen event was removed before anyone listened: leaving
    // sends into nothing, and a listener that comes later hears the next.
    node->setPosition(farAway());
    tick();
    EXPECT_EQ(2u, sends.size());
    record(node, "leftCamera", "left");
    node->setPosition(V2f(0.0f, 0.0f));
    tick();
    node->setPosition(farAway());
    tick();
    sends.erase(sends.begin(), sends.begin() + 4);
    ASSERT_EQ((Labels{"left", "left"}), labels());
    EXPECT_NE(sends[0].sender, sends[1].sender);
}

// The named camera goes while the watcher lives: it then tests every
// camera, as for a name that no camera has.
TEST_F(CameraTriggeredTest, ACameraThatIsGoneCountsAsNoCamera) {
    cameraAt("sideCamera", V2f(10000.0f, 0.0f));
    CameraTriggered::Def def;
    def.useCamera = Symbol("sideCamera");
    CameraTriggered* w = watcher(V2f(0.0f, 0.0f), def);
    tick();
    ASSERT_EQ(Labels{"left"}, labels()) << "only the side camera counts";
    testing::internal::CaptureStdout();
    RenderManager::instance().clearCameras();
    testing::internal::GetCapturedStdout();
    cameraAt("camera1", V2f(0.0f, 0.0f));
    tick();
    EXPECT_EQ((Labels{"left", "entered"}), labels());
    EXPECT_TRUE(w->insideCamera());
}

} // namespace
} // namespace KestraneTest
