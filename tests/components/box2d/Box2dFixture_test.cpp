// The fixture component on a real world: shapes from paths, material,
// mirroring, point tests, the collision filter and the contact events.
#include <algorithm>
#include <cmath>
#include <memory>
#include <functional>
#include <string>
#include <vector>
#include "PhysicsTestSupport.h"
#include "components/motion/Path.h"
#include "utils/ConvexDecomposition.h"
#include "components/box2d/ContactInfo.h"
#include "components/logic/NodeFilter.h"
#include "ui/tulved/GUIManager.h"
#include "support/EditorRows.h"

namespace {

using namespace TUL;
using KestraneTest::PhysicsFixture;

// Counterclockwise, centred on the origin, 2 by 2. Expected values below rest on this: an area of
// 4 for the mass, a half diagonal of sqrt(2) for the circle, and an overlap of 0.5 for two squares
// placed 1.5 apart.
const std::vector<V2f> square{V2f(-1.0f, -1.0f), V2f(1.0f, -1.0f), V2f(1.0f, 1.0f), V2f(-1.0f, 1.0f)};

// Runs without gravity, so that bodies stay where a test puts them unless a contact pushes them.
// Components are assembled by hand through bodyNode() and fixtureFrom(), which take the place of
// loading a scene.
class Box2dFixtureTest : public PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        KestraneTest::clearEditorRows();
    }
    void TearDown() override {
        PhysicsFixture::TearDown();
        // The scale is held by Box2dManager, not by a test's own world or nodes. Tests here set it
        // to 2 and 0.001, and the vertices expected elsewhere assume 1.
        Box2dManager::setPhysicsScale(1.0f);
        KestraneTest::clearEditorRows();
    }

    // A node with a body and (unless points is empty) a path of these points.
    static Node* bodyNode(const char* name, V2f position, const std::vector<V2f>& points = square) {
        Node* node = Node::create(name, Symbol());
        node->setPosition(position);
        NodeUtils::addComponent(node, Box2dBody::s_componentType.id);
        if (!points.empty()) addPath(node, points);
        return node;
    }
    // A fixture component from the Def, made as stage 2 makes it.
    static Box2dFixture* fixtureFrom(Node* node, const Box2dFixture::Def& def, const char* name = nullptr) {
        // The order matters: the Def is read and the paths are refreshed before stage 2, because
        // that stage builds the Box2D fixtures from both. A caller that wants to see the first
        // "fixtureUpdated" must connect before this call. The name goes into a copy, so one Def
        // can serve several fixtures.
        auto* fixture = add<Box2dFixture>(node);
        Box2dFixture::Def named = def;
        if (name) named.name = Symbol(name);
        fixture->readDef(&named, false);
        refreshPaths(node);
        fixture->setInitStage(2);
        return fixture;
    }
    // Valid for polygon fixtures alone, since the cast is unchecked. The vertices are in the
    // body's space and are copied out, so the result may be kept across a rebuild that destroys
    // the b2Fixture.
    static std::vector<b2Vec2> vertices(b2Fixture* fixture) {
        const auto* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
        return std::vector<b2Vec2>(polygon->m_vertices, polygon->m_vertices + polygon->m_count);
    }
    // Looks for a corner at any index, because Box2D builds its own hull and may start it at
    // another corner than the path does. The tolerance absorbs rounding from scale and rotation.
    static bool contains(const std::vector<b2Vec2>& points, float x, float y) {
        for (const b2Vec2& p : points)
            if (std::fabs(p.x - x) < 1e-4f && std::fabs(p.y - y) < 1e-4f) return true;
        return false;
    }
    // Counts the node event's sends.
    u32* count(Node* node, const char* event) {
        // Each counter has its own allocation, so the address given to the event stays valid when
        // the vector grows.
        counters.push_back(std::make_unique<u32>(0));
        u32* counter = counters.back().get();
        EventManager::instance().getNodeEvent(node, event)->connect(counter, [](void* c, void*) {
            ++*static_cast<u32*>(c);
        });
        return counter;
    }
    static FixedSymbolArray names(std::initializer_list<const char*> list) {
        FixedSymbolArray out;
        for (const char* n : list) out.emplace_back(n);
        return out;
    }

    // Members are destroyed after TearDown(), so an event sent while the nodes are being taken
    // down still finds its counter.
    std::vector<std::unique_ptr<u32>> counters;
};

TEST_F(Box2dFixtureTest, ADefaultDefOnASquareMakesOneFixtureThatMeetsNothing) {
    Node* node = bodyNode("n", V2f(0.0f, 0.0f));
    u32* updated = count(node, "fixtureUpdated");
    Box2dFixture* fixture = fixtureFrom(node, Box2dFixture::Def());
    ASSERT_EQ(fixture->fixtures().size(), 1u);
    b2Fixture* made = fixture->fixtures()[0];
    // The b2Fixture carries the address of its component, which is how a contact can be traced
    // back to the component; the node filter test below compares the same pointer.
    EXPECT_EQ(made->GetUserData().pointer, reinterpret_cast<uintptr_t>(fixture));
    EXPECT_FLOAT_EQ(made->GetDensity(), 0.1f);
    EXPECT_FLOAT_EQ(made->GetFriction(), 0.0f);
    EXPECT_FLOAT_EQ(made->GetRestitution(), 0.0f);
    EXPECT_FALSE(made->IsSensor());
    EXPECT_EQ(made->GetFilterData().categoryBits, 0);
    EXPECT_EQ(made->GetFilterData().maskBits, 0);
    // The exclusion word is kept inverted: a set bit means "not excluded", so all sixteen bits set
    // excludes nothing.
    EXPECT_EQ(fixture->notExcludedBits(), 0xFFFF);
    EXPECT_EQ(*updated, 1u);
    EXPECT_EQ(fixture->shapeSize(), V2f(2.0f, 2.0f));
}

