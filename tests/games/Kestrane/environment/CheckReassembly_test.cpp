// The reassembly check after a real break: a BreakOnCollision splits a
// column of three boxes into pieces on a world without gravity, the check
// records them from the bottom up, waits until they are pulled apart and
// counts them back, one frame at a time, as they come to rest in place.
#include "Kestrane/environment/CheckReassembly.h"

#include <string>
#include <tinyxml.h>
#include "components/box2d/BreakOnCollision.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Spawner.h"
#include "core/TemplateManager.h"

namespace KestraneTest {
namespace {

using TUL::Box2dBody;
using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
using TulvarGames::CheckReassembly;

class CheckReassemblyTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        TUL::Box2dManager::setGravity(V2f(0.0f, 0.0f));
        TUL::TemplateManager::instance().clear();
        templates.Parse("<root><node templateName=\"sliver\" /></root>");
        ASSERT_FALSE(templates.Error());
        TUL::TemplateManager::instance().load(templates.RootElement()->FirstChildElement(), Symbol("level"));
    }
    void TearDown() override {
        Node::destroyAll();
        TUL::TemplateManager::instance().clear();
        CollisionWorldFixture::TearDown();
    }

    // A column at (0, 10) of boxes one unit high, listed top first so that
    // the break makes them in the opposite order of their heights; the
    // checker with tolerance 2.5 (2.75 apart) and 0.25 of rotation.
    CheckReassembly* column(int boxes, bool withSpawner) {
        Box2dBody* body = box("column", V2f(0.0f, 10.0f), V2f(0.0f, 0.0f), b2_dynamicBody);
        Node* node = body->getNode();
        for (int i = boxes - 1; i >= 0; --i) {
            const float y0 = 2.0f * static_cast<float>(i);
            addPolygon(node, {V2f(-0.5f, y0), V2f(0.5f, y0), V2f(0.5f, y0 + 1.0f), V2f(-0.5f, y0 + 1.0f)}, 1.0f);
        }
        CheckReassembly::Def def;
        def.positionTolerance = V2f(2.5f, 2.5f);
        def.rotationTolerance = 0.25f;
        auto* check = attach<CheckReassembly>(node, def);
        if (withSpawner) {
            TUL::Spawner::Def spawn;
            spawn.name = Symbol("assembledSliverSpawner");
            spawn.templateName = Symbol("sliver");
            attach<TUL::Spawner>(node, spawn);
        }
        breaker = attach<TUL::BreakOnCollision>(node, TUL::BreakOnCollision::Def());
        assembled = &listen(node, "assembled");
        arrivals = &listen(node, "assemblePart");
        return check;
    }
    // The break, then "break" with the breaking component, as level data
    // routes it.
    void breakIt() {
        breaker->breakApart();
        TUL::EventManager::instance().send(breaker->getNode(), "break", breaker);
    }
    Box2dBody* piece(CheckReassembly* check, std::size_t index) const {
        return Box2dBody::fromHandle(check->pieces().at(index).body);
    }
    // Moves the piece by the offset from where it lay at the break, awake.
    void moveBy(CheckReassembly* check, std::size_t index, V2f by) {
        Box2dBody* body = piece(check, index);
        const V2f at = rest.at(index);
        body->setPosition(V2f(at.x + by.x, at.y + by.y));
        body->setVelocity(V2f(0.0f, 0.0f));
        body->setAwake(true);
    }
    void remember(CheckReassembly* check) {
        rest.clear();
        for (std::size_t i = 0; i < check->pieces().size(); ++i) rest.push_back(piece(check, i)->position());
    }
    bool asleep(CheckReassembly* check, std::size_t index) const { return !piece(check, index)->b2body()->IsAwake(); }
    bool allAsleep(CheckReassembly* check) const {
        for (std::size_t i = 0; i < check->pieces().size(); ++i)
            if (!asleep(check, i)) return false;
        return true;
    }

    TiXmlDocument templates;
    TUL::BreakOnCollision* breaker = nullptr;
    std::vector<void*>* assembled = nullptr;
    std::vector<void*>* arrivals = nullptr;
    std::vector<V2f> rest;
};

TEST_F(CheckReassemblyTest, TheBreakRecordsThePiecesFromTheBottomUpWithTheirOffsets) {
    CheckReassembly* check = column(3, false);
    breakIt();
    ASSERT_EQ(3u, check->pieces().size());
    EXPECT_TRUE(check->armed());
    EXPECT_TRUE(check->isActive());
    float last = -1e9f;
    for (std::size_t i = 0; i < 3; ++i) {
        const float y = piece(check, i)->massCenter().y;
        EXPECT_LT(last, y) << i;
        last = y;
        EXPECT_EQ(i == 0, check->pieces()[i].isAnchor);
        EXPECT_EQ(i == 0, check->pieces()[i].reported);
    }
    EXPECT_NEAR(-2.0f, check->pieces()[1].offset.y, 1e-5f);
    EXPECT_NEAR(0.0f, check->pieces()[1].offset.x, 1e-5f);
}

