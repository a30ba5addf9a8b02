#pragma once
// A fixture for the actions on nodes and components: a fresh node pool,
// every component type registered and its pool sized, an empty action
// manager, and helpers that make nodes and renderers.
#include <gtest/gtest.h>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/StartupCallbacks.h"
#include "components/rendering/BitmapFontLabel.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "core/Symbol.h"
#include "core/actions/ActionManager.h"
#include "core/actions/ActionTestSupport.h"

namespace KestraneTest {

class ActionNodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TUL::registerPredefinedSymbols();
        TUL::SceneState::setLoadState(TUL::SceneState::Loading);
        TUL::ActionManager::instance().clear();
        TUL::ActionManager::instance().init();
        TUL::Node::destroyAll();
        TUL::EventManager::instance().clear();
        // Once per process; harmless again.
        TUL::runInitCallbacks();
        TUL::ComponentManager::init();
        TUL::ComponentManager::initPools();
        TUL::Node::initPool(64);
        liveRecorders() = 0;
    }
    void TearDown() override {
        TUL::ActionManager::instance().clear();
        TUL::Node::destroyAll();
        TUL::EventManager::instance().clear();
    }

    static TUL::ActionManager& manager() { return TUL::ActionManager::instance(); }

    static TUL::Node* make(const char* name, TUL::Node* parent = nullptr) {
        TUL::Node* node = TUL::Node::create(name, TUL::Symbol());
        if (node && parent) parent->addChild(node->handle());
        return node;
    }
    template <class C> static C* add(TUL::Node* node) {
        return static_cast<C*>(node->addComponent(static_cast<TUL::u16>(C::s_componentType.id), nullptr));
    }
    static TUL::SpriteRenderer* sprite(TUL::Node* node) { return add<TUL::SpriteRenderer>(node); }
    static void destroy(TUL::Component* component) { component->getNode()->removeComponent(component, true); }
};

} // namespace KestraneTest
