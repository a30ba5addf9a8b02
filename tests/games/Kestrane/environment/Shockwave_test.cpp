// The shock wave on a real world: a kinematic square that grows every
// fixed step, turns its contacts into pushes away from its centre and
// damages living tagged creatures from the task pass at the end of the
// frame, until it is larger than its end marker.
#include <cmath>
#include <map>
#include "HazardTestSupport.h"
#include "Kestrane/GameTags.h"
#include "Kestrane/environment/Shockwave.h"
#include "components/logic/NodeFilter.h"
#include "core/NodeUtils.h"

using namespace TUL;
using KestraneTest::HazardWorldFixture;
using TulvarGames::Damage;
using TulvarGames::Shockwave;

namespace {

constexpr u64 aliveTag = TulvarGames::GameTag::alive;
constexpr u64 creatureTag = TulvarGames::GameTag::creature;

class ShockwaveTest : public HazardWorldFixture {
protected:
    // A wave at the origin: a kinematic body whose solid square of half
    // size 1 grows with the node's scale, and, unless markerWidth is 0, a
    // first child whose square path is that wide. With a filter name the
    // fixture carries that name and a node filter of that name keeps out
    // the nodes tagged "rock".
    Shockwave* wave(f32 markerWidth, Shockwave::Def def = Shockwave::Def(), const char* filterName = "") {
        Node* node = Node::create("wave", Symbol());
        if (markerWidth > 0.0f) {
            Node* marker = Node::create("marker", Symbol());
            node->addChild(marker->handle());
            const f32 h = markerWidth * 0.5f;
            addPath(marker, {V2f(-h, -h), V2f(h, -h), V2f(h, h), V2f(-h, h)});
            markerNode = marker;
        }
        auto* body = attach<Box2dBody>(node, Box2dBody::Def());
        body->setBodyType(b2_kinematicBody);
        // The wave's own path: its first child is the marker alone.
        addPath(node, {V2f(-1.0f, -1.0f), V2f(1.0f, -1.0f), V2f(1.0f, 1.0f), V2f(-1.0f, 1.0f)});
        if (*filterName) {
            NodeFilter::Def filter;
            filter.name = Symbol(filterName);
            filter.tags = {FixedSymbol("rock")};
            filter.exclude = true;
            attach<NodeFilter>(node, filter);
        }
        auto* fixture = add<Box2dFixture>(node);
        Box2dFixture::Def fixtureDef;
        fixtureDef.name = Symbol(filterName);
        fixture->readDef(&fixtureDef, false);
        fixture->setCollisionCategoryBits(1);
        fixture->setCollisionMaskBits(0xFFFF);
        refreshPaths(node);
        fixture->setInitStage(2);
        waveNode = node;
        return attach<Shockwave>(node, def);
    }
    static Shockwave::Def tagged(std::vector<FixedSymbol> tags) {
        Shockwave::Def def;
        def.damageTags = std::move(tags);
        return def;
    }
    // A dynamic box of half size 0.5 (mass 1) with the tags.
    Node* victim(V2f at, u64 tags, f32 density = 1.0f) {
        Box2dBody* body = ball("victim", at, density);
        body->getNode()->addTags(tags, false);
        return body->getNode();
    }
    // Counts the wave's contacts with the node per engine step.
    std::map<u32, int>& contactsWith(Node* node) {
        onEvent(waveNode, "onPreSolveCollision", [this, node](void* payload) {
            const auto& info = *static_cast<const ContactInfo*>(payload);
            if (info.otherBody && info.otherBody->getNode() == node) ++contacts[engine.stepCount()];
        });
        return contacts;
    }
    // Fixed steps with the frame's passes until the node has touched the
    // wave; whether it did.
    bool stepUntilTouched(Node* node, int limit = 200) {
        std::map<u32, int>& seen = contactsWith(node);
        for (int i = 0; i < limit && seen.empty(); ++i) stepAndEndFrame();
        return !seen.empty();
    }

