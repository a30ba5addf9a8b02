// The query and the event components over the unique-object records: a
// temporary data folder and HOME (the progress fixture), node templates
// loaded for the dispenser, and a Box2D world for the template with a body.
#include <string>
#include <vector>
#include <tinyxml.h>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/logic/UniqueObject.h"
#include "components/logic/UniqueObjectContainer.h"
#include "components/logic/UniqueObjectOnEvent.h"
#include "components/logic/UniqueObjectQuery.h"
#include "core/ProgressTestSupport.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

using namespace TUL;

namespace {

// Fires node events at the unique-object components and checks what they do to
// UniqueObjectManager's records. Tests file records with consume() or storeInContainer(), attach a
// component from a Def, fire its event and then read counts, nodes, the checkpoint or the saved
// file. Records, templates, nodes and the save-game user sit in shared singletons, so the fixture
// clears records and templates before and after each test and resets the user afterwards. Events
// take effect inside send(), which is why results are checked right after fire() with no update in
// between.
const char* const kDispensedTemplates = R"(<root>
	<node templateName="Relic"><UniqueObject /></node>
	<node templateName="Boulder"><Box2dBody /><UniqueObject /></node>
	<node templateName="Plain" />
	<node templateName="Announced"><UniqueObject /><EventMux event="dispensed" sendEvents=".dispensedSeen" /></node>
</root>)";

class UniqueObjectEventsTest : public KestraneTest::ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        TUL::SceneState::setLoadState(TUL::SceneState::Running);
        Box2dManager::init();
        UniqueObjectManager::instance().clear();
        TemplateManager::instance().clear();
        document.Parse(kDispensedTemplates);
        // A fatal failure here makes gtest skip the test body, so no test runs against a missing
        // template; TearDown still runs.
        ASSERT_FALSE(document.Error());
        // The first of the four sibling elements is handed over, yet the tests rely on all four
        // templates being known afterwards. The symbol given here is also the scope expected of a
        // dispensed node later on.
        TemplateManager::instance().load(document.RootElement()->FirstChildElement(), Sym::level);
    }
    void TearDown() override {
        listeners.clear();
        Node::destroyAll();
        // Nodes go before the world: a Box2D body must not be touched once its world has been
        // destroyed.
        Box2dManager::shutdown();
        TemplateManager::instance().clear();
        SavegameManager::instance().setUser(Symbol());
        UniqueObjectManager::instance().clear();
        ProgressFixture::TearDown();
    }

    // Builds a component in the order it needs: create it on the node, apply the Def, then raise
    // its stages, so that set-up already sees the Def's values. The Def belongs to the caller and
    // is usually a local of the test. The cast is unchecked but holds, because the type id comes
    // from C itself.
    template <class C> static C* attach(Node* node, const typename C::Def& def) {
        auto* component = static_cast<C*>(node->addComponent(static_cast<u16>(C::s_componentType.id), nullptr));
        component->readDef(&def, true);
        node->raiseComponentStage(component);
        return component;
    }
    // Makes a node with a usable world position. No scene update runs in these tests, so the
    // transform is invalidated and marked as changed by hand before a dispenser copies the
    // position.
    static Node* nodeAt(const char* name, V2f at) {
        Node* node = Node::create(name, Symbol());
        node->setPosition(at);
        node->invalidateTransform();
        node->markTransformChanged(true, true);
        return node;
    }
    static void fire(Node* node, const char* event) { EventManager::instance().send(node, event, nullptr); }
    // Adds the value and then sets its text. The purge test calls this several times in a row, so
    // adding a value that already exists has to be harmless.
    static void setHardMode(const char* text) {
        ConfigurationManager& config = ConfigurationManager::instance();
        ConfigurationValue* value = config.addValue("hardMode", "progress", Symbol(), false, false);
        config.setValueText(value, text);
    }

    // Counts a node event's sends and keeps their payloads.
    struct Heard {
        // One entry per send, null payloads included, so the size is the number of sends. The
        // pointers are only compared, never followed.
        std::vector<void*> payloads;
    };
    // Connects a recorder to a node's event; a null node stands for the global event of that name.
    // Each Heard is allocated on its own because both the returned reference and the raw pointer
    // held by the connection must stay valid when the vector grows. The lambda captures nothing,
    // so the recorder travels as the self argument.
    Heard& listen(Node* node, const char* name) {
        listeners.emplace_back(new Heard());
        Heard* heard = listeners.back().get();
        EventManager::instance().getNodeEvent(node, name)->connect(
            heard, [](void* self, void* payload) { static_cast<Heard*>(self)->payloads.push_back(payload); });
        return *heard;
    }

    TiXmlDocument document;
    std::vector<std::unique_ptr<Heard>> listeners;
};

