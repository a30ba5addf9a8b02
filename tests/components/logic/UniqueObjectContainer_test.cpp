// The unique-object container on a real world: a static zone with a
// trigger, a UniqueObject giving the container its identity, and dynamic
// boxes carrying their own UniqueObject that fly in. The task manager runs
// on a test clock; its update is the end of the frame.
#include <string>
#include <vector>
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Trigger.h"
#include "components/logic/UniqueObject.h"
#include "components/logic/UniqueObjectContainer.h"
#include "core/SavegameManager.h"
#include "core/UniqueObjectManager.h"
#include "core/properties/Property.h"
#include "core/tasks/TaskManager.h"
#include "support/TempDir.h"

using namespace TUL;
using KestraneTest::CollisionWorldFixture;

namespace {

UniqueObjectIdentity idOf(const char* level, const char* path, const char* templ) {
    UniqueObjectIdentity id;
    id.levelName = FixedSymbol(level);
    id.path = FixedSymbol(path);
    id.templateName = FixedSymbol(templ);
    return id;
}

class UniqueObjectContainerTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        // Without gravity a box stays where it was teleported, so overlaps depend on the test's
        // own moves.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        UniqueObjectManager::instance().clear();
        TaskManager& tasks = TaskManager::instance();
        // The manager outlives the fixture while the lambda holds this, which is why TearDown puts
        // the time source back to null.
        tasks.setTimeSource([this] { return now; });
        tasks.clear();
        tasks.update();
    }
    void TearDown() override {
        taps.clear();
        Node::destroyAll();
        TaskManager::instance().clear();
        TaskManager::instance().update();
        TaskManager::instance().setTimeSource(nullptr);
        // An empty user means saving is disabled. The test for that mode relies on starting this
        // way, so a user set by one test must not leak into the next.
        SavegameManager::instance().setUser(Symbol());
        UniqueObjectManager::instance().clear();
        CollisionWorldFixture::TearDown();
    }

    // A static zone of half size 2 at the position: its UniqueObject (path
    // the name, level "K.a"), its container of "Sliver" and its trigger.
    UniqueObjectContainer* pedestal(const char* name, V2f at, u32 capacity, bool withIdentity = true) {
        Node* node = box(name, at, V2f(2.0f, 2.0f), b2_staticBody)->getNode();
        if (withIdentity) {
            UniqueObject::Def identity;
            identity.originalPath = FixedSymbol(name);
            identity.originalLevel = FixedSymbol("K.a");
            // Attached before the container, which looks for its identity on its own node and logs
            // an error when there is none; withIdentity = false produces that case.
            attach<UniqueObject>(node, identity);
        }
        UniqueObjectContainer::Def def;
        def.templateName = Symbol("Sliver");
        def.capacity = capacity;
        auto* container = attach<UniqueObjectContainer>(node, def);
        attach<Trigger>(node, Trigger::Def());
        return container;
    }
    // A dynamic box far off with a UniqueObject of the template.
    static Node* object(const char* name, const char* templ = "Sliver", Symbol scope = Symbol()) {
        Node* node = Node::create(name, scope);
        // The zones used here reach no further than x = 22, so at 50 the object touches none of
        // them until moveTo brings it in.
        node->setPosition(V2f(50.0f, 0.0f));
        auto* body = static_cast<Box2dBody*>(NodeUtils::addComponent(node, Box2dBody::s_componentType.id));
        body->setBodyType(b2_dynamicBody);
        addBox(node, V2f(0.25f, 0.25f), 1.0f);
        UniqueObject::Def identity;
        identity.originalPath = FixedSymbol(name);
        identity.originalLevel = FixedSymbol("K.a");
        UniqueObject* unique = attach<UniqueObject>(node, identity);
        // The template is written on the component after attaching, and it decides whether a
        // "Sliver" container files the object or merely removes it.
        unique->templateName = FixedSymbol(templ);
        return node;
    }
    // The teleport changes the position only; the trigger reports the overlap once the world is
    // stepped through run or runUntil.
    static void moveTo(Node* node, V2f at) { node->getComponent<Box2dBody>()->teleport(at); }
    // The container must have been built with an identity, as its UniqueObject is dereferenced.
    // Paths start at "earlier0" on each call, so a second call for the same container would repeat
    // them.
    static void fileDirectly(UniqueObjectContainer* container, u32 count) {
        const UniqueObjectIdentity owner = container->getNode()->getComponent<UniqueObject>()->identity();
        for (u32 i = 0; i < count; ++i)
            UniqueObjectManager::instance().storeInContainer(
                owner, idOf("K.a", ("earlier" + std::to_string(i)).c_str(), "Sliver"));
    }
    // Consumed objects are removed by tasks, so their nodes stay reachable until this is called.
    static void endOfFrame() { TaskManager::instance().update(); }

};

