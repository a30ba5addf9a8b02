/*
 * Moves TestAlpha and TestBeta components between definition and live state: readDef and loadDef
 * bring values in, createDef and writeDef take them out, and release empties the component. The
 * remaining tests cover the runtime properties and a component without a node. Each test registers
 * the types and initialises the pool before it allocates, as pools, update trace and
 * TemplateManager are shared. A state of 2 goes with an inactive component, 0 with a released one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tinyxml.h>

#include "componentsystem/ComponentManager.h"
#include "componentsystem/TestComponents.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

// Initialises the shared pool before taking a component from it. Callers use the pointer but don't
// delete it.
TestAlpha* freshAlpha() {
    TestAlpha::pool()->init(4);
    return TestAlpha::pool()->allocate(nullptr, nullptr);
}

} // namespace

TEST(Component, ReadDefAppliesNameActivationAndReinitialises) {
    registerTestTypes();
    TestAlpha* component = freshAlpha();
    TestAlpha::Def def;
    def.name = Symbol("wing");
    def.active = false;
    def.speed = 4.5f;

    // With false the values are copied and nothing else happens: no reinitialisation, and the
    // stage stays 0.
    component->readDef(&def, false);
    EXPECT_EQ(component->name(), Symbol("wing"));
    EXPECT_EQ(component->state(), 2u);
    EXPECT_EQ(component->speed, 4.5f);
    EXPECT_EQ(component->reinitCount, 0u);
    EXPECT_EQ(component->initStage(), 0u);

    // The same Def again, so the count of 1 and the stage of 1 come from the flag alone.
    component->readDef(&def, true);
    EXPECT_EQ(component->reinitCount, 1u);
    EXPECT_EQ(component->initStage(), 1u);

    // The pool skips an inactive component's updates.
    updateTrace().clear();
    // The trace was cleared first, as entries left by earlier updates would fail the check. The
    // same call is repeated after setActive(true), so activation alone accounts for the one entry.
    TestAlpha::pool()->update(8, 0, 1);
    EXPECT_TRUE(updateTrace().empty());
    component->setActive(true);
    EXPECT_TRUE(component->active());
    TestAlpha::pool()->update(8, 0, 1);
    EXPECT_EQ(updateTrace().size(), 1u);
}

TEST(Component, WriteDefAndCreateDefAgree) {
    registerTestTypes();
    TestBeta::pool()->init(2);
    TestBeta* component = TestBeta::pool()->allocate(nullptr, nullptr);
    component->setName(Symbol("tail"));
    component->setActive(false);
    component->speed = 7.0f;
    component->weight = 0.5f;
    component->offset = V2f(1.0f, -2.0f);

    // The caller owns what createDef returns, hence the unique_ptr; writeDef fills a Def the
    // caller already has.
    std::unique_ptr<Component::Def> created(component->createDef());
    TestBeta::Def written;
    component->writeDef(&written);
    // createDef returns the base type, so the cast also proves that it built the class's own Def.
    auto* snapshot = dynamic_cast<TestBeta::Def*>(created.get());
    ASSERT_NE(snapshot, nullptr);
    for (const TestBeta::Def* def : {static_cast<const TestBeta::Def*>(snapshot), static_cast<const TestBeta::Def*>(&written)}) {
        EXPECT_EQ(def->name, Symbol("tail"));
        EXPECT_FALSE(def->active);
        EXPECT_EQ(def->speed, 7.0f);
        EXPECT_EQ(def->weight, 0.5f);
        EXPECT_EQ(def->offset, V2f(1.0f, -2.0f));
    }

    // The defaults must not follow the live values: weight is still 2 here although the component
    // holds 0.5.
    const auto* defaults = dynamic_cast<const TestBeta::Def*>(component->defaultDef());
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->weight, 2.0f);
    EXPECT_TRUE(defaults->name.empty());
    // The same pointer each time: a shared object that the caller must not delete, unlike the
    // result of createDef.
    EXPECT_EQ(component->defaultDef(), defaults);
}

TEST(Component, ReleaseFreesTheOwnDefOnce) {
    registerTestTypes();
    TestAlpha* component = freshAlpha();
    // The component takes over the Def, so the test doesn't delete it.
    component->setOwnDef(component->createDef());
    auto* record = new TemplateInstanceRecord();
    record->kind = 1;
    TemplateManager::instance().addInstance(component, record);

    component->release();
    EXPECT_EQ(component->ownDef(), nullptr);
    EXPECT_EQ(component->state(), 0u);
    EXPECT_EQ(TemplateManager::instance().getInstanceInfo(component), nullptr);
    // A second release finds no Def and no template entry left and must leave the state at 0.
    component->release();
    EXPECT_EQ(component->state(), 0u);
}

TEST(Component, RuntimeNamePropertyDefaultsToUnnamed) {
    registerTestTypes();
    TestAlpha* component = freshAlpha();
    // Looked up on a TestAlpha but declared by the base class, as the path shows.
    const PropertyBase* name = component->findProperty("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name->path.c_str()), "Component.name");
    // Starts non-empty, so the empty result below must have been written by getValue.
    Symbol value(std::string("something"));
    ASSERT_TRUE(name->getValue(component, value));
    EXPECT_TRUE(value.empty());
    // The property's default is "unnamed", not the empty name a fresh component has.
    name->resetToDefault(component);
    EXPECT_EQ(std::string(component->name().c_str()), "unnamed");
    // The default must outlive level unloads.
    EXPECT_TRUE(FixedSymbol::isFixed(component->name().get()));

    // Setting the property from text changes the component's state, and the text read back follows
    // it.
    const PropertyBase* active = component->findProperty("active");
    ASSERT_NE(active, nullptr);
    active->fromText(component, "false");
    EXPECT_EQ(component->state(), 2u);
    std::string text;
    active->toText(component, text);
    EXPECT_EQ(text, "false");
}

TEST(Component, LoadDefReadsOnlyLiveBackedAttributes) {
    registerTestTypes();
    TestBeta::pool()->init(2);
    TestBeta* component = TestBeta::pool()->allocate(nullptr, nullptr);
    TiXmlElement element("TestBeta");
    element.SetAttribute("name", "left");
    element.SetAttribute("speed", "2.5");
    element.SetAttribute("weight", "8");
    element.SetAttribute("offset", "3 4");
    element.SetAttribute("active", "false");
    element.SetAttribute("defOnly", "5");
    element.SetAttribute("ref", "someTemplate");
    element.SetAttribute("misspelt", "1");

    // Fills a new own Def, then applies it to the live fields and reinitialises once. The
    // attributes ref and misspelt must not stop the load.
    component->loadDef(&element);
    auto* def = dynamic_cast<TestBeta::Def*>(component->ownDef());
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->name, Symbol("left"));
    EXPECT_EQ(def->speed, 2.5f);
    EXPECT_EQ(def->weight, 8.0f);
    EXPECT_EQ(def->offset, V2f(3.0f, 4.0f));
    EXPECT_FALSE(def->active);
    // Only Def properties with a live twin are read.
    EXPECT_EQ(def->defOnly, 0);
    EXPECT_EQ(component->name(), Symbol("left"));
    EXPECT_EQ(component->weight, 8.0f);
    EXPECT_EQ(component->state(), 2u);
    EXPECT_EQ(component->reinitCount, 1u);

    // Loading again replaces the Def (the old one is freed, not leaked).
    element.SetAttribute("weight", "1");
    // The earlier def pointer is no longer valid after this, so the check fetches ownDef again.
    component->loadDef(&element);
    EXPECT_EQ(dynamic_cast<TestBeta::Def*>(component->ownDef())->weight, 1.0f);
}

// The component never had a node, so clearing it must be harmless. Each stage from 2 to 4 is
// simply stored, and isActive stays true with no node to consult.
TEST(Component, WithoutNodeStagesAndDetachingDoNothingElse) {
    registerTestTypes();
    TestAlpha* component = freshAlpha();
    component->setNode(nullptr);
    EXPECT_EQ(component->getNode(), nullptr);
    for (u32 stage : {2u, 3u, 4u}) {
        component->setInitStage(stage);
        EXPECT_EQ(component->initStage(), stage);
        EXPECT_TRUE(component->isActive());
    }
}
