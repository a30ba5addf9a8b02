// Who may set a creature's intruder: the overwrite behaviour's lock against
// the observer's selections, and the target setter's fixed target or
// spawner. The observer works on a real world stepped by the frame loop.
#include <string>
#include <vector>
#include "components/ai/Observer.h"
#include "components/ai/OverwriteIntruderBehaviour.h"
#include "components/ai/TargetSetter.h"
#include "components/ai/WorldView.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Trigger.h"
#include "core/NodeUtils.h"

using namespace TUL;
using KestraneTest::CollisionWorldFixture;

namespace {

// Each test starts from the same creature: a static body at the origin with Trigger, WorldView and
// Observer. The view holds the intruder and the lock, the observer picks from the bodies the
// trigger meets, and the tests add behaviours or setters that compete with it.
class IntruderLockTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        // Visitors are dynamic bodies, so with gravity they would drift from their places while
        // the world runs and the distances in the tests would no longer hold.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        creature = box("creature", V2f(0.0f, 0.0f), V2f(2.0f, 2.0f), b2_staticBody)->getNode();
        attach<Trigger>(creature, Trigger::Def());
        view = attach<WorldView>(creature, WorldView::Def());
        observer = attach<Observer>(creature, Observer::Def());
        // The list belongs to the fixture and keeps growing, so tests that count changes clear it
        // first.
        changes = &listen(creature, "intruderChanged");
    }
    // Behaviours here have no brain: enter and leave are called as the
    // brain's state events call them.
    OverwriteIntruderBehaviour* overwrite(bool useCurrent, const char* name = "") {
        // With useCurrent set, the name given here does not decide the intruder: enter replaces it
        // with the one the view has at that moment.
        OverwriteIntruderBehaviour::Def def;
        def.useCurrent = useCurrent;
        def.intruder = Symbol(name);
        return attach<OverwriteIntruderBehaviour>(creature, def);
    }
    // The body has to be dynamic because the creature's is static, and Box2D makes no contact
    // between two static bodies.
    static Node* visitor(const char* name, V2f at) {
        return box(name, at, V2f(0.25f, 0.25f), b2_dynamicBody)->getNode();
    }
    static void moveTo(Node* node, V2f at) { node->getComponent<Box2dBody>()->teleport(at); }
    // A node without body that paths find.
    static Node* named(const char* name) {
        // Having no body, such a node never touches the trigger, so it can become the intruder
        // only by name, as a target or as a spawner.
        Node* node = Node::create(name, Symbol());
        refreshPaths(node);
        return node;
    }

    Node* creature = nullptr;
    WorldView* view = nullptr;
    Observer* observer = nullptr;
    std::vector<void*>* changes = nullptr;
};

TEST_F(IntruderLockTest, UseCurrentFreezesTheIntruderOrKeepsNoneUntilLeave) {
    // First pass: far stands at 1.8, within reach, and is the intruder before the lock is taken.
    // Second pass: far stands at 30, out of reach, so the lock has to keep null just as firmly.
    for (bool withIntruder : {true, false}) {
        SCOPED_TRACE(withIntruder ? "with an intruder" : "without one");
        Node* far = visitor("far", V2f(withIntruder ? 1.8f : 30.0f, 0.0f));
        // The observer must have made its selection before enter, which reads the view's current
        // intruder.
        run(0.05);
        OverwriteIntruderBehaviour* lock = overwrite(true);
        lock->enter(nullptr);
        EXPECT_EQ(view->lockHolder(), lock);
        EXPECT_EQ(lock->intruderNode(), withIntruder ? far : nullptr);

        // At 0.3 this visitor is closer than far at 1.8 and would win without the lock. The
        // candidate list still grows while locked, to 2 in the first pass and 1 in the second;
        // only the writing to the view is refused.
        Node* near = visitor("near", V2f(0.3f, 0.0f));
        run(0.05);
        EXPECT_EQ(view->intruder(), withIntruder ? far : nullptr) << "a closer candidate changes nothing";
        EXPECT_EQ(observer->candidates().size(), withIntruder ? 2u : 1u);

        lock->leave(nullptr);
        EXPECT_EQ(view->lockHolder(), nullptr);
        run(0.05);
        // Only a selection ends what the lock kept: the per-frame choice of
        // the closer of two candidates, or the next event.
        EXPECT_EQ(view->intruder(), withIntruder ? near : nullptr);

        // Both visitors and the lock must go, and the world must step once more, or the next pass
        // would begin with old candidates.
        Node::destroy(far, false);
        Node::destroy(near, false);
        NodeUtils::removeComponent(creature, lock);
        run(0.05);
    }
}

