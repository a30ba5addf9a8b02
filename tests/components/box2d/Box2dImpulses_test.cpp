// Impulses when a tree is spawned (by the engine's real spawner, from a
// template) and when a node event fires, on a real world without gravity.
#include <string>
#include <tinyxml.h>
#include "components/box2d/Box2dImpulses.h"
#include "components/box2d/ForceTestSupport.h"
#include "components/logic/Spawner.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"

using namespace TUL;
using KestraneTest::ForceWorldFixture;

namespace {

// Shot carries its push on the root, with a factor of 2.5. Pod carries it on a child and gives no
// factor, so the default applies; both nodes of Pod have a body, which shows which one is pushed.
const char* const kShotTemplates = R"(<root>
	<node templateName="Shot"><Box2dBody /><Box2dPushAtSpawn acceleration="2.5" massIndependent="true" /></node>
	<node templateName="Pod"><Box2dBody /><node name="pilot"><Box2dBody /><Box2dPushAtSpawn massIndependent="true" /></node></node>
</root>)";

class PushAtSpawnTest : public ForceWorldFixture {
protected:
    // The base fixture comes first, then templates left by earlier tests are dropped before the
    // new ones load. The check for Shot stops a test early if the text parsed but gave no
    // template.
    void SetUp() override {
        ForceWorldFixture::SetUp();
        TemplateManager::instance().clear();
        document.Parse(kShotTemplates);
        ASSERT_FALSE(document.Error());
        TemplateManager::instance().load(document.RootElement()->FirstChildElement(), Sym::level);
        ASSERT_NE(TemplateManager::instance().getNodeTemplate(Symbol("Shot")), nullptr);
    }
    // Nodes go first, then the templates they were made from, then the base fixture: the reverse
    // of the setup.
    void TearDown() override {
        Node::destroyAll();
        TemplateManager::instance().clear();
        ForceWorldFixture::TearDown();
    }
    // A spawner of the template on a node at the origin, with a body moving
    // at that velocity unless it is null.
    Spawner* gun(const char* templateName, const V2f* velocity) {
        Node* node = Node::create("gun", Symbol());
        // A null velocity leaves the node without any body, which is not the same as a body at
        // rest: there is then no velocity to hand on at all.
        if (velocity) {
            auto* body = static_cast<Box2dBody*>(NodeUtils::addComponent(node, Box2dBody::s_componentType.id));
            body->setBodyType(b2_dynamicBody);
            body->setVelocity(*velocity);
        }
        Spawner::Def def;
        def.templateName = Symbol(templateName);
        def.poolSize = 10;
        return attach<Spawner>(node, def);
    }
    // The last node the spawner made.
    static Node* lastShot(Spawner* spawner) {
        // The spawner keeps handles, so the newest one is turned into a node here. Null means
        // nothing was spawned, and callers assert on it before they use the node.
        return spawner->spawned().empty() ? nullptr : Node::get(spawner->spawned().back());
    }

    TiXmlDocument document;
};

TEST_F(PushAtSpawnTest, ASpawnedBodyTakesTheSpawnersVelocityTimesTheFactor) {
    const V2f moving(4.0f, -1.0f);
    Spawner* spawner = gun("Shot", &moving);
    spawner->spawnTurn(1);
    Node* shot = lastShot(spawner);
    ASSERT_NE(shot, nullptr);
    Box2dBody* body = shot->getComponent<Box2dBody>();
    ASSERT_NE(body, nullptr);
    // Mass-independent: a velocity change of 2.5 x (4, -1).
    EXPECT_NEAR(body->velocity().x, 10.0f, 1e-4f);
    EXPECT_NEAR(body->velocity().y, -2.5f, 1e-4f);
    // The push is a single impulse. A force that acted on every step would have raised the speed
    // above 10 by now.
    step();
    EXPECT_NEAR(body->velocity().x, 10.0f, 1e-4f);
    // Each spawn is pushed once, by its own spawn.
    spawner->spawnTurn(1);
    // The second shot must be another node, or the checks below would read the first body twice.
    // Had the second spawn also pushed the first shot, that one would now move at 20.
    ASSERT_NE(lastShot(spawner), shot);
    EXPECT_NEAR(lastShot(spawner)->getComponent<Box2dBody>()->velocity().x, 10.0f, 1e-4f);
    EXPECT_NEAR(body->velocity().x, 10.0f, 1e-4f);
}

TEST_F(PushAtSpawnTest, OnAChildItListensOnTheRootAndPushesItsOwnBody) {
    const V2f moving(3.0f, 0.0f);
    Spawner* spawner = gun("Pod", &moving);
    spawner->spawnTurn(1);
    Node* pod = lastShot(spawner);
    ASSERT_NE(pod, nullptr);
    Node* pilot = pod->findChild(Symbol("pilot"), false);
    ASSERT_NE(pilot, nullptr);
    // The default factor is 1, so the pilot gets 1 x 3 = 3. The root, on which the spawn is
    // announced, stays at rest.
    EXPECT_NEAR(pilot->getComponent<Box2dBody>()->velocity().x, 3.0f, 1e-4f);
    EXPECT_EQ(pod->getComponent<Box2dBody>()->velocity(), V2f(0.0f, 0.0f));
}

