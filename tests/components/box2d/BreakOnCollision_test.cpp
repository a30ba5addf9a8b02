// Breaking apart on a collision event, on a real world stepped by the
// engine's fixed step.
#include <algorithm>
#include <cmath>
#include <string>
#include "CollisionTestSupport.h"
#include "components/box2d/BreakOnCollision.h"
#include "components/box2d/CollisionEvent.h"
#include "components/box2d/OnCollision.h"
#include "components/logic/UniqueObject.h"
#include "components/motion/Path.h"
#include "core/SavegameManager.h"

using namespace TUL;
using KestraneTest::CollisionWorldFixture;

namespace {

// Builds crates with a collision event and a breaker, then breaks them by a fall or by calling
// breakApart directly. The pieces are found by name, the crate's name followed by "_part_" and a
// number from 1. A broken crate is not destroyed; its node just becomes inactive, so tests can
// still read it afterwards.
class BreakOnCollisionTest : public CollisionWorldFixture {
protected:
    // The savegame manager is shared by the whole process, so a user set in one test has to be
    // cleared or later tests would break their crates in the saving mode.
    void TearDown() override {
        SavegameManager::instance().reset();
        CollisionWorldFixture::TearDown();
    }

    // A crate of `fixtures` side by side boxes (0.5 wide each), its shapes
    // in child nodes "shape0", "shape1", ...
    Box2dBody* crate(const char* name, int fixtures, b2BodyType type, V2f position = V2f(0.0f, 3.0f)) {
        // A size of zero gives a body without a fixture of its own, so the crate has exactly as
        // many fixtures as are added below.
        Box2dBody* body = box(name, position, V2f(0.0f, 0.0f), type);
        for (int i = 0; i < fixtures; ++i) {
            // The left edges are at -0.75, -0.25 and 0.25, so three boxes lie evenly about the
            // body's origin. Two boxes reach from -0.75 to 0.25 and are off centre.
            const f32 left = -0.75f + 0.5f * static_cast<f32>(i);
            addPolygon(body->getNode(),
                       {V2f(left, -0.25f), V2f(left + 0.5f, -0.25f), V2f(left + 0.5f, 0.25f), V2f(left, 0.25f)}, 1.0f);
        }
        return body;
    }
    BreakOnCollision* breaker(Node* node, const BreakOnCollision::Def& def = BreakOnCollision::Def()) {
        return attach<BreakOnCollision>(node, def);
    }
    static Node* part(const std::string& name) { return Node::find(Symbol(name.c_str())); }
    static bool isRoot(const Node* node) {
        const auto& roots = Node::rootNodes();
        return std::find(roots.begin(), roots.end(), node) != roots.end();
    }
    static int count(Node* node, u32 typeId) {
        std::vector<Component*> found;
        node->getComponents(found, static_cast<u16>(typeId), false, false, true);
        return static_cast<int>(found.size());
    }
};

TEST_F(BreakOnCollisionTest, ACrateHittingTheFloorBreaksIntoOnePartPerFixture) {
    // The second vector holds half sizes, so the top of the floor is at 0.5 + 0.5 = 1. The crate's
    // underside starts at 3 - 0.25 = 2.75 and falls 1.75 before it hits.
    box("floor", V2f(0.0f, 0.5f), V2f(5.0f, 0.5f), b2_staticBody);
    Box2dBody* whole = crate("crate", 3, b2_dynamicBody);
    CollisionEvent::Def hit;
    hit.threshold = 1.0f;
    attach<CollisionEvent>(whole->getNode(), hit);
    breaker(whole->getNode());
    // The crate's node going inactive is the sign that it broke. The test stops here if that takes
    // over 2 seconds, as there would be no pieces to look at.
    ASSERT_TRUE(runUntil([&] { return !whole->getNode()->active(); }, 2.0));

    for (int k = 1; k <= 3; ++k) {
        Node* piece = part("crate_part_" + std::to_string(k));
        ASSERT_NE(piece, nullptr) << k;
        EXPECT_EQ(piece->parent(), nullptr);
        EXPECT_TRUE(piece->active());
        EXPECT_TRUE(piece->dynamic());
        EXPECT_EQ(count(piece, Box2dFixture::s_componentType.id), 1) << k;
        auto* body = piece->getComponent<Box2dBody>();
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->b2body(), nullptr);
        EXPECT_EQ(body->b2body()->GetType(), b2_dynamicBody);
        EXPECT_EQ(liveFixtures(body), 1u) << k;
    }
    EXPECT_EQ(part("crate_part_4"), nullptr);
    // The parts rest on the floor as bodies of their own.
    run(0.5);
    // A piece reaches 0.25 below its centre and the floor ends at 1, so it settles at 1.25.
    EXPECT_NEAR(part("crate_part_2")->getComponent<Box2dBody>()->position().y, 1.25f, 0.05f);
}