TEST_F(IntruderLockTest, ANamedNodeOutsideEveryTriggerBecomesTheIntruderWithOneChange) {
    Node* target = named("target");
    target->setPosition(V2f(100.0f, 0.0f));
    // The name is resolved before enter: intruderNode() already gives the target while the view is
    // still unchanged.
    OverwriteIntruderBehaviour* lock = overwrite(false, target->fullName().c_str());
    ASSERT_EQ(lock->intruderNode(), target);
    // Cleared so that the comparison below proves exactly one event, carrying the target.
    changes->clear();
    lock->enter(nullptr);
    EXPECT_EQ(view->intruder(), target);
    EXPECT_TRUE(view->suspicious);
    EXPECT_EQ(*changes, std::vector<void*>{target});
    run(0.05);
    EXPECT_EQ(view->intruder(), target) << "the observer's empty selection is refused";

    // A name that finds no node sets none.
    lock->leave(nullptr);
    // The name may change between two states. The next enter looks up the new one and writes null
    // over the target, rather than keeping the old intruder.
    lock->setIntruderName(Symbol("nobody"));
    lock->enter(nullptr);
    EXPECT_EQ(view->intruder(), nullptr);
}

// The lock has one holder, and a later enter takes it over. Leave gives it back only if the caller
// still holds it, so the earlier behaviour's leave must not unlock the later one's intruder.
TEST_F(IntruderLockTest, TheLaterOfTwoHoldsTheLockAndLeavingTheEarlierKeepsIt) {
    Node* target = named("target");
    OverwriteIntruderBehaviour* earlier = overwrite(true);
    OverwriteIntruderBehaviour* later = overwrite(false, target->fullName().c_str());
    earlier->enter(nullptr);
    later->enter(nullptr);
    EXPECT_EQ(view->lockHolder(), later);
    earlier->leave(nullptr);
    EXPECT_EQ(view->lockHolder(), later);
    // A visitor in reach shows that the lock still refuses the observer, beyond the holder pointer
    // being right.
    visitor("bird", V2f(0.5f, 0.0f));
    run(0.05);
    EXPECT_EQ(view->intruder(), target);
    later->leave(nullptr);
    EXPECT_EQ(view->lockHolder(), nullptr);
}

TEST_F(IntruderLockTest, WriteDefAfterUseCurrentStoresTheKeptName) {
    Node* bird = visitor("bird", V2f(0.5f, 0.0f));
    run(0.05);
    // The definition starts with "someoneElse"; enter puts the current intruder in its place, so
    // writeDef gives "bird" and not the name it was loaded with.
    OverwriteIntruderBehaviour* lock = overwrite(true, "someoneElse");
    lock->enter(nullptr);
    OverwriteIntruderBehaviour::Def written;
    lock->writeDef(&written);
    EXPECT_EQ(std::string(written.intruder.c_str()), std::string(bird->name().c_str()));
    EXPECT_TRUE(written.useCurrent);
}

