#pragma once
// A fixture for the physics world: a fresh node pool, every component type
// registered and its pools sized, the game's collision categories, empty
// settings and a new world; everything goes again afterwards, the nodes
// (and with them their Box2D objects) before the world.
#include <string>
#include <vector>
#include <box2d/box2d.h>
#include <gtest/gtest.h>
#include "components/box2d/Box2dAdapter.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dManager.h"
#include "components/motion/Path.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/StartupCallbacks.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/SceneState.h"
#include "core/Symbol.h"
#include "core/properties/EnumDescriptor.h"
#include "Kestrane/GameEnums.h"

namespace KestraneTest {

class PhysicsFixture : public ::testing::Test {
public:  // the shape helpers serve other physics tests too
    void SetUp() override {
        TUL::registerPredefinedSymbols();
        TUL::SceneState::setLoadState(TUL::SceneState::Loading);
        TUL::Node::destroyAll();
        TUL::EventManager::instance().clear();
        TUL::ConfigurationManager::instance().shutdown();
        TUL::runInitCallbacks();
        TUL::ComponentManager::init();
        TUL::ComponentManager::initPools();
        TUL::Node::initPool(256);
        TulvarGames::registerGameEnums();
        if (startWorld) TUL::Box2dManager::init();
    }
    void TearDown() override {
        TUL::Node::destroyAll();
        TUL::Box2dManager::shutdown();
        TUL::EventManager::instance().clear();
        TUL::ConfigurationManager::instance().shutdown();
    }

    static b2World& world() { return *TUL::Box2dManager::world(); }

    // A node at the position (game units) with a body of the default
    // definition (dynamic) and, unless the half size is 0, one box fixture
    // of density 1.
    static TUL::Box2dBody* makeBody(const char* name, TUL::V2f position, TUL::V2f halfSize = TUL::V2f(0.5f, 0.5f)) {
        TUL::Node* node = TUL::Node::create(name, TUL::Symbol());
        node->setPosition(position);
        auto* body =
            static_cast<TUL::Box2dBody*>(TUL::NodeUtils::addComponent(node, TUL::Box2dBody::s_componentType.id));
        if (halfSize.x > 0.0f) addBox(node, halfSize, 1.0f);
        return body;
    }
    // A Path component on the node with these points (a closed path).
    static TUL::Path* addPath(TUL::Node* node, const std::vector<TUL::V2f>& points) {
        auto* path = add<TUL::Path>(node);
        TUL::Path::Def def;
        def.points = points;
        path->readDef(&def, true);
        return path;
    }
    // A fixture component on the node whose polygon (points in the node's
    // frame, game units) comes from the path of a child node of its own;
    // it is in category 1 and meets every category, and is made at once.
    static TUL::Box2dFixture* addPolygon(TUL::Node* node, const std::vector<TUL::V2f>& points, TUL::f32 density) {
        const std::string name = "shape" + std::to_string(node->children().size());
        TUL::Node* holder = TUL::Node::create(name.c_str(), TUL::Symbol());
        node->addChild(holder->handle());
        addPath(holder, points);
        auto* fixture = add<TUL::Box2dFixture>(node);
        TUL::Box2dFixture::Def def;
        def.density = density;
        def.pathNode = TUL::Symbol(name.c_str());
        fixture->readDef(&def, false);
        fixture->setCollisionCategoryBits(1);
        fixture->setCollisionMaskBits(0xFFFF);
        refreshPaths(node);
        fixture->setInitStage(2);
        return fixture;
    }
    // Registers the full names of the node's tree, as initialisation does,
    // so that paths below a node find their nodes.
    static void refreshPaths(TUL::Node* node) {
        while (node->parent()) node = node->parent();
        node->refreshFullName(false);
    }
    static TUL::Box2dFixture* addBox(TUL::Node* node, TUL::V2f half, TUL::f32 density) {
        return addPolygon(node, {TUL::V2f(-half.x, -half.y), TUL::V2f(half.x, -half.y), TUL::V2f(half.x, half.y),
                                 TUL::V2f(-half.x, half.y)},
                          density);
    }
    template <class C> static C* add(TUL::Node* node) {
        return static_cast<C*>(node->addComponent(static_cast<TUL::u16>(C::s_componentType.id), nullptr));
    }
    static TUL::Box2dFixture* fixtureOf(TUL::Box2dBody* body) {
        return body->getNode()->getComponent<TUL::Box2dFixture>();
    }
    static std::size_t liveFixtures(TUL::Box2dBody* body) {
        std::size_t count = 0;
        for (b2Fixture* f = body->b2body()->GetFixtureList(); f; f = f->GetNext()) ++count;
        return count;
    }

    // Whether the world should be made in SetUp (tests of start-up clear it).
    bool startWorld = true;
};

} // namespace KestraneTest