TEST_F(UniqueObjectContainerTest, TheLastPlaceIsTakenAndAFourthInTheSameFrameStays) {
    KestraneTest::TempHome home;
    // A user enables saving, and with it a consumed object is destroyed instead of possibly just
    // being deactivated.
    SavegameManager::instance().setUser(Symbol("player"));
    UniqueObjectContainer* container = pedestal("pedestal", V2f(0.0f, 0.0f), 3);
    fileDirectly(container, 2);
    EXPECT_EQ(container->numStoredObjects(), 2u);
    EXPECT_FALSE(container->full());

    Node* third = object("third");
    Node* fourth = object("fourth");
    // Handles are kept because they resolve to null once the node is gone, whereas a pointer could
    // come to name a new node in the same slot.
    const PoolHandle thirdHandle = third->handle();
    const PoolHandle fourthHandle = fourth->handle();
    std::vector<std::string> heard;
    // The payload is the consumed UniqueObject itself, and its node is still readable here. The
    // suffix tells whether the third node exists, whichever object the event is about.
    onEvent(container->getNode(), "consumed", [&](void* payload) {
        auto* unique = static_cast<UniqueObject*>(payload);
        heard.push_back(std::string("consumed ") + unique->getNode()->name().c_str() +
                        (Node::get(thirdHandle) ? " alive" : " gone"));
    });
    onEvent(container->getNode(), "consumerFilled", [&](void* payload) {
        heard.push_back(payload == container ? "filled" : "filled by another");
        heard.back() += Node::get(thirdHandle) ? " alive" : " gone";
    });
    // Both objects reach the zone in the same step with one place left: the first one consumed
    // raises the count from 2 to 3, and the container then refuses the other.
    moveTo(third, V2f(0.5f, 0.0f));
    moveTo(fourth, V2f(-0.5f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return !heard.empty(); }, 1.0));
    EXPECT_EQ(heard, (std::vector<std::string>{"consumed third alive", "filled alive"}));
    EXPECT_EQ(container->numStoredObjects(), 3u);
    EXPECT_TRUE(container->full());
    // The removal waits for the end of the frame.
    EXPECT_NE(Node::get(thirdHandle), nullptr);
    endOfFrame();
    EXPECT_EQ(Node::get(thirdHandle), nullptr);
    EXPECT_NE(Node::get(fourthHandle), nullptr);
    UniqueObject* fourthUnique = fourth->getComponent<UniqueObject>();
    // Being refused leaves no trace: neither the container nor the manager has a record of the
    // fourth object.
    EXPECT_FALSE(container->isStored(fourthUnique));
    EXPECT_FALSE(UniqueObjectManager::instance().isStored(fourthUnique));

    // A direct store beyond the capacity still files and announces.
    heard.clear();
    // The capacity is checked on the way in through the trigger, not in store(), so the count goes
    // to 4 of 3. "gone" in the expected texts refers to the third node, removed at the end of the
    // frame above.
    container->store(fourthUnique);
    EXPECT_EQ(container->numStoredObjects(), 4u);
    EXPECT_EQ(heard, (std::vector<std::string>{"consumed fourth gone", "filled gone"}));
    EXPECT_TRUE(container->isStored(fourthUnique));
}

TEST_F(UniqueObjectContainerTest, AnObjectEnteringTwoContainersInOneFrameIsRemovedOnce) {
    KestraneTest::TempHome home;
    SavegameManager::instance().setUser(Symbol("player"));
    // The zones span x from -3 to 1 and from -1 to 3, so an object at 0 lies in both and each
    // container files it.
    UniqueObjectContainer* left = pedestal("left", V2f(-1.0f, 0.0f), 5);
    UniqueObjectContainer* right = pedestal("right", V2f(1.0f, 0.0f), 5);
    Node* sliver = object("sliver");
    const PoolHandle handle = sliver->handle();
    moveTo(sliver, V2f(0.0f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return left->numStoredObjects() == 1 && right->numStoredObjects() == 1; }, 1.0));
    // Two removal tasks for one root: the second finds it gone.
    endOfFrame();
    EXPECT_EQ(Node::get(handle), nullptr);
    // A further frame shows that no removal is left over to act on the freed slot.
    endOfFrame();
}

TEST_F(UniqueObjectContainerTest, ARootGoneBeforeTheEndOfTheFrameLeavesTheNodeInItsSlotAlone) {
    KestraneTest::TempHome home;
    SavegameManager::instance().setUser(Symbol("player"));
    UniqueObjectContainer* container = pedestal("pedestal", V2f(0.0f, 0.0f), 5);
    Node* sliver = object("sliver");
    moveTo(sliver, V2f(0.0f, 0.0f));
    // At this point the object is filed and its removal is queued but has not run.
    ASSERT_TRUE(runUntil([&] { return container->numStoredObjects() == 1; }, 1.0));
    // Something else ends the object first, and a new node takes its slot.
    Node::destroy(sliver, false);
    Node* newcomer = Node::create("newcomer", Symbol());
    // The old pointer is compared as an address only. The shared slot is what gives the test its
    // meaning: a queued task that held a raw pointer would now destroy the newcomer.
    ASSERT_EQ(newcomer, sliver) << "the pool should hand the freed slot out again";
    const PoolHandle handle = newcomer->handle();
    endOfFrame();
    EXPECT_EQ(Node::get(handle), newcomer);
}