// Removal must release the lock even though leave was never called; otherwise the view would go on
// refusing selections for a component that is gone.
TEST_F(IntruderLockTest, ReleasingTheHolderGivesTheLockBack) {
    Node* target = named("target");
    OverwriteIntruderBehaviour* lock = overwrite(false, target->fullName().c_str());
    // Attaching alone takes no lock, so this one stays idle until its own enter further down.
    OverwriteIntruderBehaviour* other = overwrite(true);
    lock->enter(nullptr);
    ASSERT_EQ(view->intruder(), target);
    // Removed while its state lasts, as an edit of the node does.
    NodeUtils::removeComponent(creature, lock);
    EXPECT_EQ(view->lockHolder(), nullptr);
    Node* bird = visitor("bird", V2f(0.5f, 0.0f));
    run(0.05);
    EXPECT_EQ(view->intruder(), bird) << "the observer chooses again";
    // Another holder is not disturbed by a release.
    other->enter(nullptr);
    // This one never entered. Its removal must compare itself with the holder before releasing, or
    // it would free the lock of the other.
    OverwriteIntruderBehaviour* third = overwrite(true);
    NodeUtils::removeComponent(creature, third);
    EXPECT_EQ(view->lockHolder(), other);
}

// ---- Target setter -----------------------------------------------------------

TEST_F(IntruderLockTest, TheTargetSetterHandsItsTargetOverUnlessLocked) {
    // The bird is made the intruder first, so that the null after attaching the setter is a real
    // change.
    Node* bird = visitor("bird", V2f(0.5f, 0.0f));
    run(0.05);
    ASSERT_EQ(view->intruder(), bird);
    TargetSetter* setter = attach<TargetSetter>(creature, TargetSetter::Def());
    EXPECT_EQ(view->intruder(), nullptr) << "an empty target at stage 3 clears the intruder";

    Node* target = named("target");
    // Two calls with the same name follow, and the list must end with one entry.
    changes->clear();
    setter->setTargetName(target->fullName());
    EXPECT_EQ(view->intruder(), target);
    setter->setTargetName(target->fullName());
    EXPECT_EQ(changes->size(), 1u) << "the same node again changes nothing";

    // Under the lock the setter's own target and the view's intruder may differ: the empty name
    // makes targetNode() null while the view keeps the target.
    OverwriteIntruderBehaviour* lock = overwrite(true);
    lock->enter(nullptr);
    setter->setTargetName(Symbol());
    EXPECT_EQ(view->intruder(), target) << "locked";
    EXPECT_EQ(setter->targetNode(), nullptr);
}

// The same attach clears the bird when nothing holds the lock; here the lock is taken first, so
// the bird stays.
TEST_F(IntruderLockTest, AnEmptyTargetKeepsALockedIntruder) {
    Node* bird = visitor("bird", V2f(0.5f, 0.0f));
    run(0.05);
    OverwriteIntruderBehaviour* lock = overwrite(true);
    lock->enter(nullptr);
    attach<TargetSetter>(creature, TargetSetter::Def());
    EXPECT_EQ(view->intruder(), bird);
}

TEST_F(IntruderLockTest, WithUseSpawnerTheSpawnerBecomesTheIntruder) {
    Node* spawner = named("nest");
    // The pass without useSpawner runs first, so its null cannot be confused with a spawner left
    // over from the other pass.
    for (bool useSpawner : {false, true}) {
        TargetSetter::Def def;
        def.useSpawner = useSpawner;
        TargetSetter* setter = attach<TargetSetter>(creature, def);
        // What a spawner sends to each node it has placed.
        EventManager::instance().send(creature, "spawned", spawner);
        EXPECT_EQ(view->intruder(), useSpawner ? spawner : nullptr);
        EXPECT_EQ(std::string(setter->targetName().c_str()), useSpawner ? "nest" : "");
        // Without this, the first setter would still be on the creature when the second pass sends
        // its event.
        NodeUtils::removeComponent(creature, setter);
    }
}

// This node has no WorldView, so worldView() is null and the setter must still resolve its target
// without writing an intruder anywhere.
TEST_F(IntruderLockTest, WithoutAWorldViewTheSetterKeepsItsValuesOnly) {
    Node* lone = named("lone");
    Node* target = named("target");
    TargetSetter::Def def;
    def.target = target->fullName();
    TargetSetter* setter = attach<TargetSetter>(lone, def);
    EXPECT_EQ(setter->targetNode(), target);
    EXPECT_EQ(setter->worldView(), nullptr);
}

} // namespace