// One query component serves for all cases: its public fields are rewritten between reads, and
// each answer must follow the records and fields as they are at that moment.
TEST_F(UniqueObjectEventsTest, TheQueryReadsTheConsumedRecordsAtEachRead) {
    UniqueObjectManager& records = UniqueObjectManager::instance();
    Node* door = nodeAt("door", V2f(0.0f, 0.0f));
    UniqueObjectQuery::Def def;
    def.path = FixedSymbol("cave.shard");
    def.level = FixedSymbol("K.a");
    def.templateName = FixedSymbol("Shard");
    UniqueObjectQuery* query = attach<UniqueObjectQuery>(door, def);
    const PropertyBase* isStored = query->findProperty("isStored");
    ASSERT_NE(isStored, nullptr);
    // Reads through the registered property, so the getter and its text form are covered too; the
    // table further down calls isStored() directly.
    auto read = [&](UniqueObjectQuery* q) {
        std::string text;
        isStored->toText(q, text);
        return text;
    };
    EXPECT_EQ(read(query), "false");

    // Filed in a container only: not collected.
    records.registerContainer("Shard", identity("K.a", "pedestal", "Pedestal"));
    records.storeInContainer(identity("K.a", "pedestal", "Pedestal"), identity("K.a", "cave.shard", "Shard"));
    EXPECT_EQ(read(query), "false");

    // Same path and template as the query, but another level. The query still asks for K.a, so the
    // first table row must stay false.
    records.consume(identity("K.b", "cave.shard", "Shard"));
    struct Case {
        const char* level;
        const char* path;
        const char* templ;
        bool ignoreLevel;
        bool expected;
    };
    // Rows one and three differ only in ignoreLevel: the record lies in K.b, so asking for K.a
    // fails until the level is ignored. Row four shows that ignoring the level does not loosen the
    // path, and row five that the template has to match as well.
    const Case cases[] = {
        {"K.a", "cave.shard", "Shard", false, false},  // consumed in K.b only
        {"K.b", "cave.shard", "Shard", false, true},
        {"K.a", "cave.shard", "Shard", true, true},   // any level
        {"K.a", "cave.other", "Shard", true, false},
        {"K.b", "cave.shard", "Sliver", false, false},
        {"K.b", "cave.shard", "", false, false},
        {"", "", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " " + c.path + " " + c.templ + (c.ignoreLevel ? " any level" : ""));
        query->level = FixedSymbol(c.level);
        query->path = FixedSymbol(c.path);
        query->templateName = FixedSymbol(c.templ);
        query->ignoreLevel = c.ignoreLevel;
        EXPECT_EQ(query->isStored(), c.expected);
    }
    // Records under the empty template name answer the empty template.
    records.consume(identity("K.a", "loose", ""));
    query->level = FixedSymbol("K.a");
    query->path = FixedSymbol("loose");
    query->templateName = FixedSymbol();
    query->ignoreLevel = false;
    EXPECT_TRUE(query->isStored());
}