TEST_F(UniqueObjectContainerTest, WithSavingDisabledALevelObjectIsOnlyDeactivated) {
    ASSERT_TRUE(SavegameManager::instance().currentUser().empty());
    UniqueObjectContainer* container = pedestal("pedestal", V2f(0.0f, 0.0f), 5);
    // The scope "level" is the only difference from the loose object, and it decides between being
    // deactivated and being removed when no user is set.
    Node* levelObject = object("kept", "Sliver", Symbol("level"));
    Node* loose = object("loose");
    const PoolHandle kept = levelObject->handle();
    const PoolHandle gone = loose->handle();
    moveTo(levelObject, V2f(0.5f, 0.0f));
    moveTo(loose, V2f(-0.5f, 0.0f));
    ASSERT_TRUE(runUntil([&] { return container->numStoredObjects() == 2; }, 1.0));
    endOfFrame();
    ASSERT_NE(Node::get(kept), nullptr);
    // Still present but switched off, while its record counts towards the container just like that
    // of the removed one.
    EXPECT_FALSE(Node::get(kept)->isActive());
    EXPECT_EQ(Node::get(gone), nullptr);
}

TEST_F(UniqueObjectContainerTest, AnObjectOfAnotherTemplateIsRemovedWithoutFiling) {
    KestraneTest::TempHome home;
    SavegameManager::instance().setUser(Symbol("player"));
    UniqueObjectContainer* container = pedestal("pedestal", V2f(0.0f, 0.0f), 5);
    std::vector<void*>& consumed = listen(container->getNode(), "consumed");
    Node* stone = object("stone", "Stone");
    const PoolHandle handle = stone->handle();
    moveTo(stone, V2f(0.0f, 0.0f));
    // A fixed time is run because a rejected object changes no count and sends no "consumed" event
    // to wait for.
    run(0.1);
    endOfFrame();
    EXPECT_EQ(Node::get(handle), nullptr);
    EXPECT_TRUE(consumed.empty());
    EXPECT_EQ(container->numStoredObjects(), 0u);
}

TEST_F(UniqueObjectContainerTest, AReloadedContainerReportsItsRecordsAndCapacityZeroIsFullAtOnce) {
    UniqueObjectContainer* first = pedestal("pedestal", V2f(0.0f, 0.0f), 3);
    fileDirectly(first, 3);
    // The records belong to the manager and are keyed by identity, so they survive the container's
    // node.
    Node::destroy(first->getNode(), false);
    // The same identity built again, as a reload does.
    UniqueObjectContainer* again = pedestal("pedestal", V2f(0.0f, 0.0f), 3);
    EXPECT_EQ(again->numStoredObjects(), 3u);
    EXPECT_TRUE(again->full());
    const PropertyBase* full = again->findProperty("full");
    ASSERT_NE(full, nullptr);
    std::string text;
    // The property is read through its text form as well, to show that it reports the same
    // computed state as full().
    full->toText(again, text);
    EXPECT_EQ(text, "true");

    // At x = 20 the zone spans 18 to 22, well clear of the pedestal around 0, so only this
    // container can react to the sliver.
    UniqueObjectContainer* none = pedestal("none", V2f(20.0f, 0.0f), 0);
    // Zero stored already meets a capacity of zero, so each arriving object is turned away and
    // stays active.
    EXPECT_TRUE(none->full());
    Node* sliver = object("sliver");
    moveTo(sliver, V2f(20.0f, 0.0f));
    run(0.1);
    endOfFrame();
    ASSERT_EQ(Node::get(sliver->handle()), sliver);
    EXPECT_TRUE(sliver->isActive());
    EXPECT_EQ(none->numStoredObjects(), 0u);
}

TEST_F(UniqueObjectContainerTest, AContainerWithoutIdentityLeavesObjectsAlone) {
    // The capture surrounds the construction because the missing identity is reported while the
    // container is being attached.
    testing::internal::CaptureStderr();
    UniqueObjectContainer* container = pedestal("bare", V2f(0.0f, 0.0f), 5, false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("has no UniqueObject"), std::string::npos) << log;
    Node* sliver = object("sliver");
    moveTo(sliver, V2f(0.0f, 0.0f));
    run(0.1);
    endOfFrame();
    EXPECT_EQ(Node::get(sliver->handle()), sliver);
    EXPECT_TRUE(sliver->isActive());
    EXPECT_EQ(container->numStoredObjects(), 0u);
    // The manager as a whole is checked, so a record filed under an empty owner would show up too.
    EXPECT_TRUE(UniqueObjectManager::instance().stored.empty());
}

} // namespace