    Node* waveNode = nullptr;
    Node* markerNode = nullptr;
    std::map<u32, int> contacts;
};

TEST_F(ShockwaveTest, TheWaveGrowsEveryStepUntilItIsWiderThanItsMarker) {
    wave(5.0f);
    ASSERT_FALSE(markerNode->useParentTransform());
    f32 widthBefore = waveNode->getWorldBounds().width();
    int stepsTaken = 0;
    while (waveNode->isActive() && stepsTaken < 100) {
        const f32 scale = waveNode->scale().x;
        widthBefore = waveNode->getWorldBounds().width();
        stepAndEndFrame();
        ++stepsTaken;
        EXPECT_NEAR(scale + 10.0f / 180.0f, waveNode->scale().x, 1e-5f);
        EXPECT_EQ(waveNode->scale().x, waveNode->scale().y);
    }
    ASSERT_FALSE(waveNode->isActive());
    EXPECT_LE(widthBefore, 5.0f + 1e-4f) << "it was not wider before its last step";
    // The wave's square is 2 wide at scale 1.
    EXPECT_GT(2.0f * waveNode->scale().x, 5.0f);
    waveNode->setActive(true);
    EXPECT_NEAR(5.0f, markerNode->getWorldBounds().width(), 1e-4f) << "the marker does not grow";
    waveNode->setActive(false);
    EXPECT_NEAR(2.5f, waveNode->scale().x, 10.0f / 180.0f + 1e-4f);
    const f32 scale = waveNode->scale().x;
    stepAndEndFrame();
    EXPECT_EQ(scale, waveNode->scale().x) << "an ended wave stays as it is";
    // Woken again, it grows once and ends again.
    waveNode->setActive(true);
    for (Component* component : waveNode->components()) component->setActive(true);
    stepAndEndFrame();
    EXPECT_NEAR(scale + 10.0f / 180.0f, waveNode->scale().x, 1e-5f);
    EXPECT_FALSE(waveNode->isActive());
}

TEST_F(ShockwaveTest, AWaveWithoutChildrenEndsInItsFirstStep) {
    wave(0.0f);
    stepAndEndFrame();
    EXPECT_FALSE(waveNode->isActive());
}

TEST_F(ShockwaveTest, ALivingTaggedCreatureTakesDamageOverDistanceForEveryContactAtTheEndOfTheFrame) {
    wave(40.0f, tagged({FixedSymbol("creature")}));
    // Heavy, so the push hardly moves it from 4 units off.
    Node* node = victim(V2f(4.0f, 0.0f), creatureTag | aliveTag, 1e6f);
    std::vector<Damage>& got = damages(node);
    ASSERT_TRUE(stepUntilTouched(node));
    ASSERT_TRUE(got.size() > 0);
    contacts.clear();
    got.clear();
    // A frame of three steps: nothing arrives before the frame's task pass.
    frame(1.0 / 60.0);
    int touched = 0;
    for (const auto& entry : contacts) touched += entry.second;
    ASSERT_GE(touched, 1);
    EXPECT_TRUE(got.empty()) << "the damage waits for the end of the frame";
    endFrame();
    ASSERT_EQ(static_cast<size_t>(touched), got.size()) << "one hit per contact and step";
    for (const Damage& hit : got) {
        EXPECT_NEAR(250.0f, hit.amount, 0.01f);
        EXPECT_EQ(Damage::Ballistic, hit.type);
        EXPECT_EQ(1.0f, hit.angularImpulse);
        EXPECT_EQ(1.0f, hit.recoverDuration);
    }
}

TEST_F(ShockwaveTest, OnlyAliveNodesWithADamageTagAreDamagedButEveryNodeIsPushed) {
    struct Row {
        const char* what;
        std::vector<FixedSymbol> damageTags;
        u64 tags;
        bool damaged;
    };
    const Row rows[] = {
        {"alive and tagged", {FixedSymbol("creature")}, creatureTag | aliveTag, true},
        {"tagged, not alive", {FixedSymbol("creature")}, creatureTag, false},
        {"alive, not tagged", {FixedSymbol("creature")}, aliveTag, false},
        {"no damage tags", {}, creatureTag | aliveTag, false},
        {"a name that is no tag", {FixedSymbol("nonsense")}, creatureTag | aliveTag, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Shockwave* blast = wave(40.0f, tagged(row.damageTags));
        Node* node = victim(V2f(4.0f, 0.0f), row.tags);
        std::vector<Damage>& got = damages(node);
        ASSERT_TRUE(stepUntilTouched(node));
        for (int i = 0; i < 5; ++i) stepAndEndFrame();
        EXPECT_EQ(row.damaged, !got.empty());
        EXPECT_GT(node->getComponent<Box2dBody>()->velocity().x, 0.01f) << "pushed away from the centre";
        EXPECT_EQ(NodeUtils::tagMask(row.damageTags), blast->damageTagMask());
        taps.clear();
        contacts.clear();
        Node::destroyAll();
        endFrame();
    }
}

TEST_F(ShockwaveTest, ThePushIsFullWhileTheContactIsNearerTheCentreThanTheBodyElseItFallsOff) {
    struct Row {
        const char* what;
        // The body's origin, and its box's centre in its own frame.
        f32 origin;
        f32 boxOffset;
    };
    const Row rows[] = {
        {"the body beyond its contact", 4.0f, 0.0f},
        {"the body's origin behind its contact", 2.0f, 2.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Shockwave::Def def;
        def.force = 10.0f;
        def.fallOffFactor = 10.0f;
        wave(40.0f, def);
        Box2dBody* body = makeBody("victim", V2f(row.origin, 0.0f), V2f(0.0f, 0.0f));
        const f32 o = row.boxOffset;
        addPolygon(body->getNode(), {V2f(o - 0.5f, -0.5f), V2f(o + 0.5f, -0.5f), V2f(o + 0.5f, 0.5f),
                                     V2f(o - 0.5f, 0.5f)},
                   1.0f);
        body->setBodyType(b2_dynamicBody);
        // The push of each contact, from the contact's own points.
        std::vector<f32> expected;
        onEvent(waveNode, "onPreSolveCollision", [&](void* payload) {
            const auto& info = *static_cast<const ContactInfo*>(payload);
            if (info.otherBody != body) return;
            const V2f p = Box2dManager::contactPoint(info, 0);
            const V2f b = body->position();
            const f32 C = std::hypot(p.x, p.y);
            const f32 M = std::hypot(b.x, b.y);
            const f32 H = std::hypot(b.x - p.x, b.y - p.y);
            expected.push_back(C > M ? 10.0f / (H * 10.0f) : 10.0f);
        });
        ASSERT_TRUE(stepUntilTouched(body->getNode()));
        expected.clear();
        const V2f before = body->velocity();
        step();
        ASSERT_EQ(1u, expected.size());
        const f32 change = (body->velocity().x - before.x) * 180.0f;
        EXPECT_NEAR(expected[0], change, expected[0] * 0.01f);
        if (row.boxOffset > 0.0f)
            EXPECT_LT(change, 1.0f) << "fallen off";
        else
            EXPECT_NEAR(10.0f, change, 0.1f) << "the full force";
        taps.clear();
        contacts.clear();
        Node::destroyAll();
        endFrame();
    }
}

TEST_F(ShockwaveTest, ANodeTheFixturesFilterRejectsIsLeftToTheFixture) {
    wave(40.0f, tagged({FixedSymbol("creature")}), "blast");
    Node* rock = victim(V2f(4.0f, 0.0f), creatureTag | aliveTag | (u64(1) << 26));
    Node* other = victim(V2f(-4.0f, 0.0f), creatureTag | aliveTag);
    std::vector<Damage>& rockGot = damages(rock);
    std::vector<Damage>& otherGot = damages(other);
    ASSERT_TRUE(stepUntilTouched(other));
    for (int i = 0; i < 5; ++i) stepAndEndFrame();
    EXPECT_FALSE(otherGot.empty());
    EXPECT_LT(other->getComponent<Box2dBody>()->velocity().x, -0.01f);
    EXPECT_TRUE(rockGot.empty()) << "no damage for the rejected node";
    EXPECT_NEAR(0.0f, rock->getComponent<Box2dBody>()->velocity().x, 1e-5f) << "and no push";
}

// A creature that dies at its first hit, while more hits of the same frame
// are pending, and a node that takes its slot: the pending hits are the
// dead creature's and go nowhere.
TEST_F(ShockwaveTest, HitsPendingForADeadCreatureNeverReachTheNodeInItsSlot) {
    Shockwave* blast = wave(40.0f, tagged({FixedSymbol("creature")}));
    Node* node = victim(V2f(4.0f, 0.0f), creatureTag | aliveTag, 1e6f);
    ASSERT_TRUE(stepUntilTouched(node));
    PoolHandle old = node->handle();
    Node* successor = nullptr;
    std::vector<Damage>* successorGot = nullptr;
    onEvent(node, "damage", [&](void*) {
        if (successor) return;
        Node::destroy(Node::get(old), true);
        successor = Node::create("successor", Symbol());
        successor->addTags(creatureTag | aliveTag, false);
        successorGot = &damages(successor);
    });
    // Several steps of contact in one frame, then its task pass.
    frame(1.0 / 60.0);
    endFrame();
    ASSERT_NE(nullptr, successor);
    ASSERT_EQ(old.index(), successor->handle().index()) << "the slot is reused";
    EXPECT_TRUE(successorGot->empty());
    // A wave that goes takes its pending hits with it.
    Node* next = victim(V2f(-4.0f, 0.0f), creatureTag | aliveTag, 1e6f);
    ASSERT_TRUE(stepUntilTouched(next));
    std::vector<Damage>& nextGot = damages(next);
    frame(1.0 / 60.0);
    waveNode->removeComponent(blast, true);
    endFrame();
    EXPECT_TRUE(nextGot.empty());
}

} // namespace
