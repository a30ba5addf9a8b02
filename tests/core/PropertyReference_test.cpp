// Property references: resolving property paths relative to a node, sharing
// by name, the "temp" key's release at scene unload, and references whose
// object went away.
#include <gtest/gtest.h>

#include <string>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/TestComponents.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace {

using namespace TUL;
using KestraneTest::TestAlpha;
using KestraneTest::TestBeta;

// Types and properties are registered once and shared by the tests, while nodes, component pools
// and references are set up anew for each one.
struct PropertyReferenceTest : ::testing::Test {
    static void SetUpTestSuite() {
        // Registration is skipped when the type already has an id and a pool, since other tests in
        // the same program may have registered it.
        if (ComponentManager::typeIdOrNone(Symbol("TestBeta")) == 0xFFFFu || !TestBeta::pool())
            KestraneTest::registerTestTypes();
        // The manager outlives this suite, so each property is looked up first. A repeated run of
        // the suite would otherwise register it twice.
        PropertyManager& pm = PropertyManager::instance();
        // Node properties of the test's own, so the test does not depend on
        // which node properties the engine registers.
        if (!pm.findProperty("Node", "refTestActive"))
            pm.registerProperty(new RwProperty<Node, bool, &Node::isActive, &Node::setActive>(
                ValueType::Bool, "Node", "refTestActive", "", false, true));
        // The cast picks the setPosition form that takes a V2f reference, because a template
        // argument must name one exact member function.
        if (!pm.findProperty("Node", "refTestPosition"))
            pm.registerProperty(
                new RwProperty<Node, V2f, &Node::position, static_cast<void (Node::*)(const V2f&)>(&Node::setPosition)>(
                    ValueType::Vec2f, "Node", "refTestPosition", "", false, V2f(0.0f, 0.0f)));
        // Also registered for a component type, for the fall-back test.
        if (!pm.findProperty("Node", "speed"))
            pm.registerProperty(new RwProperty<Node, bool, &Node::isActive, &Node::setActive>(
                ValueType::Bool, "Node", "speed", "", false, true));
    }

    void SetUp() override {
        Node::destroyAll();
        Node::initPool(64);
        TestBeta::pool()->init(8);
        TestAlpha::pool()->init(8);
        // Clearing drops the tables themselves, so init has to follow; without a table for "temp",
        // getReference returns null.
        refs().clear();
        refs().init();
    }
    void TearDown() override {
        // References point at nodes and components, so they go before the nodes do.
        refs().clear();
        Node::destroyAll();
    }

    static PropertyReferenceManager& refs() { return PropertyReferenceManager::instance(); }
    static FixedSymbol temp() { return FixedSymbol("temp"); }

    // A node with a registered full name, below `parent` when given.
    static Node* makeNode(const char* name, Node* parent = nullptr) {
        Node* node = Node::create(name, Symbol());
        EXPECT_NE(node, nullptr);
        if (parent) parent->addChild(node->handle());
        // The full name is refreshed after the node has its parent, so that it includes the
        // parent's name. Paths such as "doorA/refTestActive" are looked up by that name.
        node->refreshFullName(true);
        return node;
    }
    // The cast down to C holds because the component is created from C's own type id.
    template <class C> static C* addComponent(Node* node, const char* name = nullptr) {
        Component* component = ComponentManager::createComponent(C::s_componentType.id, node, nullptr);
        EXPECT_NE(component, nullptr);
        if (name) component->setName(Symbol(name));
        return static_cast<C*>(component);
    }
};

TEST_F(PropertyReferenceTest, RelativePathsBindToTheirOwnNodesAndEqualPathsShareOneReference) {
    Node* doorA = makeNode("doorA");
    Node* doorB = makeNode("doorB");
    Node* switchA = makeNode("switch", doorA);
    Node* switchB = makeNode("switch", doorB);

    // Both requests use the same text. Filing by that text would hand switchB the reference to
    // doorA, so the name is built from the node that the path resolves to.
    PropertyReference* a = refs().getReference(switchA, "parent/refTestActive");
    PropertyReference* b = refs().getReference(switchB, "parent/refTestActive");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->object, doorA);
    EXPECT_EQ(b->object, doorB);
    EXPECT_EQ(a->name, Symbol("doorA.refTestActive"));

    // Two requests naming the same property of the same node, by different
    // paths, share one reference.
    PropertyReference* byName = refs().getReference(nullptr, "doorA/refTestPosition");
    // From switchA, "parent" is doorA, so the name becomes "doorA.refTestPosition" again and the
    // existing reference is returned.
    PropertyReference* relative = refs().getReference(switchA, "parent/refTestPosition");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, relative);

    ASSERT_TRUE(a->fromText("false"));
    EXPECT_FALSE(doorA->isActive());
    EXPECT_TRUE(doorB->isActive());
    std::string text;
    ASSERT_TRUE(byName->toText(text));
    EXPECT_EQ(text, "0.0 0.0");
}