TEST_F(Box2dFixtureTest, AConcavePathGivesConvexPartsAndARebuildReplacesThemAll) {
    // A comb with many teeth: many convex parts, never more than the cap.
    std::vector<V2f> comb{V2f(0.0f, 0.0f)};
    // Each round adds a tooth's root on y = 0 and its tip at y = -3. With the other four corners
    // the outline has 164 points and an inward corner between neighbouring teeth, so one convex
    // polygon can't cover it.
    for (int i = 0; i < 80; ++i) {
        comb.emplace_back(2.0f * i + 1.0f, 0.0f);
        comb.emplace_back(2.0f * i + 1.5f, -3.0f);
    }
    comb.emplace_back(161.0f, 0.0f);
    comb.emplace_back(161.0f, 2.0f);
    comb.emplace_back(0.0f, 2.0f);
    Node* node = bodyNode("n", V2f(0.0f, 0.0f), comb);
    Box2dFixture* fixture = fixtureFrom(node, Box2dFixture::Def());
    Box2dBody* body = node->getComponent<Box2dBody>();
    const std::size_t made = fixture->fixtures().size();
    EXPECT_GT(made, 1u);
    EXPECT_LE(made, Box2dFixture::maxParts);
    // The body's own count is compared with the component's list, so a b2Fixture left on the body
    // but forgotten by the component would show up.
    EXPECT_EQ(liveFixtures(body), made);

    // An L: a few parts, and the rebuild keeps exactly the new ones.
    auto* path = node->getComponent<Path>();
    path->points = {V2f(0, 0), V2f(3, 0), V2f(3, 1), V2f(1, 1), V2f(1, 3), V2f(0, 3)};
    // The points were assigned directly, so the bounds are brought up to date by hand before the
    // rebuild.
    path->updateBounds();
    fixture->resetFixtures();
    // The inward corner at (1, 1) rules out a single convex part.
    EXPECT_GE(fixture->fixtures().size(), 2u);
    EXPECT_EQ(liveFixtures(body), fixture->fixtures().size());
}

