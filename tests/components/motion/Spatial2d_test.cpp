/*
 * Checks that a component's size reaches the bounds of its node and of the nodes above it, and
 * that size and centre can be used through the property system. Plain sizers supply the boxes, a
 * path supplies a centre away from the origin, and SizeProbe counts the calls that arrive at an
 * overridden setSize(). Several tests read the bounds, change something and read them again,
 * because bounds are cached and a missed refresh shows only on a second read.
 */
#include "components/motion/MotionTestSupport.h"
#include "components/motion/Path.h"
#include "components/motion/Sizer.h"
#include "core/properties/PropertyManager.h"

using namespace TUL;
using KestraneTest::MotionFixture;
using KestraneTest::addTo;
using KestraneTest::near2;

namespace KestraneTest {

// A subclass that rebuilds something of its own when sized.
class SizeProbe : public Spatial2d {
    TUL_COMPONENT(SizeProbe, Spatial2d)
public:
    SizeProbe() : Spatial2d(&s_componentType) {}
    // The base call stores the size; the counter then shows whether a caller came through this
    // override or went past it.
    void setSize(const V2f& size) override {
        Spatial2d::setSize(size);
        ++rebuilds;
    }
    u32 rebuilds = 0;
};

// The probe registers no properties of its own, so its size is reached through the one registered
// for Spatial2d.
TUL_REGISTER_COMPONENT(SizeProbe, UpdatePhase::None)
void SizeProbe::registerProperties() {}

} // namespace KestraneTest

namespace {

class Spatial2dTest : public MotionFixture {};

} // namespace

TEST_F(Spatial2dTest, OnlySizesWithWidthAndHeightEnlargeTheNodesBounds) {
    struct Case {
        V2f size;
        bool counts;
    };
    // A size counts only if both sides are above zero. The node also has a 4 x 2 sizer, so a size
    // that does not count leaves the half extents at (2, 1), while 6 x 4 raises them to (3, 2).
    const Case cases[] = {{V2f(0.0f, 0.0f), false}, {V2f(0.0f, 3.0f), false}, {V2f(3.0f, 0.0f), false},
                          {V2f(-2.0f, 2.0f), false}, {V2f(6.0f, 4.0f), true}};
    for (const Case& c : cases) {
        Node* node = make("node");
        Sizer::Def def;
        def.size = V2f(4.0f, 2.0f);
        load<Sizer>(node, def);
        Sizer* other = load<Sizer>(node, Sizer::Def());
        other->setSize(c.size);
        const Rect2f& bounds = node->getLocalBounds();
        const V2f half = c.counts ? c.size * 0.5f : V2f(2.0f, 1.0f);
        EXPECT_TRUE(near2(V2f(bounds.minX, bounds.minY), -half)) << c.size.x << " " << c.size.y;
        EXPECT_TRUE(near2(V2f(bounds.maxX, bounds.maxY), half)) << c.size.x << " " << c.size.y;
        Node::destroy(node, false);
    }
    // Only zero-sized components: empty bounds.
    Node* empty = make("empty");
    load<Sizer>(empty, Sizer::Def());
    const Rect2f& bounds = empty->getLocalBounds();
    EXPECT_EQ(bounds.minX, 0.0f);
    EXPECT_EQ(bounds.maxX, 0.0f);
    EXPECT_EQ(bounds.maxY, 0.0f);
}

TEST_F(Spatial2dTest, TheSizeFollowsEverySetSizeIntoTheBounds) {
    Node* node = make("node");
    Sizer* sizer = load<Sizer>(node, Sizer::Def());
    EXPECT_EQ(sizer->size(), V2f(0.0f, 0.0f));
    sizer->setSize(V2f(4.0f, 2.0f));
    EXPECT_EQ(node->getLocalBounds().maxX, 2.0f);
    // The node's cached bounds are refreshed on the next change too.
    sizer->setSize(V2f(8.0f, 2.0f));
    // The read above has filled the cache with 2; without a refresh it would be returned again
    // instead of 8 / 2.
    EXPECT_EQ(node->getLocalBounds().maxX, 4.0f);
    EXPECT_EQ(sizer->width(), 8.0f);
    EXPECT_EQ(sizer->height(), 2.0f);
    EXPECT_EQ(sizer->center(), V2f(0.0f, 0.0f));
}