TEST_F(PropertyReferenceTest, PathsThatNameNothingGiveNull) {
    Node* node = makeNode("crate");
    // With the component present, "crate:TestBeta/noSuchProperty" fails on the property and not on
    // a missing component.
    addComponent<TestBeta>(node);
    for (const char* path : {"", "crate", "crate:TestBeta", "crate/noSuchProperty", "nowhere/refTestActive",
                             "crate:TestBeta/noSuchProperty"})
        EXPECT_EQ(refs().getReference(node, path), nullptr) << path;
    EXPECT_EQ(refs().getReference(node, nullptr), nullptr);
}

TEST_F(PropertyReferenceTest, ComponentPropertiesComeFromTheTypeItsBasesOrComponent) {
    Node* node = makeNode("bird");
    TestBeta* beta = addComponent<TestBeta>(node);
    TestAlpha* named = addComponent<TestAlpha>(node, "wing");

    // "speed" is TestAlpha's, found through TestBeta's base.
    PropertyReference* speed = refs().getReference(node, ":TestBeta/speed");
    ASSERT_NE(speed, nullptr);
    // The reference stores the address as a Component, so the expected pointer is converted to
    // that base before comparing.
    EXPECT_EQ(speed->object, static_cast<Component*>(beta));
    // The name carries the component's type, TestBeta, although TestAlpha declares the property.
    EXPECT_EQ(speed->name, Symbol("bird.TestBeta.speed"));
    ASSERT_TRUE(speed->fromText("4.5"));
    EXPECT_EQ(beta->speed, 4.5f);

    // The component's name joins the reference's name.
    PropertyReference* wing = refs().getReference(nullptr, "bird:TestAlpha(wing)/speed");
    ASSERT_NE(wing, nullptr);
    EXPECT_EQ(wing->object, static_cast<Component*>(named));
    EXPECT_EQ(wing->name, Symbol("bird.TestAlpha.wing.speed"));

    // "active" is common to every component.
    PropertyReference* active = refs().getComponentReference(beta, "active", temp());
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->name, Symbol("bird.TestBeta.active"));

    // A class the node lacks falls back to the node's property of that name.
    PropertyReference* fallback = refs().getClassReference(node, "TestCircle", "speed", temp());
    // The node has no TestCircle, so this binds the "speed" registered for Node, which reads and
    // sets the active flag.
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->object, node);
    PropertyReference* byPath = refs().getReference(node, ":TestCircle/speed");
    EXPECT_EQ(byPath, fallback);
    // TestBeta is present, so the component's property wins over the node's. Getting the earlier
    // reference back also shows that getReference files under "temp".
    EXPECT_EQ(refs().getClassReference(node, "TestBeta", "speed", temp()), speed);
}

TEST_F(PropertyReferenceTest, TwoUnnamedComponentsOfOneTypeGetReferencesOfTheirOwn) {
    Node* node = makeNode("twins");
    TestBeta* first = addComponent<TestBeta>(node);
    TestBeta* second = addComponent<TestBeta>(node);
    PropertyReference* a = refs().getComponentReference(first, "speed", temp());
    PropertyReference* b = refs().getComponentReference(second, "speed", temp());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both components would be filed under the same plain name. Sharing one reference would send
    // writes meant for the second to the first.
    EXPECT_NE(a, b);
    EXPECT_EQ(b->object, static_cast<Component*>(second));
    // Asking again finds the second component's own reference instead of adding a third.
    EXPECT_EQ(refs().getComponentReference(second, "speed", temp()), b);
    EXPECT_EQ(refs().findReference(a->name, temp()), a);
}

TEST_F(PropertyReferenceTest, AReferenceFiledUnderTheNameOfADeadNodeFollowsTheNewNode) {
    Node* old = makeNode("gate");
    PropertyReference* ref = refs().getReference(nullptr, "gate/refTestActive");
    ASSERT_NE(ref, nullptr);
    Node::destroy(old, false);
    // The dead node is never touched through the reference.
    EXPECT_EQ(ref->liveObject(), nullptr);
    EXPECT_FALSE(ref->fromText("false"));
    std::string text;
    EXPECT_FALSE(ref->toText(text));

    // Another node takes the name (and, likely, the freed slot).
    Node* fresh = makeNode("gate");
    PropertyReference* again = refs().getReference(nullptr, "gate/refTestActive");
    // The same reference object is pointed at the new node, so code that kept the pointer from
    // before goes on working.
    ASSERT_EQ(again, ref);
    EXPECT_EQ(again->object, fresh);
    EXPECT_EQ(again->liveObject(), fresh);
    ASSERT_TRUE(again->fromText("false"));
    EXPECT_FALSE(fresh->isActive());
}