TEST_F(BreakOnCollisionTest, WithoutFixturesOnlyTheNodeGoesAndKeepActiveStays) {
    Box2dBody* whole = crate("crate", 0, b2_dynamicBody);
    auto* impact = attach<OnCollision>(whole->getNode(), OnCollision::Def());
    BreakOnCollision::Def def;
    // A name that matches no component is passed over without stopping the break.
    def.keepActive = {FixedSymbol("OnCollision"), FixedSymbol("NoSuchComponent")};
    BreakOnCollision* component = breaker(whole->getNode(), def);
    attach<CollisionEvent>(whole->getNode(), CollisionEvent::Def());
    component->breakApart();
    EXPECT_FALSE(whole->getNode()->active());
    EXPECT_EQ(part("crate_part_1"), nullptr);
    // The component's own flag is what counts here: it stays set although the node is inactive.
    // The breaker is not on the list and is switched off.
    EXPECT_TRUE(impact->isActive());
    EXPECT_FALSE(component->isActive());
    // Inactive, it breaks nothing more.
    component->breakApart();
    EXPECT_EQ(part("crate_part_1"), nullptr);
}

TEST_F(BreakOnCollisionTest, AStaticCratesPartsStartAtRest) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    Box2dBody* whole = crate("crate", 2, b2_staticBody);
    attach<CollisionEvent>(whole->getNode(), CollisionEvent::Def());
    // No frame runs before the break, so the crate has had no motion to hand on. The pieces become
    // dynamic all the same, though the crate was static, and with gravity off their speeds can be
    // compared exactly with 0.
    breaker(whole->getNode())->breakApart();
    for (const char* name : {"crate_part_1", "crate_part_2"}) {
        auto* body = part(name)->getComponent<Box2dBody>();
        EXPECT_EQ(body->b2body()->GetType(), b2_dynamicBody);
        EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));
        EXPECT_EQ(body->angularVelocity(), 0.0f);
    }
}

TEST_F(BreakOnCollisionTest, ASpinningCratesPartsMoveAsTheWholeDidAtTheirCentres) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    Box2dBody* whole = crate("crate", 3, b2_dynamicBody);
    attach<CollisionEvent>(whole->getNode(), CollisionEvent::Def());
    BreakOnCollision* component = breaker(whole->getNode());
    const V2f v(1.0f, -2.0f);
    const f32 w = 3.0f;
    whole->setVelocity(v);
    whole->setAngularVelocity(w);
    // The breaker notes the crate's motion while frames run, so one has to pass after the speeds
    // are set.
    frame();
    EXPECT_NEAR(component->recordedAngularVelocity(), w, 1e-5f);
    EXPECT_NEAR(component->recordedVelocity().x, v.x, 1e-5f);
    // Taken after the frame, which has moved and turned the crate, and before the break, so that
    // it is the centre the pieces start around.
    const V2f centre = whole->massCenter();
    component->breakApart();
    for (const char* name : {"crate_part_1", "crate_part_2", "crate_part_3"}) {
        auto* body = part(name)->getComponent<Box2dBody>();
        const V2f r = body->massCenter() - centre;
        EXPECT_NEAR(body->angularVelocity(), w, 1e-5f) << name;
        // A point of a rigid body at r from the centre moves with v plus the spin w times r turned
        // by 90 degrees. Leaving out the small turn of one frame, the first piece has r = (-0.5,
        // 0) and gets (1, -2 - 1.5) = (1, -3.5); the third gets (1, -0.5).
        EXPECT_NEAR(body->velocity().x, v.x - w * r.y, 1e-4f) << name;
        EXPECT_NEAR(body->velocity().y, v.y + w * r.x, 1e-4f) << name;
    }
    // The outer parts lie half a unit from the middle: the spin shows.
    const V2f r1 = part("crate_part_1")->getComponent<Box2dBody>()->massCenter() - centre;
    // The distance is compared and not the coordinates, because the crate has turned a little.
    // Were r zero, the checks above would pass even with the spin ignored.
    EXPECT_NEAR(std::sqrt(r1.x * r1.x + r1.y * r1.y), 0.5f, 1e-3f);
}

