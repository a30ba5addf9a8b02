// Grabbable objects on a real world without gravity: the bird's grabbers
// (stand-ins that attach and detach as the real ones do) take hold of an
// object, and the object tags its jointed bodies, caps its speed on
// release, lends and returns "useSemipermeability" and announces every
// holder that comes and goes.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "components/box2d/JointTestSupport.h"
#include "components/box2d/SoftCollision.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

using namespace TUL;
using TulvarGames::Grabable;
using TulvarGames::Grabber;

namespace {

constexpr u64 grabbed = Grabable::grabbedTag;
constexpr u64 semipermeable = SoftCollision::useSemipermeabilityTag;

// Keeps "<event>:<payload node>" of the node events it listens to.
struct GrabEventLog {
    // The listener object handed to the event: it carries the log and the event's name, since the
    // callback receives just this pointer and the payload.
    struct Hook {
        GrabEventLog* log;
        std::string name;
    };
    std::vector<std::string> lines;
    // Held by pointer because the event keeps the address of each hook; growing the vector moves
    // the pointers and leaves the hooks where they are.
    std::vector<std::unique_ptr<Hook>> hooks;
    // The callback reads any payload as a Node, so listen only to events that send a node or
    // nothing. Lines are kept in the order of arrival, which lets tests compare the order of
    // events too.
    void listen(Node* node, const char* name) {
        hooks.push_back(std::make_unique<Hook>(Hook{this, name}));
        EventManager::instance().getNodeEvent(node, name)->connect(hooks.back().get(), [](void* self, void* payload) {
            auto* hook = static_cast<Hook*>(self);
            hook->log->lines.push_back(hook->name + ":" +
                                       (payload ? static_cast<Node*>(payload)->name().c_str() : "(none)"));
        });
    }
    // The event manager outlives the log, and a hook left connected would be called after it is
    // freed.
    ~GrabEventLog() {
        for (auto& hook : hooks) EventManager::instance().disconnectAll(hook.get());
    }
};

class GrabableTest : public KestraneTest::JointFixture {
protected:
    // The Def is read before the stage is raised, so the component starts with the settings of the
    // test. Without a Def the defaults apply, among them a release cap of 200.
    static Grabable* grabableOn(Node* node, const Grabable::Def& def = Grabable::Def()) {
        auto* grabable = add<Grabable>(node);
        grabable->readDef(&def, true);
        node->raiseComponentStage(grabable);
        return grabable;
    }
    // Each grabber sits on a node of its own, and that node is what the object records as its
    // holder; hence the checks by nodeOf().
    static Grabber* bird(const char* name) {
        Node* node = Node::create(name, Symbol());
        auto* grabber = add<Grabber>(node);
        grabber->readDef(grabber->defaultDef(), true);
        node->raiseComponentStage(grabber);
        return grabber;
    }
    static Node* nodeOf(Component* component) { return component->getNode(); }
};

TEST_F(GrabableTest, TwoGrabbersEachAttachAndDetachAndTheTagsStayUntilTheLastLeaves) {
    Box2dBody* object = bodyAt("crate", V2f(0.0f, 0.0f));
    // The lid is a child of the crate and jointed to it, so it must carry the tag along with the
    // crate.
    Box2dBody* lid = bodyAt("lid", V2f(1.0f, 0.0f), object->getNode());
    addJoint<Box2dRevoluteJoint>(lid->getNode());
    // A joint to a body that is neither parent nor child passes no tag on.
    Box2dBody* stranger = bodyAt("stranger", V2f(-1.0f, 0.0f));
    Box2dRevoluteJoint::Def tie;
    tie.bodyA = Symbol("crate");
    addJoint<Box2dRevoluteJoint>(stranger->getNode(), tie);
    Grabable* grabable = grabableOn(object->getNode());
    Grabber* first = bird("first");
    Grabber* second = bird("second");
    startScene();
    // Without this the check that the stranger stays untagged could pass merely because its joint
    // was never made.
    ASSERT_NE(nullptr, stranger->getNode()->getComponent<Box2dRevoluteJoint>()->joint());
    GrabEventLog log;
    log.listen(object->getNode(), "onAttach");
    log.listen(object->getNode(), "onDetach");

    first->grab(grabable, V2f(0.0f, 0.0f));
    second->grab(grabable, V2f(0.1f, 0.0f));
    EXPECT_EQ((std::vector<std::string>{"onAttach:first", "onAttach:second"}), log.lines);
    EXPECT_TRUE(grabable->isGrabbedBy(nodeOf(first)));
    EXPECT_TRUE(grabable->isGrabbedBy(nodeOf(second)));
    EXPECT_TRUE(object->getNode()->hasAnyTag(grabbed));
    EXPECT_TRUE(lid->getNode()->hasAnyTag(grabbed));
    EXPECT_FALSE(stranger->getNode()->hasAnyTag(grabbed));

    // The cap applies at every detach, not just the last: the speed drops from 300 to 200 here
    // while the second grabber still holds on.
    object->setVelocity(V2f(0.0f, 300.0f));
    first->letGo(false);
    EXPECT_NEAR(200.0f, object->velocity().y, 1e-3f);
    EXPECT_TRUE(grabable->isGrabbed());
    EXPECT_TRUE(object->getNode()->hasAnyTag(grabbed));
    EXPECT_TRUE(lid->getNode()->hasAnyTag(grabbed));

    // A new speed above the cap, in another direction, shows that the last detach caps as well.
    object->setVelocity(V2f(-300.0f, 0.0f));
    second->letGo(false);
    EXPECT_NEAR(-200.0f, object->velocity().x, 1e-3f);
    EXPECT_FALSE(grabable->isGrabbed());
    EXPECT_FALSE(object->getNode()->hasAnyTag(grabbed));
    EXPECT_FALSE(lid->getNode()->hasAnyTag(grabbed));
    EXPECT_EQ((std::vector<std::string>{"onAttach:first", "onAttach:second", "onDetach:first", "onDetach:second"}),
              log.lines);
}

TEST_F(GrabableTest, LettingGoCapsTheSpeedInTheSameDirection) {
    struct Row {
        f32 cap;
        V2f velocity;
        V2f expected;
    };
    // The cap scales the whole vector: (180, -240) has length 300, so 200/300 turns it into (120,
    // -160). A length of 150, or of exactly 200, passes unchanged, and a cap of 0 is a real cap
    // that stops the object.
    const Row rows[] = {
        {200.0f, V2f(180.0f, -240.0f), V2f(120.0f, -160.0f)},
        {200.0f, V2f(90.0f, 120.0f), V2f(90.0f, 120.0f)},
        {200.0f, V2f(0.0f, -200.0f), V2f(0.0f, -200.0f)},
        {0.0f, V2f(30.0f, 40.0f), V2f(0.0f, 0.0f)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.cap) + " " + std::to_string(row.velocity.x) + "," +
                     std::to_string(row.velocity.y));
        Box2dBody* object = bodyAt("rock", V2f(0.0f, 0.0f));
        Grabable::Def def;
        def.maxSpeedOnRelease = row.cap;
        Grabable* grabable = grabableOn(object->getNode(), def);
        Grabber* grabber = bird("bird");
        startScene();
        grabber->grab(grabable, V2f(0.0f, 0.0f));
        // Set after the grab and directly before the release, without a step in between, so the
        // difference comes from letGo() alone.
        object->setVelocity(row.velocity);
        grabber->letGo(false);
        expectNear(object->velocity(), row.expected, 1e-3f);
        // Each row builds bodies and grabbers with the same names, so the previous ones must be
        // gone.
        Node::destroyAll();
    }
}