TEST_F(CheckReassemblyTest, NothingCountsUntilAnAwakePieceIsMoreThanElevenTenthsOfTheToleranceAway) {
    CheckReassembly* check = column(2, false);
    breakIt();
    remember(check);
    // Everything in place and at rest: still nothing, the pieces were never apart.
    ASSERT_TRUE(runUntil([&] { return allAsleep(check); }, 3.0));
    frame();
    EXPECT_FALSE(check->pulledApart());
    EXPECT_EQ(0u, check->placedCount());
    EXPECT_TRUE(assembled->empty());

    struct Row {
        V2f by;
        bool apart;
    };
    for (const Row& row : {Row{V2f(2.75f, 0.0f), false}, Row{V2f(0.0f, -2.75f), false}, Row{V2f(2.875f, 0.0f), true}}) {
        SCOPED_TRACE(row.by.x + row.by.y);
        moveBy(check, 1, row.by);
        check->update(TUL::UpdatePhase::FrameRender);
        EXPECT_EQ(row.apart, check->pulledApart());
    }
}

TEST_F(CheckReassemblyTest, APieceIsAnnouncedInItsFirstFrameAtRestInPlaceAndAgainAfterLeavingAndComingBack) {
    CheckReassembly* check = column(3, false);
    breakIt();
    remember(check);
    moveBy(check, 1, V2f(8.0f, 0.0f));
    moveBy(check, 2, V2f(-8.0f, 0.0f));
    frame();
    ASSERT_TRUE(check->pulledApart());

    // Back in place but awake: not yet.
    moveBy(check, 1, V2f(0.0f, 0.0f));
    check->update(TUL::UpdatePhase::FrameRender);
    EXPECT_TRUE(arrivals->empty());
    ASSERT_TRUE(runUntil([&] { return !arrivals->empty(); }, 3.0));
    EXPECT_TRUE(asleep(check, 1));
    EXPECT_EQ(check, arrivals->front());
    run(0.5);
    EXPECT_EQ(1u, arrivals->size());

    // Woken in place it stays announced; taken away and brought back it
    // is announced again.
    piece(check, 1)->setAwake(true);
    run(1.0);
    EXPECT_EQ(1u, arrivals->size());
    moveBy(check, 1, V2f(5.0f, 0.0f));
    frame();
    moveBy(check, 1, V2f(0.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return arrivals->size() == 2; }, 3.0));
    EXPECT_TRUE(assembled->empty());
}

TEST_F(CheckReassemblyTest, TheWholeMovedTogetherCountsAndTheSpawnerGivesItsRewardAtTheTopPiece) {
    struct Row {
        const char* what;
        bool spawner;
    };
    for (const Row& row : {Row{"with the spawner", true}, Row{"without it", false}}) {
        SCOPED_TRACE(row.what);
        CheckReassembly* check = column(3, row.spawner);
        breakIt();
        remember(check);
        moveBy(check, 2, V2f(6.0f, 0.0f));
        frame();
        ASSERT_TRUE(check->pulledApart());
        // The same layout, five units to the right and three up: offsets
        // are measured from piece to piece.
        for (std::size_t i = 0; i < 3; ++i) moveBy(check, i, V2f(5.0f, 3.0f));
        const std::size_t spawnedBefore = Node::spawnedRootNodes().size();
        ASSERT_TRUE(runUntil([&] { return !assembled->empty(); }, 3.0));
        EXPECT_EQ(check, assembled->front());
        EXPECT_EQ(2u, arrivals->size());
        EXPECT_EQ(3u, check->placedCount());
        if (row.spawner) {
            ASSERT_EQ(spawnedBefore + 1, Node::spawnedRootNodes().size());
            const V2f top = piece(check, 2)->massCenter();
            const V2f at = Node::spawnedRootNodes().back()->position();
            EXPECT_NEAR(top.x, at.x, 1e-4f);
            EXPECT_NEAR(top.y, at.y, 1e-4f);
        } else {
            EXPECT_EQ(spawnedBefore, Node::spawnedRootNodes().size());
        }
        run(0.5);
        EXPECT_EQ(1u, assembled->size());
        Node::destroyAll();
        taps.clear();
    }
}

TEST_F(CheckReassemblyTest, TheRecordedRotationsAreAbsoluteAndInclusive) {
    CheckReassembly* check = column(2, false);
    breakIt();
    remember(check);
    moveBy(check, 1, V2f(6.0f, 0.0f));
    frame();
    ASSERT_TRUE(check->pulledApart());
    moveBy(check, 1, V2f(0.0f, 0.0f));
    piece(check, 1)->setAngle(0.3125f);
    ASSERT_TRUE(runUntil([&] { return allAsleep(check); }, 3.0));
    run(0.2);
    EXPECT_TRUE(assembled->empty());
    piece(check, 1)->setAngle(0.25f);
    piece(check, 1)->setAwake(true);
    ASSERT_TRUE(runUntil([&] { return !assembled->empty(); }, 3.0));
}

TEST_F(CheckReassemblyTest, APieceThatIsGoneIsNeverInPlaceAndASinglePieceNeverCompletes) {
    CheckReassembly* check = column(3, false);
    breakIt();
    remember(check);
    moveBy(check, 2, V2f(6.0f, 0.0f));
    frame();
    ASSERT_TRUE(check->pulledApart());
    Node::destroy(piece(check, 2)->getNode(), true);
    run(2.0);
    EXPECT_TRUE(assembled->empty());
    EXPECT_EQ(2u, check->placedCount());

    Node::destroyAll();
    taps.clear();
    CheckReassembly* single = column(1, false);
    breakIt();
    ASSERT_EQ(1u, single->pieces().size());
    run(2.0);
    EXPECT_TRUE(assembled->empty());
    EXPECT_FALSE(single->pulledApart());
}

} // namespace
} // namespace KestraneTest