TEST_F(BreakOnCollisionTest, PartsAreUniqueObjectsOfTheLevelOnlyWhileSaving) {
    struct Case {
        const char* user;
        bool saving;
    } cases[] = {{"", false}, {"tester", true}};
    for (const Case& c : cases) {
        // Pieces of the round before have the same names and would be found in place of the new
        // ones.
        Node::destroyAll();
        // The user has to be set before the break, since the pieces are given their scope and
        // UniqueObject as they are made.
        SavegameManager::instance().user = FixedSymbol(c.user);
        Box2dBody* whole = crate("crate", 2, b2_staticBody);
        attach<CollisionEvent>(whole->getNode(), CollisionEvent::Def());
        breaker(whole->getNode())->breakApart();
        for (const char* name : {"crate_part_1", "crate_part_2"}) {
            Node* piece = part(name);
            ASSERT_NE(piece, nullptr) << c.user;
            EXPECT_EQ(piece->scope(), c.saving ? Symbol("level") : Symbol()) << c.user;
            EXPECT_EQ(piece->getComponent<UniqueObject>() != nullptr, c.saving) << c.user;
            // An unsaved piece is not in the list of root nodes, so code that goes through that
            // list will not come across it.
            EXPECT_EQ(isRoot(piece), c.saving) << c.user;
            // A saved part is persistent and keyed by its own path.
            if (const UniqueObject* unique = piece->getComponent<UniqueObject>()) {
                EXPECT_TRUE(piece->persistent());
                EXPECT_STREQ(unique->originalPath.c_str(), piece->fullName().c_str());
            }
        }
    }
}

// With saving on, the parts are unique objects keyed by their names: a long
// node name must not make two parts one.
TEST_F(BreakOnCollisionTest, LongNamesGiveDistinctWholePartNames) {
    // If names were cut to some shorter length, the ending that tells the pieces apart would be
    // lost and both would share one name.
    const std::string longName(140, 'c');
    Box2dBody* whole = crate(longName.c_str(), 2, b2_staticBody);
    attach<CollisionEvent>(whole->getNode(), CollisionEvent::Def());
    breaker(whole->getNode())->breakApart();
    Node* first = part(longName + "_part_1");
    Node* second = part(longName + "_part_2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // A lookup cut in the same way as the name would still succeed, so the text itself is
    // compared, all 147 characters of it.
    EXPECT_EQ(std::string(second->name().c_str()), longName + "_part_2");
}

TEST_F(BreakOnCollisionTest, APathNodeCopiesEveryChildItBegins) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    Box2dBody* whole = box("crate", V2f(0.0f, 3.0f), V2f(0.0f, 0.0f), b2_staticBody);
    Node* node = whole->getNode();
    // Three of these names begin with "shape". The last merely contains it and must not be copied.
    for (const char* name : {"shape", "shape2", "shapeOutline", "myshape"}) {
        Node* child = Node::create(name, Symbol());
        node->addChild(child->handle());
        addPath(child, {V2f(-0.5f, -0.5f), V2f(0.5f, -0.5f), V2f(0.5f, 0.5f), V2f(-0.5f, 0.5f)});
        // The originals are switched off so that the check below shows the copies being switched
        // on.
        child->setActive(false);
    }
    refreshPaths(node);
    auto* fixture = add<Box2dFixture>(node);
    Box2dFixture::Def def;
    def.pathNode = Symbol("shape");
    // The path name has to be in place before the init stage is raised, as the fixture's shape
    // comes from that path.
    fixture->readDef(&def, false);
    fixture->setInitStage(2);
    attach<CollisionEvent>(node, CollisionEvent::Def());
    breaker(node)->breakApart();

    Node* piece = part("crate_part_1");
    ASSERT_NE(piece, nullptr);
    std::vector<std::string> names;
    for (Node* child : piece->children()) {
        names.push_back(child->name().c_str());
        EXPECT_TRUE(child->active()) << child->name().c_str();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"shape", "shape2", "shapeOutline"}));
    // Three outlines were copied, but the fixture names just "shape", so the piece still has a
    // single fixture.
    EXPECT_EQ(liveFixtures(piece->getComponent<Box2dBody>()), 1u);
}