TEST_F(GrabableTest, SemipermeabilityLeavesTheTreeWhileHeldAndComesBackWithTheLastHolder) {
    // The last three fields are the tag expected on the top node at each stage. With overlapping
    // grabs it goes at the first grab, is still gone when the first grabber leaves, and returns
    // with the second.
    struct Row {
        const char* what;
        bool tagged;
        bool removes;
        bool overlapping;
        bool whileHeld;
        bool afterFirstLeaves;
        bool afterLastLeaves;
    };
    const Row rows[] = {
        {"tagged, single grab", true, true, false, false, true, true},
        {"tagged, overlapping grabs", true, true, true, false, false, true},
        {"untagged", false, true, true, false, false, false},
        {"tagged, switched off", true, false, true, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Node* top = Node::create("tree", Symbol());
        Box2dBody* object = bodyAt("branch", V2f(0.0f, 0.0f), top);
        Node* leaf = Node::create("leaf", Symbol());
        object->getNode()->addChild(leaf->handle());
        // Tagged on the top node alone. The leaf starts without the tag, so finding it there later
        // proves that it was handed to the whole tree.
        if (row.tagged) top->addTags(semipermeable, false);
        Grabable::Def def;
        def.removeSemipermeabilityOnGrabbed = row.removes;
        Grabable* grabable = grabableOn(object->getNode(), def);
        Grabber* first = bird("first");
        Grabber* second = bird("second");
        startScene();
        first->grab(grabable, V2f(0.0f, 0.0f));
        if (row.overlapping) second->grab(grabable, V2f(0.0f, 0.0f));
        EXPECT_EQ(row.whileHeld, top->hasAnyTag(semipermeable));
        // False in every row: the leaf either lost the tag with the tree or, with the removal
        // switched off, never received it.
        EXPECT_EQ(row.whileHeld && row.removes, leaf->hasAnyTag(semipermeable));
        first->letGo(false);
        EXPECT_EQ(row.afterFirstLeaves, top->hasAnyTag(semipermeable));
        // In the row with a single grab the second grabber holds nothing, and its letGo() must
        // leave the returned tag alone.
        second->letGo(false);
        EXPECT_EQ(row.afterLastLeaves, top->hasAnyTag(semipermeable));
        // Given back to the whole tree, also where it was not before.
        EXPECT_EQ(row.afterLastLeaves && row.removes, leaf->hasAnyTag(semipermeable));
        EXPECT_EQ(row.afterLastLeaves && row.removes, object->getNode()->hasAnyTag(semipermeable));
        Node::destroyAll();
    }
}

TEST_F(GrabableTest, DieMakesEveryHolderLetGoAndReleaseForgetsThemSilently) {
    Box2dBody* object = bodyAt("fish", V2f(0.0f, 0.0f));
    Grabable* grabable = grabableOn(object->getNode());
    Grabber* first = bird("first");
    Grabber* second = bird("second");
    Grabber* third = bird("third");
    startScene();
    GrabEventLog log;
    log.listen(object->getNode(), "onDetach");
    first->grab(grabable, V2f(0.0f, 0.0f));
    second->grab(grabable, V2f(0.0f, 0.0f));
    // The object lets go through its holders, so both sides must agree afterwards: it lists no one
    // and neither grabber thinks it is grabbing.
    EventManager::instance().send(object->getNode(), "die", nullptr);
    EXPECT_FALSE(grabable->isGrabbed());
    EXPECT_FALSE(first->isGrabbing());
    EXPECT_FALSE(second->isGrabbing());
    EXPECT_FALSE(object->getNode()->hasAnyTag(grabbed));
    // Newest first.
    EXPECT_EQ((std::vector<std::string>{"onDetach:second", "onDetach:first"}), log.lines);

    // A dead object can be grabbed again, which gives release() a holder to forget.
    third->grab(grabable, V2f(0.0f, 0.0f));
    // Drops the lines of the two earlier detaches, so an empty log speaks for release() alone.
    log.lines.clear();
    grabable->release();
    EXPECT_TRUE(grabable->grabbers.empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(GrabableTest, AOneTimeTimeoutLastsUntilTheNextAttachAndTheSetterChangesBoth) {
    Box2dBody* object = bodyAt("shard", V2f(0.0f, 0.0f));
    Grabable::Def def;
    def.timeout = 2.0f;
    Grabable* grabable = grabableOn(object->getNode(), def);
    Grabber* grabber = bird("bird");
    startScene();
    // Writing the field directly leaves savedTimeout at the 2 from the Def. With the flag set, the
    // next attach copies that value back and clears the flag, so the 5 serves one time.
    grabable->timeout = 5.0f;
    grabable->restoreTimeoutOnAttach = true;
    EXPECT_FLOAT_EQ(5.0f, grabable->getTimeout());
    grabber->grab(grabable, V2f(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(2.0f, grabable->getTimeout());
    EXPECT_FALSE(grabable->restoreTimeoutOnAttach);

    const PropertyBase* timeout = PropertyManager::instance().findProperty("Grabable", "timeout");
    ASSERT_NE(nullptr, timeout);
    const f32 value = 7.0f;
    // The property setter, unlike the plain field, also replaces the saved value; a later restore
    // would then bring back 7 and not 2.
    timeout->set(grabable, &value);
    EXPECT_FLOAT_EQ(7.0f, grabable->timeout);
    EXPECT_FLOAT_EQ(7.0f, grabable->savedTimeout);
    Grabable::Def written;
    grabable->writeDef(&written);
    EXPECT_FLOAT_EQ(7.0f, written.timeout);
}

TEST_F(GrabableTest, ADetachByANonHolderChangesNothing) {
    Box2dBody* object = bodyAt("crate", V2f(0.0f, 0.0f));
    Grabable* grabable = grabableOn(object->getNode());
    Grabber* holder = bird("holder");
    Grabber* stranger = bird("stranger");
    startScene();
    holder->grab(grabable, V2f(0.0f, 0.0f));
    GrabEventLog log;
    log.listen(object->getNode(), "onDetach");
    // Above the default cap of 200, so a detach that wrongly went through would show in the speed
    // as well as in the log.
    object->setVelocity(V2f(300.0f, 0.0f));
    grabable->detach(nodeOf(stranger));
    EXPECT_NEAR(300.0f, object->velocity().x, 1e-3f);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(grabable->isGrabbedBy(nodeOf(holder)));
    EXPECT_TRUE(object->getNode()->hasAnyTag(grabbed));
}

TEST_F(GrabableTest, AGrabberDestroyedWhileHoldingIsDroppedAndTheTagsComeOff) {
    Box2dBody* object = bodyAt("crate", V2f(0.0f, 0.0f));
    Node* top = object->getNode();
    // Tagged before the grab, so the object has a borrowed tag to give back when its holder
    // vanishes.
    top->addTags(semipermeable, false);
    Grabable* grabable = grabableOn(top);
    Grabber* doomed = bird("doomed");
    startScene();
    doomed->grab(grabable, V2f(0.0f, 0.0f));
    // Marked as pulling so that a holder still counted after its destruction would make
    // hasPullingGrabber() true.
    doomed->state = Grabber::Pulling;
    Node* gone = nodeOf(doomed);
    Node::destroy(gone, false);
    // A node made afterwards may take the freed slot.
    Node* newcomer = Node::create("newcomer", Symbol());
    // The newcomer must not pass for the old holder, even if it sits in the same slot: a record of
    // the holder has to tell the two nodes apart.
    EXPECT_FALSE(grabable->hasPullingGrabber());
    EXPECT_FALSE(grabable->isGrabbedBy(newcomer));
    EXPECT_FALSE(grabable->isGrabbed());
    EXPECT_TRUE(grabable->grabbers.empty());
    EXPECT_FALSE(top->hasAnyTag(grabbed));
    EXPECT_TRUE(top->hasAnyTag(semipermeable));
    // With no holder left this has nothing to release and must do no harm.
    grabable->forceRelease();
    EXPECT_FALSE(grabable->isGrabbed());
}

TEST_F(GrabableTest, ANonPolygamousObjectIsTakenOverOnlyOnceItsHolderHasPulledItIn) {
    Box2dBody* object = bodyAt("egg", V2f(0.0f, 0.0f));
    Grabable::Def def;
    // One holder at a time. While that holder is still pulling, another grab is refused; once it
    // is merely holding, the newcomer's grab makes it let go and takes its place.
    def.polygamous = false;
    Grabable* grabable = grabableOn(object->getNode(), def);
    Grabber* first = bird("first");
    Grabber* second = bird("second");
    startScene();
    first->grab(grabable, V2f(0.0f, 0.0f));
    EXPECT_TRUE(grabable->hasPullingGrabber());
    second->grab(grabable, V2f(0.0f, 0.0f));
    EXPECT_FALSE(second->isGrabbing());
    EXPECT_FALSE(grabable->isGrabbedBy(nodeOf(second)));

    // The state is set by hand in place of a pull that runs to its end.
    first->state = Grabber::Holding;
    EXPECT_FALSE(grabable->hasPullingGrabber());
    second->grab(grabable, V2f(0.0f, 0.0f));
    EXPECT_FALSE(first->isGrabbing());
    EXPECT_TRUE(second->isGrabbing());
    // Exactly one entry: the old holder was replaced, not joined.
    EXPECT_EQ(1u, grabable->grabbers.size());
    EXPECT_TRUE(grabable->isGrabbedBy(nodeOf(second)));
}

TEST_F(GrabableTest, TheJointNodeIsThePathFoundFromTheOwnNodeOrTheOwnNode) {
    Box2dBody* object = bodyAt("cart", V2f(0.0f, 0.0f));
    Box2dBody* handle = bodyAt("handle", V2f(1.0f, 0.0f), object->getNode());
    Grabable::Def def;
    def.jointNode = Symbol("owner.handle");
    Grabable* grabable = grabableOn(object->getNode(), def);
    startScene();
    EXPECT_EQ(handle->getNode(), grabable->resolvedJointNode());
    // A path that leads nowhere falls back to the object's own node, yet the name is kept as it
    // was set.
    grabable->setJointNodeName(Symbol("owner.nothing"));
    EXPECT_EQ(object->getNode(), grabable->resolvedJointNode());
    EXPECT_EQ(Symbol("owner.nothing"), grabable->jointNodeName());
    // The path is valid again before its node is destroyed, so the fallback that follows is due to
    // the missing node and not to a wrong name.
    grabable->setJointNodeName(Symbol("owner.handle"));
    Node::destroy(handle->getNode(), false);
    EXPECT_EQ(object->getNode(), grabable->resolvedJointNode());
}

} // namespace
