// Statue pieces on a real world without gravity, found through their real
// unique objects: a piece snaps onto its lower neighbour once that one is
// in place, and the base announces the statue when every piece is.
#include "Kestrane/environment/Reassemble.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/UniqueObject.h"
#include "core/SavegameManager.h"
#include "core/TemplateManager.h"
#include "core/UniqueObjectManager.h"
#include "core/properties/PropertyManager.h"
#include <tinyxml.h>

namespace KestraneTest {
namespace {

using TUL::Box2dBody;
using TUL::FixedSymbol;
using TUL::FixedSymbolArray;
using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
using TulvarGames::ReassembleBase;
using TulvarGames::ReassemblePart;

class ReassembleTest : public CollisionWorldFixture {
protected:
    // The base fixture is set up first, so what follows adjusts a world that already exists.
    // Without gravity a piece stays where a test puts it, which the exact position checks rely on.
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        TUL::Box2dManager::setGravity(V2f(0.0f, 0.0f));
        TUL::UniqueObjectManager::instance().clear();
        // An empty user selects the branch of storing that writes into the Defs; the last test
        // sets a name to reach the other branch.
        TUL::SavegameManager::instance().user = FixedSymbol();
    }
    // Nodes go first, while the registry and the base fixture still stand. Resetting the user
    // keeps "tester" from leaking into the next test.
    void TearDown() override {
        TUL::Node::destroyAll();
        TUL::UniqueObjectManager::instance().clear();
        TUL::SavegameManager::instance().user = FixedSymbol();
        CollisionWorldFixture::TearDown();
    }

