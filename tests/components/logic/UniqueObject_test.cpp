// The unique object's identity: stamped at stage 2 when it has none,
// renewed in its path while a level is opened without a save-game user,
// kept with one, stamped again when pasted, and carried by the level file
// through the component's own definition.
#include <string>
#include <gtest/gtest.h>
#include <tinyxml.h>
#include "components/box2d/PhysicsTestSupport.h"
#include "components/logic/UniqueObject.h"
#include "core/EventManager.h"
#include "core/SavegameManager.h"
#include "core/SceneState.h"
#include "core/TemplateManager.h"
#include "core/UniqueObjectManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/properties/PropertyManager.h"
#include "support/TempDir.h"

using namespace TUL;

namespace {

// Builds nodes below a root "shelf", gives each a UniqueObject from a Def or from XML text, raises
// its set-up stages and reads back the path and level it ends up with. The outcome depends on
// three pieces of global state, namely the load state, the save-game user and the state machine's
// current level, so tests set these before building a node. With uniqueChild() the component only
// reads a Def passed in, while loadedChild() gives it one of its own, from which savedXml() then
// writes.
class UniqueObjectStampTest : public KestraneTest::PhysicsFixture {
protected:
    void SetUp() override {
        startWorld = false;
        PhysicsFixture::SetUp();
        level.name = FixedSymbol("Level.meadow");
        // The state machine gets a raw pointer to a member of this fixture, so TearDown must set
        // it back to null before the fixture is destroyed.
        GameStateManager::instance().stateMachine().current = &level;
    }
    void TearDown() override {
        SavegameManager::instance().setUser(Symbol());
        GameStateManager::instance().stateMachine().current = nullptr;
        // The load state outlives the fixture. One test switches it to Running, and the others
        // count on Loading for their renewal rules.
        SceneState::setLoadState(SceneState::Loading);
        PhysicsFixture::TearDown();
    }
    // A node of the name below the root "shelf".
    static Node* shelfChild(const char* name) {
        // Siblings share one shelf: it is created on first use, and again after a test has
        // destroyed all nodes.
        Node* shelf = Node::lookup(Symbol("shelf"));
        if (!shelf) shelf = Node::create("shelf", Symbol());
        Node* node = Node::create(name, Symbol());
        shelf->addChild(node->handle());
        // The path must be up to date before the component's stages run, because the stamp copies
        // it; a child "jar" is then found as shelf.jar.
        refreshPaths(node);
        return node;
    }
    // A child of "shelf" whose unique object gets the definition and then
    // its set-up stages.
    static UniqueObject* uniqueChild(const char* name, const UniqueObject::Def& def) {
        Node* node = shelfChild(name);
        auto* unique = add<UniqueObject>(node);
        unique->readDef(&def, true);
        node->raiseComponentStage(unique);
        return unique;
    }
    // The same from a level file's element, kept as the component's own Def.
    static UniqueObject* loadedChild(const char* name, const std::string& element) {
        TiXmlDocument document;
        document.Parse(element.c_str());
        // EXPECT and not ASSERT, since gtest's fatal assertions only work in functions that return
        // void.
        EXPECT_FALSE(document.Error());
        Node* node = shelfChild(name);
        auto* unique = add<UniqueObject>(node);
        unique->loadDef(document.RootElement());
        node->raiseComponentStage(unique);
        return unique;
    }
    static std::string savedXml(UniqueObject* unique) {
        TiXmlDocument out;
        unique->saveXml(&out, true);
        TiXmlPrinter printer;
        out.Accept(&printer);
        return printer.CStr();
    }
    static bool overridden(const UniqueObject* unique, const char* property) {
        // Looks the property up in the Def's own class, not the component's, because overrides are
        // tracked for the definition's properties.
        return TemplateManager::instance().isOverridden(
            unique, PropertyManager::instance().findProperty("UniqueObject::Def", property));
    }

