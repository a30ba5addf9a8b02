// The playable character: its tag and slot colour (and an ID with no slot),
// the sliver indicator's choice of target, its placement, rotation and
// scale, and the end of each indicator by its own task.
#include <gtest/gtest.h>

#include <tinyxml.h>
#include <cmath>
#include <string>
#include <vector>

#include "Kestrane/GameState.h"
#include "Kestrane/collectibles/Shard.h"
#include "Kestrane/collectibles/Sliver.h"
#include "Kestrane/gameplay/Incal.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "componentsystem/ComponentManager.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeTestSupport.h"
#include "core/SceneState.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {
namespace {

using namespace TUL;
namespace Game = TulvarGames;

constexpr f32 characterPi = 3.14159265358979f;

// Runs each test on the engine's global managers, with a clock that stands still until a test
// moves it. The usual path is character(), which puts a bird in the scene, then call(), which
// makes it choose a target and create an indicator, then frame(), which lets the indicator follow,
// and runTasksAt(), which ends it. The character keeps only handles to its indicator and target,
// so the tests look both up through Node::get.
class PlayableCharacterTest : public NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        SceneState::setLoadState(SceneState::Running);
        Game::initGameState();
        m_now = 0.0;
        // The lambda holds this fixture's pointer while the task manager is a singleton that lives
        // on, so TearDown has to take the source away again.
        TaskManager::instance().setTimeSource([this] { return m_now; });
        TemplateManager::instance().clear();
        // The character builds its indicator from the template of this name. The three times add
        // up to 0.5 + 0.25 + 1.25 = 2 seconds, and the test of the indicators' ends counts on that
        // sum.
        loadTemplate("<node templateName=\"sliverIndicatorParticles\">"
                     "<ParticleSystem lifetime=\"0.5\" lifetimeRange=\"0.25\" duration=\"1.25\" /></node>");
    }
    void TearDown() override {
        // The nodes go first, while the tasks, the templates and the game state they may use still
        // exist. The base fixture is taken down last, in the reverse order of SetUp.
        Node::destroyAll();
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        TemplateManager::instance().clear();
        Game::releaseGameState();
        Game::resetPlayers();
        NodeFixture::TearDown();
    }
    static void loadTemplate(const char* xml) {
        TiXmlDocument document;
        document.Parse(xml);
        // A failed assertion returns from this helper only, so the calling test carries on without
        // the template.
        ASSERT_NE(nullptr, document.RootElement());
        TemplateManager::instance().load(document.RootElement(), Symbol());
    }
    static Node* at(const char* name, V2f position) {
        Node* node = make(name);
        node->setPosition(position);
        return node;
    }
    // A character brought into the running scene.
    static Game::PlayableCharacter* character(V2f position) {
        // The component is added before initialize, so it goes through the stages together with
        // its node. No Def is read here, so the character has its default ID and scale. The node
        // owns the returned pointer, which is dead after Node::destroyAll; loops that clear the
        // scene must fetch a new one.
        Node* node = at("bird", position);
        auto* made = addTo<Game::PlayableCharacter>(node);
        node->initialize(nullptr);
        return made;
    }
    // Whatever the event prints is swallowed. Google Test allows one stderr capture at a time, so
    // this must not be called inside another capture.
    static void call(Game::PlayableCharacter* who) {
        testing::internal::CaptureStderr();
        EventManager::instance().send(who->getNode(), "call", nullptr);
        testing::internal::GetCapturedStderr();
    }
    static void frame() { ComponentManager::update(static_cast<i32>(UpdatePhase::FrameAnimation)); }
    void runTasksAt(f64 time) {
        // The clock has to move before the update, or the tasks would still be judged by the
        // earlier time.
        m_now = time;
        TaskManager::instance().update();
    }
    // Gives null once the indicator's node is gone, even though the character still holds the old
    // handle.
    static Node* shown(const Game::PlayableCharacter* who) { return Node::get(who->indicator); }
    // Counts every particle system that still sits on a node, whichever character or call it came
    // from. This finds indicators that the character no longer points to.
    static u32 indicatorCount() {
        u32 count = 0;
        for (Component* c : ComponentManager::getAllComponents(ParticleSystem::s_componentType.id))
            if (c->getNode()) ++count;
        return count;
    }

    f64 m_now = 0.0;
};