    // A body with a unique object of its own path.
    static Box2dBody* uniqueBody(const char* name, V2f at, b2BodyType type) {
        Box2dBody* body = box(name, at, V2f(0.5f, 0.5f), type);
        // The unique object makes the node findable by name, which is how a piece finds its
        // neighbour and the base finds its pieces.
        attach<TUL::UniqueObject>(body->getNode(), TUL::UniqueObject::Def());
        return body;
    }
    // The def comes by value, so a caller's tolerances survive while the neighbour and the offset
    // are overwritten. toNeighbour points from the piece to its neighbour, so the place is the
    // neighbour's position minus it: a base at (0, 0) and an offset of (0, -2) give (0, 2). Each
    // test creates the neighbour before the piece that names it.
    static ReassemblePart* piece(const char* name, V2f at, const char* below, V2f toNeighbour,
                                 ReassemblePart::Def def = ReassemblePart::Def()) {
        Box2dBody* body = uniqueBody(name, at, b2_dynamicBody);
        def.lowerNeighbour = Symbol(below);
        def.toNeighbour = toNeighbour;
        return attach<ReassemblePart>(body->getNode(), def);
    }
    // Names are passed on unchecked: the list may be empty or hold names that match no node, and
    // tests use both.
    static ReassembleBase* baseOn(Node* node, std::initializer_list<const char*> names) {
        ReassembleBase::Def def;
        for (const char* name : names) def.parts.push_back(FixedSymbol(name));
        return attach<ReassembleBase>(node, def);
    }
    static Box2dBody* bodyOf(TUL::Component* component) { return component->getNode()->getComponent<Box2dBody>(); }
    // A sleeping piece does not snap, so a test that expects a snap, or wants another reason for
    // its absence, has to wake the body first.
    static void wake(TUL::Component* component) { bodyOf(component)->setAwake(true); }
};

TEST_F(ReassembleTest, AnEmptyStatueIsAnnouncedAtTheFirstUpdateAndOnlyOnce) {
    Box2dBody* body = uniqueBody("base", V2f(0.0f, 0.0f), b2_staticBody);
    ReassembleBase* base = baseOn(body->getNode(), {});
    EXPECT_TRUE(body->getNode()->hasAnyTag(ReassembleBase::statueTag));
    // Listening starts after the base is attached. An announcement made while attaching would be
    // missed and the count below would be 0, so this also pins the event to the update.
    std::vector<void*>& assembled = listen(body->getNode(), "assembled");
    step();
    ASSERT_EQ(1u, assembled.size());
    EXPECT_EQ(base, assembled.front());
    // The statue stays complete during these further steps, and the count must still be 1.
    run(0.2);
    EXPECT_EQ(1u, assembled.size());
}

TEST_F(ReassembleTest, APieceSnapsOnlyAfterTheOneBelowItAndTheBaseAnnouncesTheWhole) {
    Box2dBody* baseBody = uniqueBody("base", V2f(0.0f, 0.0f), b2_staticBody);
    // A belongs 2 above the base; B 2 above A. A lies far off, B where it
    // belongs on A.
    ReassemblePart* a = piece("pieceA", V2f(20.0f, 0.0f), "base", V2f(0.0f, -2.0f));
    // B's offset from A is already exact, (20, 0) plus (0, 2), so the one thing that can hold it
    // back in the first frame is that A is not in place.
    ReassemblePart* b = piece("pieceB", V2f(20.0f, 2.0f), "pieceA", V2f(0.0f, -2.0f));
    EXPECT_TRUE(a->getNode()->hasAnyTag(ReassembleBase::statueTag));
    ASSERT_EQ(baseBody->getNode(), a->neighbourNode());
    ASSERT_EQ(a->getNode(), b->neighbourNode());
    ReassembleBase* base = baseOn(baseBody->getNode(), {"pieceA", "pieceB"});
    std::vector<void*>& assembled = listen(baseBody->getNode(), "assembled");
    std::vector<void*>& aSnapped = listen(a->getNode(), "partAssembled");
    std::vector<void*>& bSnapped = listen(b->getNode(), "partAssembled");
    // Both are woken before the frame; otherwise they would stay unassembled merely for being
    // asleep.
    wake(a);
    wake(b);
    frame();
    EXPECT_FALSE(a->assembled);
    EXPECT_FALSE(b->assembled);

    // Both pieces end up (1, 0.5) away from their final places (0, 2) and (0, 4), so the default
    // tolerances must cover that much. Before A snaps, B is exactly 2 above it; afterwards B has
    // to follow A's corrected position.
    bodyOf(a)->setPosition(V2f(1.0f, 2.5f));
    bodyOf(b)->setPosition(V2f(1.0f, 4.5f));
    // A snaps first in the frame; B, finding A in place, follows in the
    // same pass.
    std::vector<std::string> order;
    // The payload vectors above count events per piece but cannot show which piece came first, so
    // two more listeners share one list.
    onEvent(a->getNode(), "partAssembled", [&](void*) { order.push_back("A"); });
    onEvent(b->getNode(), "partAssembled", [&](void*) { order.push_back("B"); });
    frame();
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), order);
    ASSERT_TRUE(a->assembled);
    ASSERT_EQ(1u, aSnapped.size());
    EXPECT_EQ(a, aSnapped.front());
    // Snapping turns the dynamic body static, so the finished piece can no longer be pushed away.
    EXPECT_EQ(b2_staticBody, bodyOf(a)->b2body()->GetType());
    // Exact equality is meant: the piece is moved onto its place, from x 1 to 0 and y 2.5 to 2,
    // not just accepted where it lies.
    EXPECT_EQ(0.0f, bodyOf(a)->position().x);
    EXPECT_EQ(2.0f, bodyOf(a)->position().y);
    ASSERT_TRUE(b->assembled);
    EXPECT_EQ(1u, bSnapped.size());
    EXPECT_EQ(4.0f, bodyOf(b)->position().y);
    step();
    ASSERT_EQ(1u, assembled.size());
    EXPECT_EQ(base, assembled.front());
    EXPECT_EQ(2u, base->assembledCount());
}