TEST_F(PushAtSpawnTest, NoBodyOnTheSpawnerOrNoSpawnGivesNoPush) {
    Spawner* still = gun("Shot", nullptr);
    still->spawnTurn(1);
    Node* shot = lastShot(still);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->getComponent<Box2dBody>()->velocity(), V2f(0.0f, 0.0f));

    // Made from the template as a level loads it: no spawn, no push, until
    // something announces one on its root.
    Node* loaded = TemplateManager::instance().getNodeTemplate(Symbol("Shot"))->instantiate("loaded", Symbol());
    ASSERT_NE(loaded, nullptr);
    // A step passes so that a push put off until the next frame would show as well.
    step();
    Box2dBody* body = loaded->getComponent<Box2dBody>();
    EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));
    Box2dBody* source = ball("source", V2f(50.0f, 0.0f));
    source->setVelocity(V2f(0.0f, 2.0f));
    // The payload is the spawner's node, and the velocity is read from its body: 2.5 x 2 = 5 along
    // y.
    EventManager::instance().send(loaded, "spawned", source->getNode());
    EXPECT_NEAR(body->velocity().y, 5.0f, 1e-4f);
    // A null payload is nobody's velocity.
    EventManager::instance().send(loaded, "spawned", nullptr);
    EXPECT_NEAR(body->velocity().y, 5.0f, 1e-4f);
}

TEST_F(PushAtSpawnTest, AnInactiveComponentStillPushes) {
    Node* loaded = TemplateManager::instance().getNodeTemplate(Symbol("Shot"))->instantiate("loaded", Symbol());
    ASSERT_NE(loaded, nullptr);
    // The active flag does not gate the push: the event below still gives 2.5 x 2 = 5.
    loaded->getComponent<Box2dPushAtSpawn>()->setActive(false);
    Box2dBody* source = ball("source", V2f(50.0f, 0.0f));
    source->setVelocity(V2f(2.0f, 0.0f));
    EventManager::instance().send(loaded, "spawned", source->getNode());
    EXPECT_NEAR(loaded->getComponent<Box2dBody>()->velocity().x, 5.0f, 1e-4f);
}

// ---- Push on event --------------------------------------------------------------------

class PushOnEventTest : public ForceWorldFixture {
protected:
    // With massIndependent left at its default, the velocity field acts as an impulse and is
    // divided by the mass. The point lies one unit beside the centre, so each push also turns the
    // body.
    static Box2dPushOnEvent::Def kick(const char* event) {
        Box2dPushOnEvent::Def def;
        def.event = Symbol(event);
        def.velocity = V2f(0.0f, 5.0f);
        def.localPosition = V2f(1.0f, 0.0f);
        return def;
    }
    static void fire(Node* node, const char* name) { EventManager::instance().send(node, name, nullptr); }
};

TEST_F(PushOnEventTest, TheEventAndTheCallbackEachGiveOneImpulseAtThePoint) {
    // A 1 x 1 box of mass 2: inertia 2 x (1 + 1) / 12 about its centre.
    Box2dBody* body = ball("target", V2f(0.0f, 0.0f), 2.0f);
    auto* push = attach<Box2dPushOnEvent>(body->getNode(), kick("hit"));
    fire(body->getNode(), "hit");
    EXPECT_NEAR(body->velocity().x, 0.0f, 1e-6f);
    // Impulse 5 over mass 2 gives 2.5 for each push.
    EXPECT_NEAR(body->velocity().y, 2.5f, 1e-5f);
    // One unit from the centre: angular impulse 5 over inertia 1/3.
    EXPECT_NEAR(body->angularVelocity(), 15.0f, 1e-3f);

    fire(body->getNode(), "hit");
    EXPECT_NEAR(body->velocity().y, 5.0f, 1e-5f);
    // The callback is reached by its property name and takes the same path as the event, so it
    // adds another 2.5.
    PropertyBase* callback = push->findProperty("push");
    ASSERT_NE(callback, nullptr);
    // Inactive, and still it pushes.
    push->setActive(false);
    callback->invoke(push);
    EXPECT_NEAR(body->velocity().y, 7.5f, 1e-5f);
    fire(body->getNode(), "hit");
    EXPECT_NEAR(body->velocity().y, 10.0f, 1e-5f);
    // Four pushes of 15 each. No step runs between them, so the body keeps its angle and the lever
    // arm stays one unit long.
    EXPECT_NEAR(body->angularVelocity(), 60.0f, 1e-2f);
}