// Records come back in reverse order of collection: first, second, third are consumed and third,
// second, first appear. The node's name is the part of the stored path after the last dot, so
// hall.shelf.third gives "third", while "second" has no dot and is used whole.
TEST_F(UniqueObjectEventsTest, TheDispenserGivesTheObjectsBackLastFirstWithTheirIdentities) {
    UniqueObjectManager& records = UniqueObjectManager::instance();
    for (const char* path : {"hall.first", "second", "hall.shelf.third"})
        records.consume(identity("K.a", path, "Relic"));
    Node* dispenserNode = nodeAt("dispenser", V2f(3.0f, 4.0f));
    DispenseUniqueObjectOnEvent::Def def;
    def.event = Symbol("give");
    def.templateName = Symbol("Relic");
    auto* dispenser = attach<DispenseUniqueObjectOnEvent>(dispenserNode, def);
    // Starts with the count before any event, so three events yield four entries, 3 2 1 0.
    std::vector<u32> counts{dispenser->count()};
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        const size_t roots = Node::rootNodes().size();
        fire(dispenserNode, "give");
        counts.push_back(dispenser->count());
        // Without a save-game user the node stays out of the saved roots.
        EXPECT_EQ(Node::rootNodes().size(), roots);
    }
    EXPECT_EQ(counts, (std::vector<u32>{3, 2, 1, 0}));
    std::vector<Component*> uniques;
    // The checks below pair this list with the expected names by index, so they depend on the
    // components being listed in the order they were created.
    ComponentManager::getComponents(uniques, UniqueObject::s_componentType.id);
    ASSERT_EQ(uniques.size(), 3u);
    const char* expectedNames[] = {"third", "second", "first"};
    const char* expectedPaths[] = {"hall.shelf.third", "second", "hall.first"};
    for (size_t i = 0; i < 3; ++i) {
        auto* unique = static_cast<UniqueObject*>(uniques[i]);
        Node* node = unique->getNode();
        EXPECT_STREQ(node->name().c_str(), expectedNames[i]);
        // The full path and the level of collection survive in the identity, although the node is
        // now named by the last part only and stands at the dispenser.
        EXPECT_EQ(unique->identity(), identity("K.a", expectedPaths[i], "Relic"));
        EXPECT_TRUE(node->isActive());
        EXPECT_EQ(node->worldPosition(), V2f(3.0f, 4.0f));
    }
    // Nothing left: the fourth event sends nothing.
    Heard& dispensed = listen(dispenserNode, "dispensed");
    fire(dispenserNode, "give");
    // Emptied so that the size checked next comes from this call alone. It staying at three shows
    // that no further node was made.
    uniques.clear();
    ComponentManager::getComponents(uniques, UniqueObject::s_componentType.id);
    EXPECT_EQ(uniques.size(), 3u);
    EXPECT_TRUE(dispensed.payloads.empty());
}