TEST_F(BreakOnCollisionTest, AFixtureWithoutPathNodeTakesTheNodesPath) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    Box2dBody* whole = box("crate", V2f(0.0f, 3.0f), V2f(0.0f, 0.0f), b2_staticBody);
    Node* node = whole->getNode();
    addPath(node, {V2f(-0.5f, -0.5f), V2f(0.5f, -0.5f), V2f(0.5f, 0.5f), V2f(-0.5f, 0.5f)});
    // The fixture gets no Def and so names no path node; it uses the Path on its own node, which
    // the piece then needs as a component of its own.
    add<Box2dFixture>(node)->setInitStage(2);
    attach<CollisionEvent>(node, CollisionEvent::Def());
    BreakOnCollision::Def def;
    // The listed type is copied to the piece once, and the name that fits no type is ignored.
    def.copyComponents = {FixedSymbol("OnCollision"), FixedSymbol("NoSuchType")};
    attach<OnCollision>(node, OnCollision::Def());
    breaker(node, def)->breakApart();
    Node* piece = part("crate_part_1");
    ASSERT_NE(piece, nullptr);
    EXPECT_NE(piece->getComponent<Path>(), nullptr);
    EXPECT_EQ(liveFixtures(piece->getComponent<Box2dBody>()), 1u);
    EXPECT_EQ(count(piece, OnCollision::s_componentType.id), 1);
}

TEST_F(BreakOnCollisionTest, ANameFindsOnlyAPlainCollisionEvent) {
    struct Case {
        const char* name;
        bool breaks;
    } cases[] = {{"hits", false}, {"", true}};
    for (const Case& c : cases) {
        Node::destroyAll();
        taps.clear();
        box("floor", V2f(0.0f, 0.5f), V2f(5.0f, 0.5f), b2_staticBody);
        Box2dBody* whole = crate("crate", 2, b2_dynamicBody);
        CollisionEventSpecific::Def specific;
        specific.name = Symbol("hits");
        specific.event = Symbol("hit");
        // This component carries the name the first case asks for, yet it is of the specific kind,
        // so the breaker must not take it for its trigger.
        attach<CollisionEventSpecific>(whole->getNode(), specific);
        BreakOnCollision::Def def;
        def.collisionEventComponent = Symbol(c.name);
        breaker(whole->getNode(), def);
        std::vector<void*>& hits = listen(whole->getNode(), "hit");
        // A fixed time is run instead of waiting for the break, because in one case none may come.
        run(1.5);
        // The crate must have hit the floor in both cases. Otherwise a crate that never landed
        // would pass for one that rightly stayed whole.
        EXPECT_FALSE(hits.empty()) << c.name;
        EXPECT_EQ(!whole->getNode()->active(), c.breaks) << c.name;
        EXPECT_EQ(part("crate_part_1") != nullptr, c.breaks) << c.name;
    }
}

} // namespace