// A parent's bounds hold its children's: once read, they are rebuilt when a
// child's box grows or a grandchild with a box joins below it.
TEST_F(Spatial2dTest, AParentsBoundsFollowAChildResizedOrAGrandchildAddedAfterARead) {
    for (const bool grandchild : {false, true}) {
        SCOPED_TRACE(grandchild ? "a grandchild added" : "the child resized");
        Node* parent = make("parent");
        Node* child = make("child", parent);
        Sizer* box = load<Sizer>(child, Sizer::Def());
        box->setSize(V2f(1.0f, 1.0f));
        // This read fills the parent's cache, which the change below has to make stale. The bounds
        // are copied because a reference could show the new values later.
        const Rect2f before = parent->getWorldBounds();
        EXPECT_TRUE(near2(V2f(before.minX, before.minY), V2f(-0.5f, -0.5f)));
        EXPECT_TRUE(near2(V2f(before.maxX, before.maxY), V2f(0.5f, 0.5f)));
        if (grandchild) {
            // Sized before it joins the tree: the joining itself counts.
            Node* below = make("below");
            // The box is the same 4 x 2 in both branches, and no node is moved, so one pair of
            // expected corners, (-2, -1) and (2, 1), serves both.
            load<Sizer>(below, Sizer::Def())->setSize(V2f(4.0f, 2.0f));
            child->addChild(below->handle());
        } else {
            box->setSize(V2f(4.0f, 2.0f));
        }
        const Rect2f after = parent->getWorldBounds();
        EXPECT_TRUE(near2(V2f(after.minX, after.minY), V2f(-2.0f, -1.0f)));
        EXPECT_TRUE(near2(V2f(after.maxX, after.maxY), V2f(2.0f, 1.0f)));
        Node::destroy(parent, false);
    }
}

TEST_F(Spatial2dTest, TheSizePropertyRunsTheSubclassesSetSize) {
    Node* node = make("node");
    auto* probe = addTo<KestraneTest::SizeProbe>(node);
    ASSERT_NE(probe, nullptr);
    // Cleared so that a call made while the component was being added does not count.
    probe->rebuilds = 0;
    const PropertyBase* size = PropertyManager::instance().findProperty("Spatial2d", "size");
    ASSERT_NE(size, nullptr);
    // The property belongs to the base class and gets a base pointer; one rebuild means the write
    // went through the virtual setter and was not stored directly.
    EXPECT_TRUE(size->setValue(static_cast<Spatial2d*>(probe), V2f(3.0f, 5.0f)));
    EXPECT_EQ(probe->rebuilds, 1u);
    EXPECT_EQ(probe->size(), V2f(3.0f, 5.0f));
    // Writing as text takes the same route. The width of 7 then gives a right edge of 3.5.
    size->fromText(static_cast<Spatial2d*>(probe), "7 1");
    EXPECT_EQ(probe->rebuilds, 2u);
    EXPECT_EQ(node->getLocalBounds().maxX, 3.5f);

    // "center" is read-only and reads the subclass's centre.
    const PropertyBase* center = PropertyManager::instance().findProperty("Spatial2d", "center");
    ASSERT_NE(center, nullptr);
    EXPECT_TRUE(center->readOnly);
    EXPECT_FALSE(center->serialisable);
    Path::Def def;
    // The points span (2, 2) to (4, 6), so the centre is (3, 4). A base class answer of (0, 0), as
    // a sizer gives, would fail here.
    def.points = {V2f(2.0f, 2.0f), V2f(4.0f, 6.0f)};
    Path* path = load<Path>(node, def);
    V2f read;
    EXPECT_TRUE(center->getValue(static_cast<Spatial2d*>(path), read));
    EXPECT_EQ(read, V2f(3.0f, 4.0f));
}

TEST_F(Spatial2dTest, ADefMadeByTheComponentReproducesItsSize) {
    Node* node = make("node");
    Sizer* source = load<Sizer>(node, Sizer::Def());
    // The negative height is deliberate input: it would not count for bounds, but it has to pass
    // through the definition unchanged.
    source->setSize(V2f(2.5f, -1.0f));
    Component::Def* def = source->createDef();
    ASSERT_NE(def, nullptr);
    Sizer* copy = addTo<Sizer>(node);
    copy->readDef(def, true);
    EXPECT_EQ(copy->size(), V2f(2.5f, -1.0f));
    // The definition belongs to the caller, and the copy keeps no need of it once readDef() has
    // returned and the size has been compared.
    delete def;

    // The defaults are (0, 0).
    const auto* defaults = static_cast<const Spatial2d::Def*>(copy->defaultDef());
    EXPECT_EQ(defaults->size, V2f(0.0f, 0.0f));
}