TEST_F(PushOnEventTest, MassIndependentImpulsesAreVelocityChanges) {
    Box2dBody* body = ball("target", V2f(0.0f, 0.0f), 4.0f);
    Box2dPushOnEvent::Def def = kick("hit");
    // The mass of 4 must drop out: the speed is 5, not 5 / 4 = 1.25. A push through the centre
    // gives no spin.
    def.massIndependent = true;
    def.localPosition = V2f(0.0f, 0.0f);
    attach<Box2dPushOnEvent>(body->getNode(), def);
    fire(body->getNode(), "hit");
    EXPECT_NEAR(body->velocity().y, 5.0f, 1e-4f);
    EXPECT_NEAR(body->angularVelocity(), 0.0f, 1e-6f);
}

TEST_F(PushOnEventTest, SubscribingAnewLeavesTheOldEventAndAnEmptyNameJoinsNone) {
    Box2dBody* body = ball("target", V2f(0.0f, 0.0f));
    Node* node = body->getNode();
    auto* push = attach<Box2dPushOnEvent>(node, kick("hit"));
    push->subscribe(Symbol("bump"));
    // subscribe() also writes the name to the field, so the stored event and the connected one
    // agree.
    EXPECT_EQ(push->event, Symbol("bump"));
    fire(node, "hit");
    EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));
    fire(node, "bump");
    EXPECT_NEAR(body->velocity().y, 5.0f, 1e-5f);

    // Subscribing to the same event again keeps one connection.
    push->subscribe(Symbol("bump"));
    fire(node, "bump");
    // A doubled connection would have pushed twice and given 15.
    EXPECT_NEAR(body->velocity().y, 10.0f, 1e-5f);

    // An empty name drops the old connection and makes no new one, so "bump" no longer pushes.
    push->subscribe(Symbol());
    EXPECT_TRUE(push->connectedEvent().empty());
    fire(node, "bump");
    EXPECT_NEAR(body->velocity().y, 10.0f, 1e-5f);
}

TEST_F(PushOnEventTest, ARenamedEventTakesOverAtTheNextBindingAndTheOldOneStopsPushing) {
    Box2dBody* body = ball("target", V2f(0.0f, 0.0f));
    Node* node = body->getNode();
    auto* push = attach<Box2dPushOnEvent>(node, kick("hit"));
    // Writing the property changes the field alone and does not go through subscribe(), so "hit"
    // stays connected for now.
    push->findProperty("event")->fromText(push, "bump");
    // Stored only, until the component binds again.
    fire(node, "bump");
    EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));
    fire(node, "hit");
    EXPECT_NEAR(body->velocity().y, 5.0f, 1e-5f);

    // Running stage 3 again binds the component by the stored name. The old connection has to go
    // in the same step, or "hit" would still push and the speed would be 10 at the next check.
    push->setInitStage(3);
    fire(node, "hit");
    EXPECT_NEAR(body->velocity().y, 5.0f, 1e-5f);
    fire(node, "bump");
    EXPECT_NEAR(body->velocity().y, 10.0f, 1e-5f);
}

TEST_F(PushOnEventTest, TheEventMayBeAPathFromTheNode) {
    Node* parent = Node::create("holder", Symbol());
    Box2dBody* body = ball("target", V2f(0.0f, 0.0f));
    parent->addChild(body->getNode()->handle());
    // The node is put under its parent and the paths are refreshed before the component is
    // attached, because "parent" is resolved when the event is bound.
    refreshPaths(parent);
    attach<Box2dPushOnEvent>(body->getNode(), kick("parent.hit"));
    // An event of the same name on the body's own node must not count, since the path names the
    // parent's.
    fire(body->getNode(), "hit");
    EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));
    fire(parent, "hit");
    EXPECT_NEAR(body->velocity().y, 5.0f, 1e-5f);
}

TEST_F(PushOnEventTest, WithoutABodyOrWithoutAnEventNothingHappens) {
    Node* bare = Node::create("bare", Symbol());
    auto* idle = attach<Box2dPushOnEvent>(bare, kick("hit"));
    fire(bare, "hit");
    // Called directly as well, so both ways to a push are tried on a node without a body.
    idle->push();
    EXPECT_EQ(idle->body(), nullptr);

    Box2dBody* body = ball("target", V2f(0.0f, 0.0f));
    auto* unnamed = attach<Box2dPushOnEvent>(body->getNode(), kick(""));
    EXPECT_TRUE(unnamed->connectedEvent().empty());
    fire(body->getNode(), "hit");
    EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));
    // Without an event the component still has its body, so a direct push works.
    unnamed->push();
    EXPECT_NEAR(body->velocity().y, 5.0f, 1e-5f);

    // A body that went after binding.
    auto* kicked = attach<Box2dPushOnEvent>(body->getNode(), kick("hit"));
    // The component is already bound here, so it must notice that the body has gone and not push
    // through an old pointer.
    body->getNode()->removeComponent(body, true);
    fire(kicked->getNode(), "hit");
    EXPECT_EQ(kicked->body(), nullptr);
}

} // namespace
