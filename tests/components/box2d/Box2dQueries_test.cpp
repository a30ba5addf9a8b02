/*
 * Checks the spatial and joint queries on real Box2D worlds: ray casts, walks over joints from
 * body to body, hinge chains up a node tree, contact sides and centres of mass. The tests place
 * boxes with the fixture's helpers, hinge them by parent or by name where joints are needed, and
 * compare the results with faces, sets or means worked out by hand. Jointed scenes pass through
 * completeScene before they are queried. Where a test builds several scenes, Node::destroyAll
 * between them frees the names and bodies, since lookups go by name.
 */
#include <limits>
#include <set>
#include <vector>
#include "components/box2d/Box2dQueries.h"
#include "components/box2d/JointTestSupport.h"

using namespace TUL;
using KestraneTest::JointFixture;

namespace {

class Box2dQueriesTest : public JointFixture {
public:
    // A hinge on the node tied to the named body (null: the parent's).
    static Box2dRevoluteJoint* hingeTo(Node* node, const char* bodyA) {
        // A default Def ties the hinge to the parent's body, so a null name leaves it as it is. A
        // name has to switch attachToParent off as well as set bodyA.
        Box2dRevoluteJoint::Def def;
        if (bodyA) {
            def.attachToParent = false;
            def.bodyA = Symbol(bodyA);
        }
        return addJoint<Box2dRevoluteJoint>(node, def);
    }
};

TEST_F(Box2dQueriesTest, ARayReportsTheClosestAcceptableFixture) {
    struct Case {
        const char* what;
        bool nearSensor;
        b2BodyType nearType;
        i16 nearGroup;
        u16 mask;
        // Group 0 switches this filter off: a fixture whose own group is 0 is still hit when 0 is
        // passed.
        u16 ignoredGroup;
        bool staticOnly;
        bool backwards;   // cast from the far side
        const char* hit;  // null: nothing
    };
    const Case cases[] = {
        {"the nearer", false, b2_dynamicBody, 0, 0xFFFF, 0, false, false, "near"},
        {"the nearer from the other side", false, b2_dynamicBody, 0, 0xFFFF, 0, false, true, "wall"},
        {"mask 0", false, b2_dynamicBody, 0, 0, 0, false, false, nullptr},
        {"a sensor is passed", true, b2_dynamicBody, 0, 0xFFFF, 0, false, false, "wall"},
        {"an ignored group is passed", false, b2_dynamicBody, 7, 0xFFFF, 7, false, false, "wall"},
        {"group 0 ignores no group", false, b2_dynamicBody, 0, 0xFFFF, 0, false, false, "near"},
        {"another group is hit", false, b2_dynamicBody, 5, 0xFFFF, 7, false, false, "near"},
        {"static only passes a dynamic body", false, b2_dynamicBody, 0, 0xFFFF, 0, true, false, "wall"},
        {"static only hits a static body", false, b2_staticBody, 0, 0xFFFF, 0, true, false, "near"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box2dBody* nearBody = bodyAt("near", V2f(2.0f, 0.0f), nullptr, c.nearType);
        Box2dBody* wall = bodyAt("wall", V2f(5.0f, 0.0f), nullptr, b2_staticBody);
        Box2dFixture* nearFixture = fixtureOf(nearBody);
        // Only the near box gets the case's group. The wall keeps its default one, so it is still
        // there to be hit when group 7 is ignored.
        nearFixture->setGroupIndex(c.nearGroup);
        if (c.nearSensor) nearFixture->setSensor(true);
        const V2f from = c.backwards ? V2f(10.0f, 0.0f) : V2f(0.0f, 0.0f);
        const V2f to = c.backwards ? V2f(0.0f, 0.0f) : V2f(10.0f, 0.0f);
        // The constructor does the whole cast; hit, point and normal can be read straight
        // afterwards.
        RaycastCallback ray(from, to, c.staticOnly, c.mask, c.ignoredGroup);
        if (!c.hit) {
            EXPECT_EQ(ray.hit, nullptr);
        } else {
            // Comparing through std::string is allowed only in this branch, because building one
            // from a null pointer is undefined.
            Box2dFixture* expected = std::string(c.hit) == "near" ? nearFixture : fixtureOf(wall);
            EXPECT_EQ(ray.hit, expected);
            // The boxes reach 0.25 to each side of their centres, so the one at 2 has faces at
            // 1.75 and 2.25 and the wall at 5 has 4.75 and 5.25. A ray from x = 0 meets the lower
            // face with normal -1, one from x = 10 the upper face with normal +1.
            const f32 face = std::string(c.hit) == "near" ? (c.backwards ? 2.25f : 1.75f) : (c.backwards ? 5.25f : 4.75f);
            EXPECT_NEAR(ray.point.x, face, 1e-4f);
            EXPECT_NEAR(ray.normal.x, c.backwards ? 1.0f : -1.0f, 1e-5f);
        }
        Node::destroyAll();
    }
}

TEST_F(Box2dQueriesTest, ARayWithoutLengthOrWithAnEndThatIsNoNumberCastsNothing) {
    bodyAt("box", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    // The first two rays have no length: near 1, neighbouring floats lie about 6e-8 apart, so
    // adding 1e-8 to -1 rounds back to -1. The other two have one coordinate that is not finite,
    // which is enough to stop the cast.
    const V2f ends[][2] = {
        {V2f(0.0f, 0.0f), V2f(0.0f, 0.0f)},
        {V2f(-1.0f, 0.0f), V2f(-1.0f + 1e-8f, 0.0f)},
        {V2f(-3.0f, 0.0f), V2f(nan, 0.0f)},
        {V2f(-3.0f, 0.0f), V2f(3.0f, inf)},
    };
    for (const auto& end : ends) {
        RaycastCallback ray(end[0], end[1], false, 0xFFFF, 0);
        EXPECT_EQ(ray.hit, nullptr);
    }
    // The same box is hit by an ordinary ray with the same filters, so the misses above come from
    // the ends and not from a box that cannot be hit.
    RaycastCallback through(V2f(-3.0f, 0.0f), V2f(3.0f, 0.0f), false, 0xFFFF, 0);
    EXPECT_NE(through.hit, nullptr);
}

TEST_F(Box2dQueriesTest, JointedBodiesAreCollectedOverJoints) {
    // a - b - c in a row (b's and c's hinges by name), and d, e: children
    // of c, hinged to each other only.
    Box2dBody* a = bodyAt("a", V2f(0.0f, 0.0f));
    Box2dBody* b = bodyAt("b", V2f(1.0f, 0.0f));
    Box2dBody* c = bodyAt("c", V2f(2.0f, 0.0f));
    hingeTo(b->getNode(), "a");
    hingeTo(c->getNode(), "b");
    completeScene();
    std::set<Box2dBody*> found;
    // The walk goes from a over b to c, though a and c share no joint, and the starting body is
    // part of the result.
    Box2dManager::collectJointedBodies(a, found, true);
    EXPECT_EQ(found, (std::set<Box2dBody*>{a, b, c}));
    found.clear();
    // Without anyNode, roots jointed to each other are no parent and child.
    Box2dManager::collectJointedBodies(a, found, false);
    EXPECT_TRUE(found.empty());
    Node::destroyAll();

    Box2dBody* parent = bodyAt("parent", V2f(0.0f, 0.0f));
    Box2dBody* left = bodyAt("left", V2f(-1.0f, 0.0f), parent->getNode());
    Box2dBody* right = bodyAt("right", V2f(1.0f, 0.0f), parent->getNode());
    hingeTo(left->getNode(), nullptr);
    // The dotted name reaches left through its parent. The two hinges therefore give one joint
    // between parent and child and one between siblings.
    hingeTo(right->getNode(), "parent.left");
    completeScene();
    ASSERT_EQ(world().GetJointCount(), 2);
    found.clear();
    // The only joint of right leads to its sibling, which does not count without anyNode. Not even
    // the starting body is put into the set then.
    Box2dManager::collectJointedBodies(right, found, false);
    EXPECT_TRUE(found.empty());
    Box2dManager::collectJointedBodies(left, found, false);
    EXPECT_EQ(found, (std::set<Box2dBody*>{parent, left}));
    found.clear();
    // With anyNode the sibling joint counts too: right leads to left, and left to parent.
    Box2dManager::collectJointedBodies(right, found, true);
    EXPECT_EQ(found, (std::set<Box2dBody*>{parent, left, right}));
}

TEST_F(Box2dQueriesTest, JointChainsAreWalkedUpToTheirRootAndStopAtALoop) {
    Box2dBody* root = bodyAt("root", V2f(0.0f, 0.0f));
    Box2dBody* upper = bodyAt("upper", V2f(0.0f, -1.0f), root->getNode());
    Box2dBody* lower = bodyAt("lower", V2f(0.0f, -1.0f), upper->getNode());
    auto* upperHinge = hingeTo(upper->getNode(), nullptr);
    auto* lowerHinge = hingeTo(lower->getNode(), nullptr);
    completeScene();
    EXPECT_EQ(Box2dManager::findJointChainRoot(lower->getNode()), root->getNode());
    EXPECT_EQ(Box2dManager::findJointChainRoot(root->getNode()), root->getNode());
    std::vector<Box2dRevoluteJoint*> chain;
    // The hinges come in walking order, from the lower end up to the root.
    Box2dManager::collectJointChain(chain, root->getNode(), lower->getNode());
    EXPECT_EQ(chain, (std::vector<Box2dRevoluteJoint*>{lowerHinge, upperHinge}));
    chain.clear();
    // The walk stops on reaching upper, so the hinge that upper itself carries is left out.
    Box2dManager::collectJointChain(chain, upper->getNode(), lower->getNode());
    EXPECT_EQ(chain, (std::vector<Box2dRevoluteJoint*>{lowerHinge}));
    Node::destroyAll();

    // x -> y -> z -> x: the walk ends where it started.
    Box2dBody* x = bodyAt("x", V2f(0.0f, 0.0f));
    bodyAt("y", V2f(1.0f, 0.0f));
    bodyAt("z", V2f(2.0f, 0.0f));
    hingeTo(x->getNode(), "y");
    hingeTo(Node::find(Symbol("y")), "z");
    hingeTo(Node::find(Symbol("z")), "x");
    completeScene();
    chain.clear();
    // With no node to stop at, only the loop can end the walk. Each of the three hinges is taken
    // once; going round again would give more than 3.
    Box2dManager::collectJointChain(chain, nullptr, x->getNode());
    EXPECT_EQ(chain.size(), 3u);
}

TEST_F(Box2dQueriesTest, ContactSidesParentBodiesAndCentresOfMass) {
    Box2dBody* a = bodyAt("a", V2f(0.0f, 0.0f));
    // The centres are 0.4 apart and each box reaches 0.25, so they overlap by 0.1 and a step gives
    // a contact.
    Box2dBody* b = bodyAt("b", V2f(0.4f, 0.0f), a->getNode());
    Node* plain = Node::create("plain", Symbol());
    b->getNode()->addChild(plain->handle());
    step();
    const b2Contact* contact = world().GetContactList();
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(Box2dManager::otherBody(a, contact), b);
    EXPECT_EQ(Box2dManager::otherBody(b, contact), a);
    EXPECT_EQ(Box2dManager::otherFixture(a, contact), fixtureOf(b));
    EXPECT_EQ(Box2dManager::otherFixture(b, contact), fixtureOf(a));
    EXPECT_TRUE(Box2dManager::fixturesOverlap(contact));
    // No step follows the move, so the contact still exists although the boxes have parted. The
    // overlap must therefore come from the present positions and not from the contact's stored
    // state.
    a->setPosition(V2f(-5.0f, 0.0f));
    EXPECT_FALSE(Box2dManager::fixturesOverlap(contact));

    // The search begins above the body's own node: a has nothing above it, and b finds a. A
    // fixture of b also gives a, not b.
    EXPECT_EQ(Box2dManager::findBody(a), nullptr);
    EXPECT_EQ(Box2dManager::findBody(fixtureOf(b)), a);
    EXPECT_EQ(Box2dManager::findBody(b), a);

    // Weighted by mass; without mass the plain mean; without bodies the
    // node's own position.
    Node* tree = Node::create("tree", Symbol());
    tree->setPosition(V2f(7.0f, 8.0f));
    expectNear(Box2dManager::centerOfMass(tree), V2f(7.0f, 8.0f));
    Box2dBody* heavy = bodyAt("heavy", V2f(0.0f, 10.0f), tree);
    Box2dBody* light = bodyAt("light", V2f(3.0f, 10.0f), tree);
    // The extra box makes heavy differ in mass from light. With equal masses the weighted and the
    // plain mean would be the same and the check would tell nothing.
    addBox(heavy->getNode(), V2f(0.5f, 0.5f), 2.0f);
    const f32 mh = heavy->b2body()->GetMass();
    const f32 ml = light->b2body()->GetMass();
    const V2f expected = (heavy->massCenter() * mh + light->massCenter() * ml) / (mh + ml);
    expectNear(Box2dManager::centerOfMass(tree), expected);
    // Box2D gives static bodies a mass of 0, so the weighted formula would divide 0 by 0; this is
    // the case that needs the plain mean.
    heavy->setBodyType(b2_staticBody);
    light->setBodyType(b2_staticBody);
    expectNear(Box2dManager::centerOfMass(tree), (heavy->massCenter() + light->massCenter()) * 0.5f);
}

} // namespace