TEST_F(ReassembleTest, APieceSnapsOnlyAwakeSlowerThanItsThresholdAndWithinItsInclusiveTolerances) {
    // One case per row: where the piece lies, its turn in radians, whether its body is awake, its
    // speed along x, and whether it must snap. Apart from the first, each row varies one condition
    // from "in place", so a failure names the condition at fault.
    struct Row {
        const char* what;
        V2f at;
        float rotation;
        bool awake;
        float speed;
        bool snaps;
    };
    // Tolerances (0.5, 0.25) and 0.25; the place is (0, 2).
    const Row rows[] = {
        {"in place", V2f(0.0f, 2.0f), 0.0f, true, 0.0f, true},
        {"asleep", V2f(0.0f, 2.0f), 0.0f, false, 0.0f, false},
        {"at the still threshold", V2f(0.0f, 2.0f), 0.0f, true, 2.0f, false},
        {"just slower", V2f(0.0f, 2.0f), 0.0f, true, 1.5f, true},
        {"x off by the tolerance", V2f(0.5f, 2.0f), 0.0f, true, 0.0f, true},
        {"x off by more", V2f(0.5625f, 2.0f), 0.0f, true, 0.0f, false},
        {"y off by the tolerance", V2f(0.0f, 1.75f), 0.0f, true, 0.0f, true},
        {"y off by more", V2f(0.0f, 1.6875f), 0.0f, true, 0.0f, false},
        {"turned by the tolerance", V2f(0.0f, 2.0f), 0.25f, true, 0.0f, true},
        {"turned by more", V2f(0.0f, 2.0f), 0.3125f, true, 0.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Box2dBody* baseBody = uniqueBody("base", V2f(0.0f, 0.0f), b2_staticBody);
        ReassemblePart::Def def;
        // Tolerances and row values are binary fractions, so the differences are exact and the
        // inclusive edge is really hit: 2 - 1.75 is 0.25 and snaps, 2 - 1.6875 is 0.3125 and does
        // not.
        def.positionTolerance = V2f(0.5f, 0.25f);
        def.rotationTolerance = 0.25f;
        ReassemblePart* a = piece("pieceA", row.at, "base", V2f(0.0f, -2.0f), def);
        baseOn(baseBody->getNode(), {"pieceA"});
        Box2dBody* body = bodyOf(a);
        body->setAngle(row.rotation);
        // Body and node are both given the angle, because no world step runs here to bring them
        // into line.
        a->getNode()->setRotation(row.rotation);
        // Run the frame's update by hand: a world step would move the body.
        body->setVelocity(V2f(row.speed, 0.0f));
        // The awake flag is set last because in Box2D a nonzero velocity wakes a body. Putting a
        // body to sleep also clears its velocity, so the asleep row has speed 0.
        body->setAwake(row.awake);
        a->update(TUL::UpdatePhase::FrameRender);
        EXPECT_EQ(row.snaps, a->assembled);
        // The next row reuses the names "base" and "pieceA", so this row's nodes must be gone
        // before it starts.
        Node::destroyAll();
    }
}

TEST_F(ReassembleTest, AMissingOrGonePieceKeepsTheStatueUnannouncedAndCollectingAgainAddsNoDuplicates) {
    Box2dBody* baseBody = uniqueBody("base", V2f(0.0f, 0.0f), b2_staticBody);
    ReassemblePart* a = piece("pieceA", V2f(0.0f, 2.0f), "base", V2f(0.0f, -2.0f));
    ReassemblePart* b = piece("pieceB", V2f(0.0f, 4.0f), "pieceA", V2f(0.0f, -2.0f));
    // A node found under a name but without a piece component counts as missing.
    uniqueBody("plinth", V2f(9.0f, 0.0f), b2_staticBody);
    ReassembleBase* base = baseOn(baseBody->getNode(), {"pieceA", "nowhere"});
    std::vector<void*>& assembled = listen(baseBody->getNode(), "assembled");
    // The flag is set by hand, so the missing second piece is the only thing that can keep the
    // statue unannounced.
    a->assembled = true;
    step();
    EXPECT_FALSE(base->allPartsFound());
    EXPECT_TRUE(assembled.empty());

    base->setParts({FixedSymbol("pieceA"), FixedSymbol("plinth")});
    EXPECT_FALSE(base->allPartsFound());
    // Collecting three times must leave two entries, not six; duplicates would distort the count
    // that decides on the announcement.
    for (int i = 0; i < 3; ++i) base->setParts({FixedSymbol("pieceA"), FixedSymbol("pieceB")});
    EXPECT_TRUE(base->allPartsFound());
    EXPECT_EQ(2u, base->livingParts().size());

    // B goes (a hazard, the bird): it is no longer in place, and the next
    // check reads nothing of it.
    b->assembled = true;
    // Both flags are set at this point, so with B alive the next step would find two of two in
    // place. b is not used after this line.
    Node::destroy(b->getNode(), true);
    step();
    EXPECT_TRUE(assembled.empty());
    EXPECT_EQ(1u, base->assembledCount());
    EXPECT_EQ(1u, base->livingParts().size());
}

TEST_F(ReassembleTest, APieceWhoseNeighbourIsGoneNeverSnaps) {
    Box2dBody* baseBody = uniqueBody("base", V2f(0.0f, 0.0f), b2_staticBody);
    ReassemblePart* a = piece("pieceA", V2f(0.0f, 2.0f), "base", V2f(0.0f, -2.0f));
    // A counts as assembled and B lies exactly at its place (0, 4), so the neighbour's destruction
    // is the one condition that prevents the snap.
    a->assembled = true;
    ReassemblePart* b = piece("pieceB", V2f(0.0f, 4.0f), "pieceA", V2f(0.0f, -2.0f));
    ASSERT_EQ(a->getNode(), b->neighbourNode());
    baseOn(baseBody->getNode(), {"pieceA", "pieceB"});
    Node::destroy(a->getNode(), true);
    wake(b);
    b->update(TUL::UpdatePhase::FrameRender);
    EXPECT_FALSE(b->assembled);
    EXPECT_EQ(nullptr, b->neighbourNode());
}

TEST_F(ReassembleTest, StoringWithoutAUserWritesTheLayoutIntoTheDefsAndMarksThemOverridden) {
    Box2dBody* baseBody = uniqueBody("base", V2f(0.0f, 0.0f), b2_staticBody);
    // Placed in the editor: its Def comes from the level file.
    Box2dBody* body = uniqueBody("pieceA", V2f(0.5f, 2.0f), b2_dynamicBody);
    TiXmlDocument level;
    // Only the neighbour is given, so the offset and the stored rotation checked below can come
    // from nothing but the storing.
    level.Parse("<ReassemblePart lowerNeighbour=\"base\" />");
    ASSERT_FALSE(level.Error());
    auto* a = add<ReassemblePart>(body->getNode());
    // The Def is loaded before the component is raised to its stage, so the neighbour's name is
    // known by then. Loading also leaves the component with a Def of its own, which storing writes
    // into.
    a->loadDef(level.RootElement());
    body->getNode()->raiseComponentStage(a);
    ASSERT_NE(nullptr, a->ownDef());
    // The record of what the placed component overrides, as a level's
    // template instance carries it.
    TUL::TemplateManager::instance().addInstance(a, new TUL::TemplateManager::InstanceRecord());
    a->getNode()->setRotation(0.125f);
    ReassembleBase* base = baseOn(baseBody->getNode(), {"pieceA"});
    // The lookup only proves that "store" is registered under that name; the storing itself is
    // called directly.
    TUL::PropertyBase* storeCallback = TUL::PropertyManager::instance().getProperty("ReassembleBase", "store");
    ASSERT_NE(nullptr, storeCallback);
    base->storeRelativePositions();
    // Storing declares the current layout to be the finished one, so the piece counts as assembled
    // without having snapped.
    EXPECT_TRUE(a->assembled);
    // The offset is the base's position minus the piece's: 0 - 0.5 is -0.5 and 0 - 2 is -2.
    EXPECT_EQ(-0.5f, a->toNeighbour().x);
    EXPECT_EQ(-2.0f, a->toNeighbour().y);
    EXPECT_EQ(0.125f, a->storedRotation());
    const auto* def = static_cast<const ReassemblePart::Def*>(a->ownDef());
    EXPECT_EQ(-0.5f, def->toNeighbour.x);
    EXPECT_EQ(-2.0f, def->toNeighbour.y);
    EXPECT_EQ(0.125f, def->storedRotation);
    TUL::PropertyManager& properties = TUL::PropertyManager::instance();
    for (const char* name : {"toNeighbour", "storedRotation"})
        EXPECT_TRUE(TUL::TemplateManager::instance().isOverridden(a, properties.getProperty("ReassemblePart::Def", name)))
            << name;
    std::vector<void*>& assembled = listen(baseBody->getNode(), "assembled");
    // Storing has set the piece's flag, so a single step is enough for the base to announce the
    // statue.
    step();
    EXPECT_EQ(1u, assembled.size());
}

TEST_F(ReassembleTest, StoringWithAUserLeavesTheDefAlone) {
    TUL::SavegameManager::instance().user = FixedSymbol("tester");
    Box2dBody* baseBody = uniqueBody("base", V2f(0.0f, 0.0f), b2_staticBody);
    ReassemblePart* a = piece("pieceA", V2f(0.5f, 2.0f), "base", V2f(0.0f, 0.0f));
    // A fresh Def with default values gives the piece something storing could write to. The
    // component's offset also starts at 0, so the two checks below tell the live value, now -2,
    // from the untouched Def.
    a->setOwnDef(new ReassemblePart::Def());
    baseOn(baseBody->getNode(), {"pieceA"})->storeRelativePositions();
    EXPECT_EQ(-2.0f, a->toNeighbour().y);
    EXPECT_EQ(0.0f, static_cast<const ReassemblePart::Def*>(a->ownDef())->toNeighbour.y);
}

} // namespace
} // namespace KestraneTest