    LevelState level{Symbol("meadow"), Symbol("Level"), {}};
};

TEST_F(UniqueObjectStampTest, AnUnplacedObjectTakesItsNodesPathAndTheCurrentLevel) {
    UniqueObject* unique = uniqueChild("jar", UniqueObject::Def());
    EXPECT_TRUE(unique->getNode()->persistent());
    EXPECT_EQ(unique->originalPath, FixedSymbol("shelf.jar"));
    EXPECT_EQ(unique->originalLevel, FixedSymbol("Level.meadow"));
    EXPECT_EQ(unique->identity().templateName, FixedSymbol());
}

TEST_F(UniqueObjectStampTest, TheEditorsLevelFileCarriesThePathAndLevelAndAPlayerKeepsThem) {
    // Placed in the editor (no user, loading): the stamp reaches the own Def,
    // which is what the level file is written from.
    UniqueObject* placed = loadedChild("jar", "<UniqueObject />");
    const std::string saved = savedXml(placed);
    EXPECT_NE(saved.find("originalPath=\"shelf.jar\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("originalLevel=\"Level.meadow\""), std::string::npos) << saved;
    // The old shelf and jar must be gone before the saved text is loaded, so that the second
    // object is built from the text alone.
    Node::destroyAll();

    // Played with a user, in another level state and under another name.
    KestraneTest::TempHome home;
    SavegameManager::instance().setUser(Symbol("player"));
    // Level and node name both change, so a fresh stamp would read shelf.renamedJar and
    // Level.cave. Getting the old pair back proves that nothing was stamped again.
    level.name = FixedSymbol("Level.cave");
    UniqueObject* played = loadedChild("renamedJar", saved);
    EXPECT_TRUE(played->getNode()->persistent());
    EXPECT_EQ(played->originalPath, FixedSymbol("shelf.jar"));
    EXPECT_EQ(played->originalLevel, FixedSymbol("Level.meadow"));
}

TEST_F(UniqueObjectStampTest, WithoutAUserALoadingLevelRenewsOnlyThePath) {
    // The current level is Level.meadow and the stored one Level.cave. Only the path follows the
    // node, from shelf.jar to shelf.renamedJar; the level stays as stored.
    UniqueObject* reopened =
        loadedChild("renamedJar", "<UniqueObject originalPath=\"shelf.jar\" originalLevel=\"Level.cave\" />");
    EXPECT_EQ(reopened->originalPath, FixedSymbol("shelf.renamedJar"));
    EXPECT_EQ(reopened->originalLevel, FixedSymbol("Level.cave"));
    // The renewed path must reach the component's own Def too, or the file would still be written
    // with shelf.jar.
    const std::string saved = savedXml(reopened);
    EXPECT_NE(saved.find("originalPath=\"shelf.renamedJar\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("originalLevel=\"Level.cave\""), std::string::npos) << saved;

    // Without a Def of its own only the component changes; once the scene
    // runs nothing is renewed.
    UniqueObject::Def def;
    def.originalPath = FixedSymbol("elsewhere.box");
    def.originalLevel = FixedSymbol("Level.cave");
    // Still loading and without a user, so elsewhere.box gives way to the node's real path.
    EXPECT_EQ(uniqueChild("box", def)->originalPath, FixedSymbol("shelf.box"));
    SceneState::setLoadState(SceneState::Running);
    UniqueObject* running = uniqueChild("crate", def);
    EXPECT_EQ(running->originalPath, FixedSymbol("elsewhere.box"));
    EXPECT_TRUE(running->getNode()->persistent());
}

TEST_F(UniqueObjectStampTest, APastedCopyGetsANewIdentity) {
    KestraneTest::TempHome home;
    // With a user set, the copied identity survives set-up even while loading. That gives the test
    // a stale path to start from, which only the event replaces.
    SavegameManager::instance().setUser(Symbol("player"));
    UniqueObject::Def def;
    def.originalPath = FixedSymbol("shelf.jar");
    def.originalLevel = FixedSymbol("Level.cave");
    UniqueObject* copy = uniqueChild("jarCopy", def);
    EXPECT_EQ(copy->originalPath, FixedSymbol("shelf.jar"));
    // The editor sends "pasted" on the pasted root.
    EventManager::instance().send(Node::lookup(Symbol("shelf")), "pasted", nullptr);
    // Unlike the renewal on loading, pasting replaces the level as well: Level.cave becomes the
    // current Level.meadow.
    EXPECT_EQ(copy->originalPath, FixedSymbol("shelf.jarCopy"));
    EXPECT_EQ(copy->originalLevel, FixedSymbol("Level.meadow"));
    // After release the event no longer reaches it.
    copy->release();
    // A marker no stamp could produce: if the event still arrived, it would be overwritten with
    // shelf.jarCopy.
    copy->originalPath = FixedSymbol("released");
    EventManager::instance().send(Node::lookup(Symbol("shelf")), "pasted", nullptr);
    EXPECT_EQ(copy->originalPath, FixedSymbol("released"));
}

// An instance starts from its template's definition, so the stamp has to go into a Def of its own
// and be marked as overridden there. The saved file must then carry both values, or the identity
// would be lost on reloading.
TEST_F(UniqueObjectStampTest, ATemplateInstanceMarksItsStampedIdentityAsItsOwn) {
    TemplateManager::instance().clear();
    TiXmlDocument templates;
    templates.Parse("<root><node templateName=\"Jar\"><UniqueObject /></node></root>");
    ASSERT_FALSE(templates.Error());
    TemplateManager::instance().load(templates.RootElement()->FirstChildElement(), Symbol("level"));
    // No stages are raised by hand here: creating from the template already runs the set-up. The
    // node has no parent, so its path is just "jar".
    Node* jar = Node::createFromTemplate("Jar", "jar", Symbol());
    ASSERT_NE(jar, nullptr);
    UniqueObject* unique = jar->getComponent<UniqueObject>();
    ASSERT_NE(unique, nullptr);
    EXPECT_EQ(unique->originalPath, FixedSymbol("jar"));
    EXPECT_EQ(unique->originalLevel, FixedSymbol("Level.meadow"));
    EXPECT_EQ(unique->identity().templateName, FixedSymbol("Jar"));
    ASSERT_NE(unique->ownDef(), nullptr);
    EXPECT_TRUE(overridden(unique, "originalPath"));
    EXPECT_TRUE(overridden(unique, "originalLevel"));
    TiXmlDocument out;
    jar->save(&out, false, false);
    TiXmlPrinter printer;
    out.Accept(&printer);
    const std::string saved = printer.CStr();
    EXPECT_NE(saved.find("originalPath=\"jar\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("originalLevel=\"Level.meadow\""), std::string::npos) << saved;
    // Instances are destroyed before the templates they were made from.
    Node::destroyAll();
    TemplateManager::instance().clear();
}

TEST_F(UniqueObjectStampTest, TwoObjectsOfOneTemplateOrOnePathInTwoLevelsAreDifferent) {
    UniqueObject* a = uniqueChild("a", UniqueObject::Def());
    UniqueObject* b = uniqueChild("b", UniqueObject::Def());
    level.name = FixedSymbol("Level.cave");
    // Frees the name below the shelf, so the next object gets exactly the path shelf.a again. The
    // pointer a must not be used after this.
    Node::destroy(a->getNode(), false);
    UniqueObject* again = uniqueChild("a", UniqueObject::Def());
    EXPECT_NE(b->identity(), again->identity());
    EXPECT_EQ(again->originalPath, FixedSymbol("shelf.a"));
    // Same path as the destroyed object but another level, which is what keeps the two apart.
    EXPECT_EQ(again->originalLevel, FixedSymbol("Level.cave"));
    // The stamp is a copy made at set-up, so renaming the current level later does not reach b.
    EXPECT_EQ(b->originalLevel, FixedSymbol("Level.meadow"));
}

} // namespace
