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
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/StartupCallbacks.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/SceneState.h"
#include "core/Symbol.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/SubsystemEnums.h"

namespace KestraneTest {

class PhysicsFixture : public ::testing::Test {
protected:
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
        TUL::SubsystemEnums::registerGameEnums();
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
        if (halfSize.x > 0.0f) add<TUL::Box2dFixture>(node)->addBox(halfSize, 1.0f);
        return body;
    }
    template <class C> static C* add(TUL::Node* node) {
        return static_cast<C*>(node->addComponent(static_cast<TUL::u16>(C::s_componentType.id), nullptr));
    }
    static TUL::Box2dFixture* fixtureOf(TUL::Box2dBody* body) {
        return body->getNode()->getComponent<TUL::Box2dFixture>();
    }

    // Whether the world should be made in SetUp (tests of start-up clear it).
    bool startWorld = true;
};

} // namespace KestraneTest
