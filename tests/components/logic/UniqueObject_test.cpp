// The unique object's identity at stage 2: the node becomes persistent, and
// an object placed without a path (a part made by type name at run time)
// takes its node's full path and the level that is current then.
#include <gtest/gtest.h>
#include "components/box2d/PhysicsTestSupport.h"
#include "components/logic/UniqueObject.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"

using namespace TUL;

namespace {

class UniqueObjectStampTest : public KestraneTest::PhysicsFixture {
protected:
    void SetUp() override {
        startWorld = false;
        PhysicsFixture::SetUp();
        level.name = FixedSymbol("Level.meadow");
        GameStateManager::instance().stateMachine().current = &level;
    }
    void TearDown() override {
        GameStateManager::instance().stateMachine().current = nullptr;
        PhysicsFixture::TearDown();
    }
    // A root node "shelf" with a child of the name, whose unique object
    // gets the definition and then its set-up stages.
    static UniqueObject* uniqueChild(const char* name, const UniqueObject::Def& def) {
        Node* shelf = Node::lookup(Symbol("shelf"));
        if (!shelf) shelf = Node::create("shelf", Symbol());
        Node* node = Node::create(name, Symbol());
        shelf->addChild(node->handle());
        refreshPaths(node);
        auto* unique = add<UniqueObject>(node);
        unique->readDef(&def, true);
        node->raiseComponentStage(unique);
        return unique;
    }

    LevelState level{Symbol("meadow"), Symbol("Level"), {}};
};

TEST_F(UniqueObjectStampTest, AnUnplacedObjectTakesItsNodesPathAndTheCurrentLevel) {
    UniqueObject* unique = uniqueChild("jar", UniqueObject::Def());
    EXPECT_TRUE(unique->getNode()->persistent());
    EXPECT_STREQ(unique->originalPath.c_str(), unique->getNode()->fullName().c_str());
    EXPECT_STRNE(unique->originalPath.c_str(), "jar");
    EXPECT_EQ(unique->originalLevel, FixedSymbol("Level.meadow"));
}

TEST_F(UniqueObjectStampTest, APlacedObjectKeepsItsIdentity) {
    UniqueObject::Def def;
    def.originalPath = FixedSymbol("elsewhere.jar");
    def.originalLevel = FixedSymbol("Level.cave");
    UniqueObject* unique = uniqueChild("jar", def);
    EXPECT_TRUE(unique->getNode()->persistent());
    EXPECT_EQ(unique->originalPath, FixedSymbol("elsewhere.jar"));
    EXPECT_EQ(unique->originalLevel, FixedSymbol("Level.cave"));
}

} // namespace
