// The shaker through the engine's frames: which drawn nodes it collects,
// how far they tremble, and where they are when the intruders have gone.
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "Kestrane/environment/Shaker.h"
#include "components/logic/Trigger.h"
#include "components/motion/Sizer.h"
#include "components/rendering/PrimitiveRenderer.h"

using namespace TUL;
using TulvarGames::Shaker;

namespace {

// A frame of 1/60 s as f32 is a hair longer than 1/60, so the widest
// offset lies a hair beyond half the range.
constexpr f32 rounding = 1e-5f;

// Apart from the first test, which sends a body through a real trigger, the tests post the enter
// and exit events themselves, so they need no physics body and can check the shaker straight after
// each event.
class ShakerTest : public KestraneTest::CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        // With no gravity the intruder stays where it is put instead of falling out of the sensor.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }
    // A drawn node: a rectangle of that size, in that layer.
    static Node* drawn(const char* name, Layer::Value layer, V2f at, V2f size = V2f(2.0f, 2.0f)) {
        Node* node = Node::create(name, Symbol());
        node->setLayer(layer);
        node->setPosition(at);
        RectRenderer::Def def;
        def.size = size;
        ::testing::internal::CaptureStdout();
        // Whatever attaching the renderer prints is captured and dropped. Googletest allows one
        // stdout capture at a time, so this helper must not be called while another is running.
        attach<RectRenderer>(node, def);
        ::testing::internal::GetCapturedStdout();
        return node;
    }
    // The shaker's area, 20 by 20 around the origin, drawn in front of the
    // main layer itself; with a trigger on a sensor of the same size.
    Shaker* shaker(f32 amount, bool withTrigger = false) {
        // The area is itself a drawn node in layer 22 that overlaps itself, so it meets the
        // conditions for shaking and has to be left out by identity.
        area = drawn("area", 22, V2f(0.0f, 0.0f), V2f(20.0f, 20.0f));
        if (withTrigger) {
            auto* body = static_cast<Box2dBody*>(NodeUtils::addComponent(area, Box2dBody::s_componentType.id));
            body->setBodyType(b2_staticBody);
            // The box takes half sizes: 10 each way gives the 20 by 20 of the drawn rectangle.
            addBox(area, V2f(10.0f, 10.0f), 1.0f);
            attach<Trigger>(area, Trigger::Def());
        }
        Shaker::Def def;
        def.amount = amount;
        // Nodes meant to shake must exist before this call, because the tests read shakenNodes()
        // right after it without running a frame.
        return attach<Shaker>(area, def);
    }
    // Both helpers send to the area that shaker() sets, so shaker() has to be called first.
    void enter() { EventManager::instance().send(area, "onEnter", nullptr); }
    void leave() { EventManager::instance().send(area, "onExit", nullptr); }
    static std::vector<PoolHandle> handles(std::initializer_list<Node*> nodes) {
        std::vector<PoolHandle> out;
        for (Node* node : nodes) out.push_back(node->handle());
        return out;
    }
    static void expectAt(Node* node, V2f at) {
        // The comparison is exact: a node has to be back on its very coordinates, and adding and
        // subtracting offsets could leave a rounding residue.
        EXPECT_EQ(node->position().x, at.x) << node->fullName().c_str();
        EXPECT_EQ(node->position().y, at.y) << node->fullName().c_str();
    }
    Node* area = nullptr;
};