TEST_F(UniqueObjectEventsTest, ABodyIsTeleportedAPlainNodePlacedAndAUsersNodeJoinsTheSavedRoots) {
    UniqueObjectManager& records = UniqueObjectManager::instance();
    records.consume(identity("K.a", "rocks.big", "Boulder"));
    records.consume(identity("K.a", "plain", "Plain"));
    Node* dispenserNode = nodeAt("dispenser", V2f(-2.0f, 7.0f));
    DispenseUniqueObjectOnEvent::Def def;
    def.event = Symbol("give");
    def.templateName = Symbol("Boulder");
    auto* dispenser = attach<DispenseUniqueObjectOnEvent>(dispenserNode, def);
    fire(dispenserNode, "give");
    Node* boulder = Node::lookup(Symbol("big"));
    ASSERT_NE(boulder, nullptr);
    Box2dBody* body = boulder->getComponent<Box2dBody>();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->b2body(), nullptr);
    // Asks the Box2D body rather than the node, since a moved node would not prove that its body
    // moved along. The position is in physics units, hence the conversion and the small tolerance.
    const b2Vec2 at = body->b2body()->GetPosition();
    const b2Vec2 expected = Box2dManager::toPhysics(V2f(-2.0f, 7.0f));
    EXPECT_NEAR(at.x, expected.x, 1e-5f);
    EXPECT_NEAR(at.y, expected.y, 1e-5f);

    // A template without a unique object is still placed, named and announced.
    KestraneTest::TempHome home;
    // The user is set only after the boulder was dispensed, and after the temporary home exists,
    // so that anything saved for this user lands there.
    SavegameManager::instance().setUser(Symbol("player"));
    // The same dispenser is pointed at another template by writing the field; the next event and
    // count() both go by the new name.
    dispenser->templateName = Symbol("Plain");
    Heard& announced = listen(dispenserNode, "dispensed");
    // Taken after the boulder exists, so the expected growth by one is the plain node alone.
    const size_t roots = Node::rootNodes().size();
    fire(dispenserNode, "give");
    Node* plain = Node::lookup(Symbol("plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->worldPosition(), V2f(-2.0f, 7.0f));
    EXPECT_EQ(plain->scope(), Symbol(Sym::level));
    EXPECT_EQ(Node::rootNodes().size(), roots + 1);
    // "dispensed" goes out on the new node, not on the dispenser's.
    EXPECT_TRUE(announced.payloads.empty());
    EXPECT_EQ(dispenser->count(), 0u);
}

// The receiving node does not exist until dispense() runs, so the test cannot listen on it
// beforehand. The template therefore carries an EventMux that turns the node's "dispensed" into a
// global event, which can be heard from the start.
TEST_F(UniqueObjectEventsTest, DispensedGoesOutOnTheNewNodeWithTheDispensersNode) {
    UniqueObjectManager::instance().consume(identity("K.a", "relic", "Announced"));
    Node* dispenserNode = nodeAt("dispenser", V2f(0.0f, 0.0f));
    DispenseUniqueObjectOnEvent::Def def;
    def.templateName = Symbol("Announced");
    auto* dispenser = attach<DispenseUniqueObjectOnEvent>(dispenserNode, def);
    // The template's own router passes the event on as a global one.
    Heard& seen = listen(nullptr, ".dispensedSeen");
    // Called directly, with no event set in the Def: triggering by event is not needed for
    // dispensing.
    dispenser->dispense();
    ASSERT_NE(Node::lookup(Symbol("relic")), nullptr);
    // The payload is the dispenser's own node, and it passes through the EventMux unchanged.
    EXPECT_EQ(seen.payloads, (std::vector<void*>{dispenserNode}));
    dispenser->dispense();
    // The only record is used up, so the second call announces nothing and the size stays at one.
    EXPECT_EQ(seen.payloads.size(), 1u);
}

TEST_F(UniqueObjectEventsTest, HardModePurgeForgetsCollectedObjectsAndOtherwiseNothing) {
    UniqueObjectManager& records = UniqueObjectManager::instance();
    records.consume(identity("K.a", "one", "Relic"));
    records.consume(identity("K.b", "two", "Relic"));
    // The chest's content and the checkpoint are there to survive: the purge may only touch
    // consumed records.
    records.registerContainer("Relic", identity("K.a", "chest", "Chest"));
    records.storeInContainer(identity("K.a", "chest", "Chest"), identity("K.a", "three", "Relic"));
    records.checkpoint = identity("K.a", "flag", "Flag");
    Node* node = nodeAt("purger", V2f(0.0f, 0.0f));
    PurgeUniqueObjectsOnEvent::Def def;
    def.event = Symbol("reset");
    attach<PurgeUniqueObjectsOnEvent>(node, def);
    DispenseUniqueObjectOnEvent::Def dispenserDef;
    dispenserDef.templateName = Symbol("Relic");
    // The dispenser and the query only observe here. The event is fired on the purger's node, so
    // the dispenser never gives anything out and its count shows the records alone.
    auto* dispenser = attach<DispenseUniqueObjectOnEvent>(nodeAt("dispenser", V2f(0.0f, 0.0f)), dispenserDef);
    UniqueObjectQuery::Def queryDef;
    queryDef.path = FixedSymbol("one");
    queryDef.level = FixedSymbol("K.a");
    queryDef.templateName = FixedSymbol("Relic");
    auto* query = attach<UniqueObjectQuery>(nodeAt("door", V2f(0.0f, 0.0f)), queryDef);

    // Texts that must not count as hard mode. TRUE and 1 are among them because only the exact
    // text "true" switches the purge on.
    for (const char* text : {"", "false", "TRUE", "1"}) {
        SCOPED_TRACE(text);
        // An empty text skips the setter and leaves the configuration as it is.
        if (*text) setHardMode(text);
        fire(node, "reset");
        // Two, from "one" and "two"; the third Relic lies in the chest and is not counted as
        // collected.
        EXPECT_EQ(dispenser->count(), 2u);
        EXPECT_TRUE(query->isStored());
    }
    setHardMode("true");
    fire(node, "reset");
    EXPECT_EQ(dispenser->count(), 0u);
    EXPECT_FALSE(query->isStored());
    EXPECT_EQ(records.getStoredCount("Relic", identity("K.a", "chest", "Chest")), 1u);
    EXPECT_EQ(records.checkpoint, identity("K.a", "flag", "Flag"));
}

TEST_F(UniqueObjectEventsTest, TheCheckpointEventWritesTheCheckpointAndSavesWithoutAUniqueObjectToo) {
    KestraneTest::TempHome home;
    SavegameManager::instance().setUser(Symbol("player"));
    Node* flag = nodeAt("flag", V2f(0.0f, 0.0f));
    // The preset path hill.flag differs from the node's name, so the check below can tell that the
    // checkpoint is taken from the UniqueObject and not from the node.
    UniqueObject::Def identityDef;
    identityDef.originalPath = FixedSymbol("hill.flag");
    identityDef.originalLevel = FixedSymbol("K.a");
    attach<UniqueObject>(flag, identityDef);
    ActivateCheckpointOnEvent::Def def;
    def.event = Symbol("reached");
    attach<ActivateCheckpointOnEvent>(flag, def);
    fire(flag, "reached");
    EXPECT_EQ(UniqueObjectManager::instance().checkpoint, identity("K.a", "hill.flag", ""));
    ASSERT_TRUE(syncHas("user.uo.xml"));
    const std::string saved = syncFile("user.uo.xml");
    EXPECT_NE(saved.find("<checkpoint"), std::string::npos) << saved;
    EXPECT_NE(saved.find("hill.flag"), std::string::npos) << saved;

    // A bare node keeps the checkpoint and still saves.
    std::remove((sync() + "user.uo.xml").c_str());
    Node* bare = nodeAt("bare", V2f(0.0f, 0.0f));
    attach<ActivateCheckpointOnEvent>(bare, def);
    fire(bare, "reached");
    EXPECT_EQ(UniqueObjectManager::instance().checkpoint, identity("K.a", "hill.flag", ""));
    // The file was deleted before this event, so finding it again proves that the bare node's
    // event caused a new save.
    ASSERT_TRUE(syncHas("user.uo.xml"));
    EXPECT_NE(syncFile("user.uo.xml").find("hill.flag"), std::string::npos);
}

// Three records serve as a counter: each event that gets through lowers count() by one, and one
// that does not leaves it alone.
TEST_F(UniqueObjectEventsTest, AMovedEventNoLongerTriggersAndAnInactiveComponentStillDoes) {
    UniqueObjectManager& records = UniqueObjectManager::instance();
    for (const char* path : {"a", "b", "c"}) records.consume(identity("K.a", path, "Relic"));
    Node* node = nodeAt("dispenser", V2f(0.0f, 0.0f));
    DispenseUniqueObjectOnEvent::Def def;
    def.event = Symbol("old");
    def.templateName = Symbol("Relic");
    auto* dispenser = attach<DispenseUniqueObjectOnEvent>(node, def);
    // Has to drop the old connection as well as make the new one; otherwise "old" would still
    // dispense and the count would fall to 2 too early.
    dispenser->setEvent(Symbol("new"));
    fire(node, "old");
    EXPECT_EQ(dispenser->count(), 3u);
    fire(node, "new");
    EXPECT_EQ(dispenser->count(), 2u);
    dispenser->setActive(false);
    fire(node, "new");
    EXPECT_EQ(dispenser->count(), 1u);
    // Set through the property too.
    const PropertyBase* event = dispenser->findProperty("event");
    ASSERT_NE(event, nullptr);
    // Writing the property must reconnect just as setEvent() does. If it changed only the stored
    // name, "new" would still dispense and the count would be 0 instead of 1 at the next check.
    event->fromText(dispenser, "other");
    fire(node, "new");
    EXPECT_EQ(dispenser->count(), 1u);
    fire(node, "other");
    EXPECT_EQ(dispenser->count(), 0u);
}

} // namespace