TEST_F(Box2dFixtureTest, ShapesThatMakeNoFixtureStillFinishTheRebuild) {
    struct Case {
        const char* what;
        std::vector<V2f> points;
        i32 shapeType;
        V2f size;
    };
    // Both cases have a path, so the rebuild runs to its end, sends its event and writes no editor
    // row. Two points can't form a polygon but still have an extent of 2 by 1; the edge type
    // leaves the size at zero even though its path is the full square.
    const Case cases[] = {
        {"two points as a polygon", {V2f(0.0f, 0.0f), V2f(2.0f, 1.0f)}, b2Shape::e_polygon, V2f(2.0f, 1.0f)},
        {"an edge shape type", square, b2Shape::e_edge, V2f(0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        Node* node = bodyNode(c.what, V2f(0.0f, 0.0f), c.points);
        u32* updated = count(node, "fixtureUpdated");
        Box2dFixture::Def def;
        def.shapeType = c.shapeType;
        Box2dFixture* fixture = fixtureFrom(node, def);
        EXPECT_TRUE(fixture->fixtures().empty()) << c.what;
        EXPECT_EQ(*updated, 1u) << c.what;
        EXPECT_EQ(fixture->shapeSize(), c.size) << c.what;
        EXPECT_EQ(KestraneTest::editorRowCount(), 0u) << c.what;
    }
}

TEST_F(Box2dFixtureTest, PlacementFollowsTheWorldScaleAndThePathNode) {
    Node* scaled = bodyNode("scaled", V2f(0.0f, 0.0f));
    // A b2Body has no scale, so the node's scale must end up in the vertices. The negative x also
    // mirrors: corner (1, 1) becomes (-2, 3).
    scaled->setScale(V2f(-2.0f, 3.0f));
    Box2dFixture* fixture = fixtureFrom(scaled, Box2dFixture::Def());
    ASSERT_EQ(fixture->fixtures().size(), 1u);
    const std::vector<b2Vec2> points = vertices(fixture->fixtures()[0]);
    for (auto [x, y] : {std::pair{2.0f, 3.0f}, {-2.0f, 3.0f}, {2.0f, -3.0f}, {-2.0f, -3.0f}})
        EXPECT_TRUE(contains(points, x, y)) << x << " " << y;

    // A child turned by 90 degrees carries a 2 x 1 rectangle.
    Node* holderOwner = bodyNode("owner", V2f(0.0f, 0.0f), {});
    Node* child = Node::create("child", Symbol());
    holderOwner->addChild(child->handle());
    child->setRotation(1.5707964f);
    addPath(child, {V2f(0.0f, 0.0f), V2f(2.0f, 0.0f), V2f(2.0f, 1.0f), V2f(0.0f, 1.0f)});
    Box2dFixture::Def def;
    def.pathNode = Symbol("child");
    Box2dFixture* turned = fixtureFrom(holderOwner, def);
    ASSERT_EQ(turned->fixtures().size(), 1u);
    // A quarter turn takes (x, y) to (-y, x): the rectangle's corner (2, 0) lands on (0, 2) and
    // (2, 1) on (-1, 2).
    EXPECT_TRUE(contains(vertices(turned->fixtures()[0]), 0.0f, 2.0f));
    EXPECT_TRUE(contains(vertices(turned->fixtures()[0]), -1.0f, 2.0f));
    // Moving the child in the editor rebuilds.
    child->setPosition(V2f(5.0f, 0.0f));
    // The event is sent by hand in the editor's place. After it, the corner at (0, 2) must have
    // moved by the child's new position to (5, 2).
    EventManager::instance().send(child, "onPositionEdited", child);
    ASSERT_EQ(turned->fixtures().size(), 1u);
    EXPECT_TRUE(contains(vertices(turned->fixtures()[0]), 5.0f, 2.0f));
}

TEST_F(Box2dFixtureTest, EditsOfADeeperPathNodeRebuildToo) {
    Node* owner = bodyNode("owner", V2f(0.0f, 0.0f), {});
    Node* middle = Node::create("middle", Symbol());
    owner->addChild(middle->handle());
    Node* deep = Node::create("deep", Symbol());
    middle->addChild(deep->handle());
    addPath(deep, square);
    Box2dFixture::Def def;
    // A dotted name leads from the body's node through its child to the grandchild. The fixture
    // must listen to the node at the end of that path, because the edit event below is sent to
    // "deep" and neither to "middle" nor to the owner. Corner (1, 1) then moves by 3 to (4, 1).
    def.pathNode = Symbol("middle.deep");
    Box2dFixture* fixture = fixtureFrom(owner, def);
    ASSERT_EQ(fixture->fixtures().size(), 1u);
    deep->setPosition(V2f(3.0f, 0.0f));
    EventManager::instance().send(deep, "onPositionEdited", deep);
    ASSERT_EQ(fixture->fixtures().size(), 1u);
    EXPECT_TRUE(contains(vertices(fixture->fixtures()[0]), 4.0f, 1.0f));
}

TEST_F(Box2dFixtureTest, ACircleAroundTheSquareAndItsPointTest) {
    Box2dManager::setPhysicsScale(2.0f);
    Node* node = bodyNode("n", V2f(0.0f, 0.0f));
    Box2dFixture::Def def;
    def.shapeType = b2Shape::e_circle;
    Box2dFixture* fixture = fixtureFrom(node, def);
    ASSERT_EQ(fixture->fixtures().size(), 1u);
    const auto* circle = static_cast<const b2CircleShape*>(fixture->fixtures()[0]->GetShape());
    ASSERT_EQ(circle->GetType(), b2Shape::e_circle);
    // The two values of about 2.83 have different origins. The Box2D radius is the half diagonal
    // times the physics scale, 1.414 * 2, while shapeSize() is the unscaled diameter, 2 * 1.414.
    EXPECT_NEAR(circle->m_radius, std::sqrt(2.0f) * 2.0f, 1e-5f);
    EXPECT_NEAR(fixture->shapeSize().x, 2.0f * std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(fixture->shapeSize().y, 2.0f * std::sqrt(2.0f), 1e-5f);
    // Points are given in node units, without the physics scale. The rim lies at 1.4142, between
    // 1.41 and 1.42; (1, 1.01) is 1.4213 from the centre and so just outside, next to a corner
    // that the circle passes through.
    EXPECT_TRUE(fixture->testPoint(V2f(1.41f, 0.0f)));
    EXPECT_TRUE(fixture->testPoint(V2f(0.0f, -1.41f)));
    EXPECT_FALSE(fixture->testPoint(V2f(1.42f, 0.0f)));
    EXPECT_FALSE(fixture->testPoint(V2f(1.0f, 1.01f)));

    Node* bare = bodyNode("bare", V2f(0.0f, 0.0f), {});
    // Neither a Def nor an init stage has run for this one, so it has no shapes to test and must
    // answer false.
    Box2dFixture* none = add<Box2dFixture>(bare);
    EXPECT_FALSE(none->testPoint(V2f(0.0f, 0.0f)));
}

TEST_F(Box2dFixtureTest, MaterialReachesTheFixturesAndTheMass) {
    Node* node = bodyNode("n", V2f(0.0f, 0.0f));
    Box2dFixture* fixture = fixtureFrom(node, Box2dFixture::Def());
    b2Body* body = node->getComponent<Box2dBody>()->b2body();
    // Mass is density times area: 0.1 * 4 = 0.4, and 1 * 4 = 4 after the change. Box2D doesn't
    // recompute a body's mass when a fixture's density is set, so setDensity() has to bring that
    // about as well.
    EXPECT_NEAR(body->GetMass(), 0.4f, 1e-5f);
    fixture->setDensity(1.0f);
    EXPECT_NEAR(body->GetMass(), 4.0f, 1e-4f);
    fixture->setSensor(true);
    EXPECT_TRUE(fixture->fixtures()[0]->IsSensor());
    EXPECT_EQ(fixture->density(), 0.0f);
    EXPECT_EQ(fixture->fixtures()[0]->GetDensity(), 0.0f);
    // No density left: the dynamic body keeps a mass of 1.
    EXPECT_EQ(body->GetMass(), 1.0f);
    // Turning into a sensor discards the density for good: the 1.0 set earlier doesn't come back,
    // and a caller that wants it must set it again.
    fixture->setSensor(false);
    EXPECT_EQ(fixture->density(), 0.0f);

    fixture->setFriction(0.3f);
    // The override reaches the live b2Fixture but not the component's stored value, so it lasts
    // until the next rebuild, which applies 0.3 again.
    fixture->overrideFriction(1.0f);
    EXPECT_FLOAT_EQ(fixture->fixtures()[0]->GetFriction(), 1.0f);
    EXPECT_FLOAT_EQ(fixture->friction(), 0.3f);
    fixture->resetFixtures();
    EXPECT_FLOAT_EQ(fixture->fixtures()[0]->GetFriction(), 0.3f);

    // A sensor Def ends with density 0 whatever it says.
    Node* other = bodyNode("other", V2f(5.0f, 0.0f));
    Box2dFixture::Def sensor;
    sensor.sensor = true;
    sensor.density = 3.0f;
    EXPECT_EQ(fixtureFrom(other, sensor)->density(), 0.0f);
}

// A level's density or friction that the solver can't take: refused (not
// finite, below 0) or clamped (above the largest), one line each naming the
// fixture's node and property and what it takes; the body's mass and the
// step stay numbers. A value written while playing is checked the same way.
TEST_F(Box2dFixtureTest, ADensityOrFrictionTheSolverCannotTakeIsRefusedOrClampedWithALine) {
    const f32 nan = std::nanf("");
    const f32 inf = INFINITY;
    // A refused value leaves the default in place, 0.1 for density and 0 for friction; a clamped
    // one becomes the limit. In each row one of the two values is at fault, so a single message is
    // expected.
    const struct {
        f32 density, friction;
        const char* said;
        f32 takenDensity, takenFriction;
    } cases[] = {
        {nan, 0.2f, "density nan is not a finite number; refused, the fixture keeps 0.1", 0.1f, 0.2f},
        {-1.0f, 0.2f, "density -1 is below 0; refused, the fixture keeps 0.1", 0.1f, 0.2f},
        {1e30f, 0.2f, "density 1e+30 is above 10000; the fixture takes 10000", 10000.0f, 0.2f},
        {1.0f, inf, "friction inf is not a finite number; refused, the fixture keeps 0", 1.0f, 0.0f},
        {1.0f, 1e30f, "friction 1e+30 is above 1000; the fixture takes 1000", 1.0f, 1000.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        EventManager::instance().clear();
        Node* node = bodyNode("box", V2f(0.0f, 0.0f));
        Box2dFixture::Def def;
        def.density = c.density;
        def.friction = c.friction;
        // The capture covers the creation alone, so the text holds what reading the Def and
        // building the fixture print, and nothing from the step further down.
        testing::internal::CaptureStderr();
        Box2dFixture* fixture = fixtureFrom(node, def);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(std::string("Box2dFixture on node 'box': ") + c.said), std::string::npos) << said;
        // The first line break being the last character proves exactly one line.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        EXPECT_EQ(fixture->density(), c.takenDensity);
        EXPECT_EQ(fixture->friction(), c.takenFriction);
        EXPECT_EQ(fixture->fixtures()[0]->GetDensity(), c.takenDensity);
        EXPECT_EQ(fixture->fixtures()[0]->GetFriction(), c.takenFriction);
        b2Body* body = node->getComponent<Box2dBody>()->b2body();
        EXPECT_TRUE(std::isfinite(body->GetMass()) && body->GetMass() > 0.0f) << body->GetMass();
        Box2dManager::step(1.0f / 180.0f);
        EXPECT_TRUE(std::isfinite(body->GetPosition().x) && std::isfinite(body->GetPosition().y));
        Node::destroy(node, false);
    }
    // While playing: the value is kept, said once for the fixture.
    EventManager::instance().clear();
    Node* node = bodyNode("box", V2f(0.0f, 0.0f));
    Box2dFixture* fixture = fixtureFrom(node, Box2dFixture::Def());
    testing::internal::CaptureStderr();
    // Six refused writes must give two lines, one for each property, so that a script writing a
    // bad value on every frame doesn't flood the log.
    for (int i = 0; i < 3; ++i) {
        fixture->setDensity(nan);
        fixture->setFriction(-inf);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("density nan is not a finite number; refused, the fixture keeps 0.1"), std::string::npos);
    // Negative infinity is reported as below 0, not as "not finite", so the sign decides first.
    // NaN fails every comparison and therefore gets the other message.
    EXPECT_NE(said.find("friction -inf is below 0; refused, the fixture keeps 0"), std::string::npos);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    EXPECT_FLOAT_EQ(fixture->density(), 0.1f);
}

TEST_F(Box2dFixtureTest, MirroringTwiceGivesTheFirstVerticesBack) {
    Node* node = bodyNode("n", V2f(0.0f, 0.0f), {V2f(0, 0), V2f(2, 0), V2f(1, 1)});
    Box2dFixture* fixture = fixtureFrom(node, Box2dFixture::Def());
    // Set after creation and so absent from the Def: the mirrored fixture has to take its mask
    // from the component's current filter.
    fixture->setCollisionMaskBits(4);
    ASSERT_EQ(fixture->fixtures().size(), 1u);
    const std::vector<b2Vec2> first = vertices(fixture->fixtures()[0]);
    fixture->mirror(true);
    ASSERT_EQ(fixture->fixtures().size(), 1u);
    // Mirroring negates x, so the corner (2, 0) moves to (-2, 0). The triangle lies to one side of
    // the y axis, which makes a mirroring that did nothing visible.
    EXPECT_TRUE(contains(vertices(fixture->fixtures()[0]), -2.0f, 0.0f));
    EXPECT_EQ(fixture->fixtures()[0]->GetFilterData().maskBits, 4);
    fixture->mirror(true);
    const std::vector<b2Vec2> back = vertices(fixture->fixtures()[0]);
    ASSERT_EQ(back.size(), first.size());
    // Compared index by index instead of with contains(): the second mirroring must restore the
    // order of the vertices as well as their places.
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_FLOAT_EQ(back[i].x, first[i].x) << i;
        EXPECT_FLOAT_EQ(back[i].y, first[i].y) << i;
    }
    EXPECT_EQ(liveFixtures(node->getComponent<Box2dBody>()), 1u);
}

TEST_F(Box2dFixtureTest, AMissingPathReportsOncePerRebuildAndKeepsTheBodyActive) {
    struct Case {
        const char* what;
        const char* pathNode;
    };
    for (const Case c : {Case{"no path on the node", ""}, Case{"a path node naming nothing", "nowhere"}}) {
        KestraneTest::clearEditorRows();
        Node* node = bodyNode(c.what, V2f(0.0f, 0.0f), {});
        u32* updated = count(node, "fixtureUpdated");
        Box2dFixture::Def def;
        def.pathNode = Symbol(c.pathNode);
        Box2dFixture* fixture = fixtureFrom(node, def, "hull");
        // One row per rebuild: the first build writes one, and resetFixtures() below makes it two.
        EXPECT_EQ(KestraneTest::editorRowCount(), 1u) << c.what;
        EXPECT_EQ(KestraneTest::lastEditorRowLevel(), 2u) << c.what;
        EXPECT_NE(KestraneTest::lastEditorRowText().find("Box2dFixture: "), std::string::npos) << c.what;
        EXPECT_NE(KestraneTest::lastEditorRowText().find("(hull) has no Path!"), std::string::npos) << c.what;
        fixture->resetFixtures();
        EXPECT_EQ(KestraneTest::editorRowCount(), 2u) << c.what;
        EXPECT_TRUE(node->getComponent<Box2dBody>()->b2body()->IsEnabled()) << c.what;
        // Without a path the rebuild ends early and sends no event. That differs from a path whose
        // shape yields no fixture, where the event still goes out.
        EXPECT_EQ(*updated, 0u) << c.what;
    }
}

TEST_F(Box2dFixtureTest, AReleasedBodyIsNotReachedByALaterRebuild) {
    Node* node = bodyNode("n", V2f(0.0f, 0.0f));
    Box2dFixture* fixture = fixtureFrom(node, Box2dFixture::Def());
    // Connected after the first build, so a count of 0 at the end means that none of the later
    // calls completed a rebuild.
    u32* updated = count(node, "fixtureUpdated");
    Box2dBody* body = node->getComponent<Box2dBody>();
    node->removeComponent(body, true);
    // Box2D destroys a body's fixtures along with the body, so the component must empty its list
    // at once or hold dangling pointers.
    EXPECT_TRUE(fixture->fixtures().empty());
    // The slot goes to a body of another node.
    Node* other = bodyNode("other", V2f(9.0f, 0.0f), {});
    Box2dBody* reused = other->getComponent<Box2dBody>();
    // Both calls must notice that their body is gone. A component still holding the old address
    // could otherwise put its shapes on the body of "other", which the count of live fixtures
    // would reveal.
    fixture->resetFixtures();
    fixture->mirror(true);
    EXPECT_TRUE(fixture->fixtures().empty());
    EXPECT_EQ(liveFixtures(reused), 0u);
    EXPECT_EQ(*updated, 0u);
    node->removeComponent(fixture, true);
    // The body that remains belongs to "other".
    EXPECT_EQ(world().GetBodyCount(), 1);
}

TEST_F(Box2dFixtureTest, ADegeneratePartAfterWeldingIsSkipped) {
    // At this scale the square's corners lie closer than Box2D's weld
    // distance: Box2D would abort on the polygon.
    Box2dManager::setPhysicsScale(0.001f);
    // A side is 2 * 0.001 = 0.002 long. By default Box2D welds points closer than half its linear
    // slop, 0.0025, which leaves fewer than the three corners a polygon needs.
    Node* node = bodyNode("n", V2f(0.0f, 0.0f));
    u32* updated = count(node, "fixtureUpdated");
    Box2dFixture* fixture = fixtureFrom(node, Box2dFixture::Def());
    EXPECT_TRUE(fixture->fixtures().empty());
    EXPECT_EQ(*updated, 1u);
}

// A slab whose outline ends in a hair-thin spike: the decomposition gives
// the slab first and two slivers that Box2D would weld into nothing. The
// slab is made; the slivers are skipped, and nothing aborts.
TEST_F(Box2dFixtureTest, ADegeneratePartNextToAGoodOneLeavesTheGoodOneMade) {
    const std::vector<V2f> spiked{V2f(0.0f, 0.0f),     V2f(4.0f, 0.0f), V2f(4.0f, 1.0f),
                                  V2f(0.001f, 1.0f),   V2f(0.0f, 1.001f), V2f(0.0f, 4.0f),
                                  V2f(-0.001f, 1.0005f)};
    Node* node = bodyNode("n", V2f(0.0f, 0.0f), spiked);
    Path* path = Path::findOn(node);
    ASSERT_NE(path, nullptr);
    std::vector<ConvexDecomposition::Polygon> parts;
    // Pins down the input first: three parts with a usable one in front. Without this, a single
    // fixture further down could also come from a decomposition that gave no slivers at all.
    ASSERT_EQ(path->decomposeConvex(parts, 64), 3u);
    ASSERT_TRUE(parts.front().isUsable());
    u32* updated = count(node, "fixtureUpdated");
    Box2dFixture* fixture = fixtureFrom(node, Box2dFixture::Def());
    ASSERT_EQ(fixture->fixtures().size(), 1u);
    // The rebuild went on past the slivers to its end.
    EXPECT_EQ(*updated, 1u);
    // The size follows the whole path, including the spike up to y = 4, and not just the slab that
    // was made.
    EXPECT_EQ(fixture->shapeSize(), path->size());
    const std::vector<b2Vec2> slab = vertices(fixture->fixtures().front());
    EXPECT_EQ(slab.size(), 4u);
    EXPECT_TRUE(contains(slab, 4.0f, 0.0f));
    EXPECT_TRUE(contains(slab, 4.0f, 1.0f));
}

// ---- Filter ---------------------------------------------------------------------

TEST_F(Box2dFixtureTest, MaskAndExcludeOperationsKeepDefinedAndCurrentWords) {
    // A filter word has a defined value, which a reset returns to, and a current one, which add
    // and remove change. In the numbers below player is 1, environment 2, grabber 4, creature 8
    // and shard 16.
    Node* node = bodyNode("n", V2f(0.0f, 0.0f));
    Box2dFixture::Def def;
    def.collisionCategory = names({"player"});
    def.collisionMask = names({"environment"});
    Box2dFixture* fixture = fixtureFrom(node, def);
    fixture->addCollisionMask(names({"creature", "noSuchCategory"}));
    // The unknown name adds no bit and doesn't stop the known one beside it: 2 | 8 = 10.
    EXPECT_EQ(fixture->collisionMaskBits(), 2 | 8);
    Box2dFixture::Def written;
    // Saving writes the current mask, including the added creature, while the defined value that
    // the reset goes back to is still environment alone.
    fixture->writeDef(&written);
    EXPECT_EQ(written.collisionMask, names({"environment", "creature"}));
    fixture->resetCollisionMask();
    EXPECT_EQ(fixture->collisionMaskBits(), 2);
    EXPECT_EQ(fixture->fixtures()[0]->GetFilterData().maskBits, 2);

    // Setting changes the defined word together with the current one. Removing shard then clears
    // the current exclusion alone, so the reset brings back 0xFFFF without bit 16, which is
    // 0xFFEF.
    fixture->setExcludeMask(names({"shard"}));
    EXPECT_EQ(fixture->notExcludedBits(), 0xFFEF);
    EXPECT_EQ(fixture->excludeMask(), names({"shard"}));
    fixture->removeExcludeMask(names({"shard"}));
    EXPECT_EQ(fixture->notExcludedBits(), 0xFFFF);
    EXPECT_TRUE(fixture->excludeMask().empty());
    fixture->resetExcludeMask();
    EXPECT_EQ(fixture->notExcludedBits(), 0xFFEF);

    fixture->replaceCollisionMask({});
    EXPECT_EQ(fixture->collisionMaskBits(), 0);
    fixture->addCollisionCategory(names({"grabber"}));
    EXPECT_EQ(fixture->collisionCategoryBits(), 1 | 4);
    fixture->resetCollisionCategory();
    EXPECT_EQ(fixture->collisionCategory(), names({"player"}));
}

TEST_F(Box2dFixtureTest, AFixtureTakenAgainFromItsPoolStartsWithoutTheLastGroup) {
    // The group is not in the Def: a fixture of the next level taken from a
    // freed slot must not collide by the last user's group.
    Node* first = bodyNode("first", V2f(0.0f, 0.0f));
    Box2dFixture* grouped = fixtureFrom(first, Box2dFixture::Def());
    grouped->setGroupIndex(-3);
    ASSERT_EQ(grouped->filter().groupIndex, -3);
    // Kept for comparing addresses; it must not be followed once the component has been removed.
    const Box2dFixture* slot = grouped;
    first->removeComponent(grouped, true);

    Node* second = bodyNode("second", V2f(5.0f, 0.0f));
    Box2dFixture* again = fixtureFrom(second, Box2dFixture::Def());
    // If the pool gave out another slot, the group checks below would pass without having tested
    // any reuse.
    ASSERT_EQ(slot, again) << "the freed slot is taken again";
    EXPECT_EQ(again->filter().groupIndex, 0);
    ASSERT_EQ(again->fixtures().size(), 1u);
    EXPECT_EQ(again->fixtures()[0]->GetFilterData().groupIndex, 0);
}

TEST_F(Box2dFixtureTest, AnUnknownModeChangesNoWordButAppliesTheFilterAgain) {
    using Modify = std::function<void(Box2dFixture*)>;
    // The second argument is the mode, and 3, 7 and -1 are values that the functions don't know.
    const std::pair<const char*, Modify> cases[] = {
        {"category", [](Box2dFixture* f) { f->modifyCollisionCategory(0xFF, 3); }},
        {"mask", [](Box2dFixture* f) { f->modifyCollisionMask(0xFF, 7); }},
        {"exclude", [](Box2dFixture* f) { f->modifyExcludeMask(0xFF, -1); }},
    };
    Node* node = bodyNode("n", V2f(0.0f, 0.0f));
    Box2dFixture::Def def;
    def.collisionCategory = names({"player"});
    def.collisionMask = names({"environment"});
    Box2dFixture* fixture = fixtureFrom(node, def);
    for (const auto& [what, modify] : cases) {
        const CollisionFilter before = fixture->filter();
        // Written to the b2Fixture behind the component's back. Since the component's words must
        // not change, only the replacement of these stray bits by 1 and 2 shows that the filter
        // was applied again.
        b2Filter stray;
        stray.categoryBits = 0x4000;
        stray.maskBits = 0x4000;
        fixture->fixtures()[0]->SetFilterData(stray);
        modify(fixture);
        const CollisionFilter after = fixture->filter();
        EXPECT_EQ(after.categoryBits, before.categoryBits) << what;
        EXPECT_EQ(after.maskBits, before.maskBits) << what;
        EXPECT_EQ(after.notExcluded, before.notExcluded) << what;
        EXPECT_EQ(fixture->fixtures()[0]->GetFilterData().categoryBits, 1) << what;
        EXPECT_EQ(fixture->fixtures()[0]->GetFilterData().maskBits, 2) << what;
    }
}

TEST_F(Box2dFixtureTest, AnInactiveComponentPutsMaskZeroOnItsFixtures) {
    Node* node = bodyNode("n", V2f(0.0f, 0.0f));
    Box2dFixture::Def def;
    def.collisionMask = names({"environment"});
    Box2dFixture* fixture = fixtureFrom(node, def);
    EXPECT_EQ(fixture->fixtures()[0]->GetFilterData().maskBits, 2);
    fixture->setActive(false);
    // Inactivity zeroes the mask on the Box2D side alone. The component keeps its own word, which
    // is how activation can restore it.
    EXPECT_EQ(fixture->fixtures()[0]->GetFilterData().maskBits, 0);
    EXPECT_EQ(fixture->collisionMaskBits(), 2);
    EXPECT_EQ(fixture->filter().maskBits, 2);
    // A change made while inactive is stored but held back: the live mask stays 0 until
    // activation, which then applies 2 | 1 = 3.
    fixture->addCollisionMask(names({"player"}));
    EXPECT_EQ(fixture->fixtures()[0]->GetFilterData().maskBits, 0);
    fixture->setActive(true);
    EXPECT_EQ(fixture->fixtures()[0]->GetFilterData().maskBits, 3);
}

// ---- Through the listener ------------------------------------------------------------

class Box2dFixtureContactTest : public Box2dFixtureTest {
protected:
    // Two colliders meet when each one's category is in the other's mask, so tests create them in
    // pairs with the two names swapped. Begin events are switched on in the Def because the tests
    // count them.
    Box2dFixture* collider(const char* node, V2f at, const char* category, const char* mask,
                           const char* name = nullptr) {
        Box2dFixture::Def def;
        def.collisionCategory = names({category});
        def.collisionMask = names({mask});
        def.useBeginContactEvent = true;
        return fixtureFrom(bodyNode(node, at), def, name);
    }
    static void stepTwice() {
        // With two steps, a count of 1 also shows that a lasting contact doesn't send its begin
        // event again.
        Box2dManager::step(1.0f / 60.0f);
        Box2dManager::step(1.0f / 60.0f);
    }
};

TEST_F(Box2dFixtureContactTest, CategoriesThatAdmitEachOtherCollideAndReport) {
    Box2dFixture* player = collider("p", V2f(0.0f, 0.0f), "player", "environment", "front");
    Box2dFixture* ground = collider("g", V2f(1.5f, 0.0f), "environment", "player");
    // A named fixture puts its name and an underscore before the event, which lets a node with
    // several fixtures tell them apart; an unnamed one uses the plain event.
    EXPECT_EQ(player->beginContactEventKey(), EventManager::eventKey(player->getNode(), "front_onBeginContact"));
    EXPECT_EQ(ground->beginContactEventKey(), EventManager::eventKey(ground->getNode(), "onBeginContact"));
    u32* front = count(player->getNode(), "front_onBeginContact");
    u32* plain = count(ground->getNode(), "onBeginContact");
    stepTwice();
    EXPECT_EQ(*front, 1u);
    EXPECT_EQ(*plain, 1u);
}

TEST_F(Box2dFixtureContactTest, ExcludingTheCategoryKeepsThemApart) {
    Box2dFixture* player = collider("p", V2f(0.0f, 0.0f), "player", "environment");
    Box2dFixture* ground = collider("g", V2f(1.5f, 0.0f), "environment", "player");
    // One side's exclusion is enough, although both masks still admit the other's category.
    ground->setExcludeMask(names({"player"}));
    u32* began = count(player->getNode(), "onBeginContact");
    stepTwice();
    EXPECT_EQ(*began, 0u);
    // Box2D holds no contact at all, so the pair was filtered out before a contact was created,
    // not disabled afterwards.
    EXPECT_EQ(world().GetContactCount(), 0);
}

// Two bodies that came to rest overlapping while one excluded the other
// have both fallen asleep; lifting the exclusion (a collectible's spawn
// phase ending beside a bird standing still) must still bring them into
// contact, without either of them having to move first.
TEST_F(Box2dFixtureContactTest, LiftingAnExclusionBetweenSleepingBodiesBringsTheirContact) {
    Box2dFixture* player = collider("p", V2f(0.0f, 0.0f), "player", "environment");
    Box2dFixture* item = collider("i", V2f(1.5f, 0.0f), "environment", "player");
    item->setExcludeMask(names({"player"}));
    u32* began = count(player->getNode(), "onBeginContact");
    b2Body* playerBody = player->fixtures()[0]->GetBody();
    b2Body* itemBody = item->fixtures()[0]->GetBody();
    // Box2D by default puts a body to sleep after half a second at rest, so 120 steps, two
    // seconds, leave ample room. The loop ends early once both sleep, and the assertions below
    // catch the case where they don't.
    for (int i = 0; i < 120 && (playerBody->IsAwake() || itemBody->IsAwake()); ++i) Box2dManager::step(1.0f / 60.0f);
    ASSERT_FALSE(playerBody->IsAwake());
    ASSERT_FALSE(itemBody->IsAwake());
    ASSERT_EQ(*began, 0u);
    // Box2D skips contacts whose bodies are both asleep, so passing on the new filter isn't
    // enough: the change also has to wake a body.
    item->removeExcludeMask(names({"player"}));
    stepTwice();
    EXPECT_EQ(*began, 1u) << "the contact waited for one of them to move";
    // The same for a fixture switched on again while both sleep.
    item->setActive(false);
    for (int i = 0; i < 120 && (playerBody->IsAwake() || itemBody->IsAwake()); ++i) Box2dManager::step(1.0f / 60.0f);
    ASSERT_FALSE(playerBody->IsAwake() || itemBody->IsAwake());
    item->setActive(true);
    stepTwice();
    // Switching the item off ended the first contact, so the one after switching it on is a new
    // begin: 1 + 1.
    EXPECT_EQ(*began, 2u);
}

TEST_F(Box2dFixtureContactTest, AModelWithIgnoreModelCollisionNeverMeetsItself) {
    Node* root = bodyNode("root", V2f(0.0f, 0.0f));
    // The parts admit their own category and overlap, so they would collide if the shared group
    // didn't prevent it.
    Box2dFixture::Def def;
    def.collisionCategory = names({"player"});
    def.collisionMask = names({"player"});
    std::vector<Box2dFixture*> parts{fixtureFrom(root, def)};
    for (const char* name : {"arm", "leg"}) {
        Node* part = bodyNode(name, V2f(0.5f, 0.0f));
        root->addChild(part->handle());
        parts.push_back(fixtureFrom(part, def));
    }
    Box2dManager::reset();
    root->getComponent<Box2dBody>()->assignUniqueCollisionGroup();
    for (Box2dFixture* part : parts) {
        // Box2D's default filter makes fixtures that share a positive group always collide. Here a
        // shared group of 1 keeps them apart, so the rule comes from the program's own contact
        // filter; falling back to the default one would reverse it.
        EXPECT_EQ(part->filter().groupIndex, 1);
        EXPECT_EQ(part->fixtures()[0]->GetFilterData().groupIndex, 1);
    }
    stepTwice();
    EXPECT_EQ(world().GetContactCount(), 0);
}

TEST_F(Box2dFixtureContactTest, ANodeFilterOfTheSameNameVetoesOnlyItsOwnContacts) {
    Node* gate = bodyNode("gate", V2f(0.0f, 0.0f));
    // Creatures are kept out of the front fixture's contacts.
    auto* filter = add<NodeFilter>(gate);
    // The name ties the filter to the fixture called "front". The unnamed box on the same body
    // isn't bound to it and must keep its contact.
    NodeFilter::Def rules;
    rules.name = Symbol("front");
    rules.tags = names({"creature"});
    filter->readDef(&rules, false);
    Box2dFixture::Def def;
    def.collisionCategory = names({"environment"});
    def.collisionMask = names({"player"});
    Box2dFixture* vetoing = fixtureFrom(gate, def, "front");
    Box2dFixture* plain = addBox(gate, V2f(1.0f, 1.0f), 1.0f);
    plain->setCollisionCategory(names({"environment"}));
    plain->setCollisionMask(names({"player"}));
    Box2dFixture* visitor = collider("visitor", V2f(1.5f, 0.0f), "player", "environment");
    const u64 creature = NodeUtils::tagBit(FixedSymbol("creature"));
    // A tag bit of 0 would turn addTags() into a call without effect, and the veto would never be
    // put to the test.
    ASSERT_NE(creature, 0u);
    visitor->getNode()->addTags(creature, false);
    // The veto is given in the pre-solve callback, so the body has to ask for that event although
    // no test code switched it on.
    EXPECT_TRUE(gate->getComponent<Box2dBody>()->usePreSolveEvent());
    stepTwice();
    // Gives 1 for an enabled contact, 0 for a disabled one and -1 when nothing touches, so a
    // missing contact can't pass for a vetoed one. The fixture may be on either side, as Box2D
    // picks the order.
    auto enabled = [&](Box2dFixture* own) {
        for (b2Contact* c = world().GetContactList(); c; c = c->GetNext()) {
            const uintptr_t a = c->GetFixtureA()->GetUserData().pointer;
            const uintptr_t b = c->GetFixtureB()->GetUserData().pointer;
            if ((a == reinterpret_cast<uintptr_t>(own) || b == reinterpret_cast<uintptr_t>(own)) && c->IsTouching())
                return c->IsEnabled() ? 1 : 0;
        }
        return -1;
    };
    EXPECT_EQ(enabled(vetoing), 0);
    EXPECT_EQ(enabled(plain), 1);
    // No creature any more, so admitted: the next step's contact is enabled again.
    visitor->getNode()->removeTags(creature, false);
    // Box2D enables a contact again on every update before pre-solve, so a veto holds for one step
    // and has to be repeated. Once the tag is gone, nothing disables the contact.
    Box2dManager::step(1.0f / 60.0f);
    EXPECT_EQ(enabled(vetoing), 1);
}

TEST_F(Box2dFixtureContactTest, ChangesFromABeginContactHandlerRunRightAfterTheStep) {
    Box2dFixture* player = collider("p", V2f(0.0f, 0.0f), "player", "environment");
    collider("g", V2f(1.5f, 0.0f), "environment", "player");
    // Creature is added after creation, so the Def doesn't contain it; the expected 2 | 8 proves
    // that the rebuild and the mirroring keep the current mask.
    player->addCollisionMask(names({"creature"}));
    Event* began = EventManager::instance().getNodeEvent(player->getNode(), "onBeginContact");
    // The world is locked while Box2D reports a contact, and fixtures can't be created or
    // destroyed then. The three changes therefore have to wait until the step is over, and must
    // all have taken effect afterwards.
    began->connect(player, [](void* self, void*) {
        auto* fixture = static_cast<Box2dFixture*>(self);
        fixture->resetFixtures();
        fixture->mirror(true);
        fixture->setSensor(true);
    });
    stepTwice();
    Box2dBody* body = player->getNode()->getComponent<Box2dBody>();
    ASSERT_EQ(player->fixtures().size(), 1u);
    EXPECT_EQ(liveFixtures(body), 1u);
    // The head of the body's list is the component's one fixture, so neither the rebuild nor the
    // mirroring left an old one behind.
    EXPECT_EQ(body->b2body()->GetFixtureList(), player->fixtures()[0]);
    EXPECT_EQ(player->fixtures()[0]->GetFilterData().maskBits, 2 | 8);
    EXPECT_TRUE(player->fixtures()[0]->IsSensor());
    EXPECT_EQ(body->b2body()->GetMass(), 1.0f);
    began->disconnect(player);
}

} // namespace