TEST_F(ShakerTest, OnlyDrawnNodesInFrontOfTheMainLayerThatOverlapItShake) {
    // The front node spans -10.5 to -8.5 in x and so crosses the area's edge at -10: a partial
    // overlap is enough. The faraway one starts at 49, well outside. The back and main nodes do
    // overlap, so their layer alone rules them out.
    struct Case {
        const char* name;
        Layer::Value layer;
        V2f at;
        bool shakes;
    } cases[] = {
        {"back", 0, V2f(1.0f, 1.0f), false},          {"main", Layer::main, V2f(2.0f, 1.0f), false},
        {"triggers", 22, V2f(3.0f, 1.0f), true},      {"front", 40, V2f(-9.5f, 9.5f), true},
        {"none", Layer::none, V2f(0.0f, -3.0f), true}, {"faraway", 22, V2f(50.0f, 0.0f), false},
    };
    std::vector<Node*> nodes;
    std::vector<PoolHandle> expected;
    for (const Case& c : cases) {
        nodes.push_back(drawn(c.name, c.layer, c.at));
        if (c.shakes) expected.push_back(nodes.back()->handle());
    }
    // A node in front with bounds of the same kind that draws nothing.
    Node* undrawn = Node::create("undrawn", Symbol());
    undrawn->setLayer(22);
    undrawn->setPosition(V2f(4.0f, 4.0f));
    Sizer::Def sized;
    sized.size = V2f(2.0f, 2.0f);
    // Layer, size and place would all qualify this node, so the missing renderer is the one thing
    // that keeps it out.
    attach<Sizer>(undrawn, sized);

    Shaker* shake = shaker(60.0f, true);
    EXPECT_EQ(shake->shakenNodes(), expected) << "in the order found; never its own node";

    // An intruder through the real trigger starts the trembling.
    Box2dBody* intruder = box("intruder", V2f(0.0f, 0.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    // A resting body may fall asleep, and Box2D does not update contacts between a sleeping body
    // and a static one. The later jump out of the sensor would then go unnoticed.
    intruder->setAllowSleep(false);
    ASSERT_TRUE(runUntil([&] { return shake->shaking(); }, 1.0));
    std::vector<bool> moved(std::size(cases), false);
    for (int f = 0; f < 30; ++f) {
        frame();
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            // Movement is gathered over all 30 frames, since the offset of a single frame may
            // happen to be zero.
            if (nodes[i]->position().x != cases[i].at.x) moved[i] = true;
            EXPECT_EQ(nodes[i]->position().y, cases[i].at.y);
        }
        expectAt(area, V2f(0.0f, 0.0f));
        expectAt(undrawn, V2f(4.0f, 4.0f));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(moved[i], cases[i].shakes) << cases[i].name;

    // The jump itself reports no exit; the contact ends in a later step, hence the wait.
    intruder->b2body()->SetTransform(b2Vec2(100.0f, 100.0f), 0.0f);
    ASSERT_TRUE(runUntil([&] { return !shake->shaking(); }, 1.0));
    for (std::size_t i = 0; i < std::size(cases); ++i) expectAt(nodes[i], cases[i].at);
}

TEST_F(ShakerTest, WithNothingInFrontAnEntryChangesNothing) {
    Node* behind = drawn("behind", Layer::main, V2f(1.0f, 2.0f));
    // This node spans -41 to -39, clear of the area, while the other overlaps it but lies in the
    // main layer: each fails one condition.
    Node* away = drawn("away", 30, V2f(-40.0f, 2.0f));
    Shaker* shake = shaker(60.0f);
    EXPECT_TRUE(shake->shakenNodes().empty());
    enter();
    run(0.25);
    expectAt(behind, V2f(1.0f, 2.0f));
    expectAt(away, V2f(-40.0f, 2.0f));
    expectAt(area, V2f(0.0f, 0.0f));
}

TEST_F(ShakerTest, TheTremblingStaysWithinHalfTheAmountPerSecondOfFrameTime) {
    // The range is the amount times the frame time, centred on the rest place: 60 / 60 = 1 gives
    // 0.5 to either side, 6 / 60 = 0.1 gives 0.05.
    struct Case {
        f32 amount;
        f32 widest;
    } cases[] = {{0.0f, 0.0f}, {60.0f, 0.5f + rounding}, {6.0f, 0.05f + rounding}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        // From here until shaker() runs again, area points to a destroyed node, so enter() must
        // not come earlier.
        Node::destroyAll();
        taps.clear();
        Node* a = drawn("a", 22, V2f(3.0f, -2.0f));
        Node* b = drawn("b", 45, V2f(-4.0f, 6.5f));
        shaker(c.amount);
        enter();
        bool trembled = false;
        for (int f = 0; f < 120; ++f) {
            frame();
            for (auto [node, rest] : {std::pair{a, V2f(3.0f, -2.0f)}, std::pair{b, V2f(-4.0f, 6.5f)}}) {
                const f32 dx = node->position().x - rest.x;
                EXPECT_LE(std::fabs(dx), c.widest);
                EXPECT_EQ(node->position().y, rest.y);
                trembled = trembled || dx != 0.0f;
            }
        }
        EXPECT_EQ(trembled, c.amount > 0.0f);
        leave();
        // No frame runs between the exit and this check: leaving itself puts the nodes back.
        expectAt(a, V2f(3.0f, -2.0f));
        expectAt(b, V2f(-4.0f, 6.5f));
    }
}

TEST_F(ShakerTest, ANodeDestroyedWhileShakingIsSkippedAndTheOthersGoOn) {
    Node* doomed = drawn("doomed", 22, V2f(1.0f, 1.0f));
    Node* stays = drawn("stays", 22, V2f(-1.0f, -1.0f));
    Shaker* shake = shaker(60.0f);
    ASSERT_EQ(shake->shakenNodes(), handles({doomed, stays}));
    enter();
    run(0.1);
    Node::destroy(doomed, true);
    // The next node takes the freed slot: it is not the shaken one.
    Node* newcomer = drawn("newcomer", 22, V2f(5.0f, 5.0f));
    bool moved = false;
    for (int f = 0; f < 30; ++f) {
        frame();
        moved = moved || stays->position().x != -1.0f;
        expectAt(newcomer, V2f(5.0f, 5.0f));
    }
    EXPECT_TRUE(moved);
    leave();
    expectAt(stays, V2f(-1.0f, -1.0f));
    expectAt(newcomer, V2f(5.0f, 5.0f));
}

TEST_F(ShakerTest, OverlappingIntrudersShakeUntilTheLastLeavesAndKeepTheFirstRestPlaces) {
    // '+' is an entry, '-' an exit; after each event: shaking or not.
    struct Case {
        const char* events;
        const char* shakingAfter;
    } cases[] = {
        {"++--", "yyyn"},
        {"++-+--", "yyyyyn"},
        {"+-+-", "ynyn"},
        {"-+-", "nyn"},  // an exit with nobody inside counts for nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        Node::destroyAll();
        taps.clear();
        Node* leaf = drawn("leaf", 22, V2f(2.0f, 3.0f));
        Shaker* shake = shaker(60.0f);
        for (std::size_t i = 0; c.events[i]; ++i) {
            if (c.events[i] == '+')
                enter();
            else
                leave();
            EXPECT_EQ(shake->shaking(), c.shakingAfter[i] == 'y') << "after event " << i;
            // The leaf trembles before the next event comes.
            run(0.1);
        }
        // The second entry of "++--" comes while the leaf is displaced. Were the rest place
        // recorded again then, the leaf would end up beside (2, 3).
        expectAt(leaf, V2f(2.0f, 3.0f));
    }
}

TEST_F(ShakerTest, TheAmountIsSavedAndLoaded) {
    Shaker* shake = shaker(2.5f);
    // The caller owns the definition from createDef() and frees it here, while the one from
    // defaultDef() is merely read.
    std::unique_ptr<Component::Def> saved(shake->createDef());
    EXPECT_EQ(static_cast<const Shaker::Def*>(saved.get())->amount, 2.5f);
    EXPECT_EQ(static_cast<const Shaker::Def*>(shake->defaultDef())->amount, 1.0f);
}

} // namespace