TEST_F(PropertyReferenceTest, AReferenceOfAFreedComponentFollowsTheNewComponent) {
    Node* node = makeNode("lamp");
    TestBeta* old = addComponent<TestBeta>(node);
    PropertyReference* ref = refs().getComponentReference(old, "speed", temp());
    ASSERT_NE(ref, nullptr);
    node->removeComponent(old, true);
    // Freed, but its slot still carries the serial: the state tells.
    EXPECT_EQ(ref->liveObject(), nullptr);

    // The new component may land in the freed slot, so an equal address alone would not prove that
    // the reference was renewed.
    TestBeta* fresh = addComponent<TestBeta>(node);
    PropertyReference* again = refs().getComponentReference(fresh, "speed", temp());
    ASSERT_EQ(again, ref);
    EXPECT_EQ(again->liveObject(), static_cast<Component*>(fresh));
    ASSERT_TRUE(again->fromText("2.0"));
    EXPECT_EQ(fresh->speed, 2.0f);
}

TEST_F(PropertyReferenceTest, ReleasingTempLeavesOtherKeys) {
    Node* node = makeNode("tree");
    PropertyReference* levelRef = refs().getReference(node, "tree/refTestActive");
    ASSERT_NE(levelRef, nullptr);
    // The names are copied now because the reference must not be read after its release.
    const Symbol levelName = levelRef->name;
    PropertyReference* kept = refs().getNodeReference(node, "refTestPosition", FixedSymbol("configuration"));
    ASSERT_NE(kept, nullptr);
    const Symbol keptName = kept->name;

    refs().releaseAll(temp());
    EXPECT_EQ(refs().findReference(levelName, temp()), nullptr);
    EXPECT_EQ(refs().referenceCount(temp()), 0u);
    // Releasing empties the table but keeps it, so new references can be filed under "temp"
    // without another init.
    EXPECT_TRUE(refs().hasTable(temp()));
    EXPECT_EQ(refs().findReference(keptName, FixedSymbol("configuration")), kept);
    // Names outside "temp" outlive the level's symbols.
    EXPECT_TRUE(FixedSymbol::isFixed(keptName.get()));
}

TEST_F(PropertyReferenceTest, AddedReferencesUnderATakenNameAreKeptAsideAndReleased) {
    Node* node = makeNode("flag");
    PropertyBase* active = PropertyManager::instance().findProperty("Node", "refTestActive");
    // With an empty name the reference is called after the property's class and name,
    // "Node.refTestActive". The node's own name "flag" plays no part, so a second call collides.
    PropertyReference* first = refs().addReference(active, node, Symbol(), temp());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, Symbol("Node.refTestActive"));
    PropertyReference* second = refs().addReference(active, node, Symbol(), temp());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The table keeps the first under the name and still owns both.
    EXPECT_EQ(refs().findReference(first->name, temp()), first);
    EXPECT_EQ(refs().referenceCount(temp()), 2u);
    // The release has to reach the reference kept aside as well: the count goes from 2 to 0.
    refs().releaseAll(temp());
    EXPECT_EQ(refs().referenceCount(temp()), 0u);
}

TEST_F(PropertyReferenceTest, AKeyWithoutATableGivesNullEverywhere) {
    Node* node = makeNode("rock");
    const FixedSymbol none("noSuchKey");
    PropertyBase* active = PropertyManager::instance().findProperty("Node", "refTestActive");
    // Requests do not create a missing table; an unknown key gives null even for a valid node and
    // property.
    EXPECT_EQ(refs().getNodeReference(node, "refTestActive", none), nullptr);
    EXPECT_EQ(refs().addReference(active, node, Symbol(), none), nullptr);
    EXPECT_EQ(refs().findReference(Symbol("rock.refTestActive"), none), nullptr);
    // Releasing an unknown key does nothing. The clear after it removes the tables, "temp"
    // included, so the last request fails although its path is valid.
    refs().releaseAll(none);
    refs().clear();
    EXPECT_FALSE(refs().hasTable(temp()));
    EXPECT_EQ(refs().getReference(node, "rock/refTestActive"), nullptr);
}

} // namespace