TEST_F(PlayableCharacterTest, StageTwoTagsThePlayerAndPublishesTheColourOfItsSlot) {
    Node* node = make("bird");
    Game::PlayableCharacter::Def def;
    def.characterID = 3;
    def.color = color4f(0.25f, 0.5f, 0.75f, 1.0f);
    auto* made = addTo<Game::PlayableCharacter>(node);
    ASSERT_NE(nullptr, made);
    // The Def goes in before initialize, because the slot's colour is published during the stages
    // from characterID and color.
    made->readDef(&def, false);
    node->initialize(nullptr);
    EXPECT_TRUE(node->hasAnyTag(Game::PlayableCharacter::playerTag));
    // The exact value shows that the player tag is bit 0 and that no other tag was set along with
    // it.
    EXPECT_EQ(1u, node->tags());
    EXPECT_EQ(color4f(0.25f, 0.5f, 0.75f, 1.0f), Game::playerSlots[3].colour);
    EXPECT_TRUE(made->indicator.isNull());
    EXPECT_FALSE(made->hasPlayer());
    // Player 0 takes character 3. The answer of hasPlayer changes without a new initialize, so it
    // follows the current assignment and is not fixed at start-up.
    Game::assignPlayer(0, 3);
    EXPECT_TRUE(made->hasPlayer());
}

TEST_F(PlayableCharacterTest, AnIdBeyondTheSlotsColoursNoSlotButTheNodeIsStillTagged) {
    // The slots are global, so their colours are copied first and compared afterwards; a stray
    // write to any slot would show.
    Game::PlayerSlot before[Game::playerSlotCount];
    for (u32 i = 0; i < Game::playerSlotCount; ++i) before[i] = Game::playerSlots[i];
    // 5 lies just past the slots. 4000000000 does not fit a signed 32-bit number and would turn
    // into -294967296 there, so a signed comparison with the slot count would wrongly let it
    // through.
    for (u32 id : {5u, 4000000000u}) {
        SCOPED_TRACE(id);
        Node* node = make("stranger");
        Game::PlayableCharacter::Def def;
        def.characterID = id;
        def.color = color4f(0.1f, 0.2f, 0.3f, 0.4f);
        // The capture spans adding, reading and initializing, so the test does not fix which of
        // these steps prints the message. The null check waits until the capture is closed, since
        // an early return would leave it open for the next test.
        testing::internal::CaptureStderr();
        auto* made = addTo<Game::PlayableCharacter>(node);
        if (made) made->readDef(&def, false);
        node->initialize(nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_NE(nullptr, made);
        EXPECT_NE(std::string::npos, said.find("is no player slot")) << said;
        EXPECT_TRUE(node->hasAnyTag(Game::PlayableCharacter::playerTag));
        EXPECT_FALSE(made->hasPlayer());
        for (u32 i = 0; i < Game::playerSlotCount; ++i) EXPECT_EQ(before[i].colour, Game::playerSlots[i].colour) << i;
    }
}

// Distance decides first. At equal distance slivers come before shards and shards before incals,
// and within one kind the earlier one wins.
TEST_F(PlayableCharacterTest, TheIndicatorPointsAtTheNearestCandidateFirstInListOrder) {
    struct Candidate {
        const char* kind;  // "sliver", "shard", "incal"
        V2f position;
        // A dispensed sliver, an inactive shard or incal.
        bool skipped;
    };
    struct Row {
        const char* what;
        std::vector<Candidate> candidates;
        // The chosen candidate's index; -1: no indicator.
        int chosen;
    };
    // In the first row both candidates are 10 away and the shard is created first, yet index 1,
    // the sliver, is expected: the kind breaks the tie, not the order of creation. Skipped
    // candidates stand at distance 1, so they would win if they were counted. A target at distance
    // 0 gives no indicator at all.
    const Row rows[] = {
        {"a tie goes to the sliver", {{"shard", V2f(-10, 0), false}, {"sliver", V2f(10, 0), false}}, 1},
        {"a tie of shard and incal goes to the shard", {{"incal", V2f(0, -10), false}, {"shard", V2f(0, 10), false}}, 1},
        {"a tie of two slivers goes to the first", {{"sliver", V2f(0, 4), false}, {"sliver", V2f(4, 0), false}}, 0},
        {"the nearer wins", {{"sliver", V2f(30, 0), false}, {"incal", V2f(0, 20), false}}, 1},
        {"a skipped sliver is never chosen", {{"sliver", V2f(1, 0), true}, {"shard", V2f(50, 0), false}}, 1},
        {"a skipped shard is never chosen", {{"shard", V2f(1, 0), true}, {"sliver", V2f(50, 0), false}}, 1},
        {"a skipped incal is never chosen", {{"incal", V2f(1, 0), true}, {"incal", V2f(0, 60), false}}, 1},
        {"nothing but skipped ones", {{"sliver", V2f(1, 0), true}, {"incal", V2f(0, 1), true}}, -1},
        {"a target on the character", {{"shard", V2f(0, 0), false}}, -1},
        {"no candidate", {}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Candidates left from the previous row would still be found and could win, so each row
        // starts from an empty scene with a new bird.
        Node::destroyAll();
        Game::PlayableCharacter* bird = character(V2f(0, 0));
        std::vector<Node*> nodes;
        for (const Candidate& c : row.candidates) {
            Node* node = at(c.kind, c.position);
            nodes.push_back(node);
            const std::string kind = c.kind;
            if (kind == "sliver") {
                addTo<Game::Sliver>(node)->wasDispensed = c.skipped;
            } else if (kind == "shard") {
                // This switches off the component and leaves its node active; a sliver on an
                // inactive node has its own test below.
                addTo<Game::Shard>(node)->setActive(!c.skipped);
            } else {
                addTo<Game::Incal>(node)->setActive(!c.skipped);
            }
        }
        call(bird);
        if (row.chosen < 0) {
            EXPECT_TRUE(bird->indicator.isNull());
            // The null handle alone would not show an indicator that was created and then
            // forgotten, so the particle systems are counted too.
            EXPECT_EQ(0u, indicatorCount());
            continue;
        }
        Node* indicator = shown(bird);
        ASSERT_NE(nullptr, indicator);
        EXPECT_EQ(nodes[row.chosen], Node::get(bird->indicatorTarget));
        // The bird stands at the origin, so the middle between both ends is half the target's
        // position: an incal at (0, 20) puts the indicator at (0, 10).
        EXPECT_EQ(row.candidates[row.chosen].position * 0.5f, indicator->position());
    }
}

// Every call chooses afresh. The marker is 5 away and the piece 40, so the piece is chosen only
// while the incal is off, and the second call replaces the stored target.
TEST_F(PlayableCharacterTest, AnIncalIsATargetOnlyWhileItIsActive) {
    Game::PlayableCharacter* bird = character(V2f(0, 0));
    Node* marker = at("marker", V2f(5, 0));
    auto* incal = addTo<Game::Incal>(marker);
    Node* piece = at("piece", V2f(0, 40));
    addTo<Game::Shard>(piece);
    incal->setActive(false);
    call(bird);
    EXPECT_EQ(piece, Node::get(bird->indicatorTarget));
    incal->setActive(true);
    call(bird);
    EXPECT_EQ(marker, Node::get(bird->indicatorTarget));
}

TEST_F(PlayableCharacterTest, ASliverOnAnInactiveNodeIsSkipped) {
    Game::PlayableCharacter* bird = character(V2f(0, 0));
    Node* hidden = at("hidden", V2f(1, 0));
    addTo<Game::Sliver>(hidden);
    // Only the node is switched off here, not the sliver on it. The other sliver is 90 away and
    // still chosen.
    hidden->setActive(false);
    Node* far = at("far", V2f(0, 90));
    addTo<Game::Sliver>(far);
    call(bird);
    EXPECT_EQ(far, Node::get(bird->indicatorTarget));
}

// The angle is that of the vector from the target to the character. A target at (0, -10) gives (0,
// 10), so pi / 2; one at (10, 0) gives (-10, 0), so pi. The numbers are compared directly, so -pi
// would fail although it points the same way. The angle must be right at once after the call and
// again after a frame.
TEST_F(PlayableCharacterTest, TheIndicatorLiesAlongTheLineFromTheTarget) {
    struct Row {
        V2f target;
        f32 rotation;
    };
    // The character stands at (0, 0); the line runs from the target to it.
    const Row rows[] = {{V2f(0, -10), characterPi / 2}, {V2f(0, 10), -characterPi / 2}, {V2f(10, 0), characterPi}, {V2f(-10, 0), 0.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.target.x) + "," + std::to_string(row.target.y));
        Node::destroyAll();
        Game::PlayableCharacter* bird = character(V2f(0, 0));
        addTo<Game::Shard>(at("shard", row.target));
        call(bird);
        ASSERT_NE(nullptr, shown(bird));
        EXPECT_NEAR(row.rotation, shown(bird)->rotation(), 1e-5f);
        frame();
        EXPECT_NEAR(row.rotation, shown(bird)->rotation(), 1e-5f);
        EXPECT_EQ(row.target * 0.5f, shown(bird)->position());
    }
}

TEST_F(PlayableCharacterTest, TheIndicatorScalesWithTheDistanceBetweenItsEnds) {
    struct Row {
        V4f scale;
        f32 distance;
        f32 expected;
    };
    // The four values are near distance, far distance, near scale and far scale. At 101 the way
    // covered is (101 - 2) / (200 - 2) = 0.5, so the scale is 0.3 + 0.5 * 19.7 = 10.15. Below 2
    // and above 200 it stays at the end values.
    const V4f standard(2.0f, 200.0f, 0.3f, 20.0f);
    const Row rows[] = {
        {standard, 1.0f, 0.3f},    {standard, 2.0f, 0.3f},  {standard, 101.0f, 10.15f},
        {standard, 200.0f, 20.0f}, {standard, 350.0f, 20.0f},
        // Near and far at one distance: always the far scale.
        {V4f(50.0f, 50.0f, 1.0f, 4.0f), 10.0f, 4.0f}, {V4f(50.0f, 50.0f, 1.0f, 4.0f), 90.0f, 4.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.distance);
        Node::destroyAll();
        Game::PlayableCharacter* bird = character(V2f(0, 0));
        bird->sliverIndicatorScale = row.scale;
        // The call sees the target 500 away, so a scale computed only at that moment would not fit
        // the short rows; the frame has to compute it again.
        Node* target = at("sliver", V2f(0, 500));
        addTo<Game::Sliver>(target);
        call(bird);
        ASSERT_NE(nullptr, shown(bird));
        // The target moves; the indicator follows in the frame.
        target->setPosition(V2f(row.distance, 0));
        frame();
        EXPECT_NEAR(row.expected, shown(bird)->getComponent<ParticleSystem>()->scale.y, 1e-4f);
        EXPECT_EQ(V2f(row.distance * 0.5f, 0), shown(bird)->position());
    }
}

// The first indicator lives from 1 to 3 seconds and the second from 2 to 4, so they overlap, and
// each end can be seen on its own.
TEST_F(PlayableCharacterTest, OnlyTheNewestIndicatorFollowsAndEachEndsByItsOwnTask) {
    Game::PlayableCharacter* bird = character(V2f(0, 0));
    addTo<Game::Sliver>(at("sliver", V2f(0, 40)));
    runTasksAt(1.0);
    call(bird);
    Node* first = shown(bird);
    ASSERT_NE(nullptr, first);
    // The second call overwrites the character's handle, so the first one is kept here to follow
    // that node to its end.
    const PoolHandle firstHandle = first->handle();
    runTasksAt(2.0);
    call(bird);
    Node* second = shown(bird);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_EQ(2u, indicatorCount());

    bird->getNode()->setPosition(V2f(20, 0));
    frame();
    // The first indicator stays at the middle of the old line. The second moves to the middle of
    // (20, 0) and (0, 40), which is (10, 20).
    EXPECT_EQ(V2f(0, 20), first->position());
    EXPECT_EQ(V2f(10, 20), second->position());

    // lifetime + lifetimeRange + duration = 2 s after each call.
    runTasksAt(2.99);
    EXPECT_NE(nullptr, Node::get(firstHandle));
    runTasksAt(3.0);
    // The pending changes are carried out before the handle is looked up, so that a node the task
    // has given up is really gone.
    Node::processPendingChanges();
    EXPECT_EQ(nullptr, Node::get(firstHandle));
    EXPECT_EQ(second, shown(bird));
    runTasksAt(4.0);
    Node::processPendingChanges();
    EXPECT_EQ(nullptr, shown(bird));
    EXPECT_EQ(0u, indicatorCount());
    // A dead indicator is left alone.
    frame();
}

TEST_F(PlayableCharacterTest, WithoutTheTemplateOrItsTargetTheCallDoesNothing) {
    Game::PlayableCharacter* bird = character(V2f(0, 0));
    Node* target = at("shard", V2f(5, 5));
    addTo<Game::Shard>(target);
    call(bird);
    ASSERT_NE(nullptr, shown(bird));
    const V2f placed = shown(bird)->position();
    // Only the target goes; the indicator stays alive at (2.5, 2.5). The bird then moves far off,
    // so an indicator that still followed would show it.
    Node::destroy(target, false);
    Node::processPendingChanges();
    bird->getNode()->setPosition(V2f(100, 100));
    frame();
    EXPECT_EQ(placed, shown(bird)->position());

    TemplateManager::instance().clear();
    Node::destroyAll();
    bird = character(V2f(0, 0));
    // A valid target is in reach again, so the missing template is the only reason for no
    // indicator.
    addTo<Game::Shard>(at("shard", V2f(5, 5)));
    call(bird);
    EXPECT_TRUE(bird->indicator.isNull());
}

} // namespace
} // namespace KestraneTest
