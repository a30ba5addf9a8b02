#pragma once
// What the spatial and path tests share: the node-editing fixture (fresh
// node pool, events, templates and undo per test) with helpers that build
// components from definitions the way a level load does.
#include <gtest/gtest.h>
#include <cmath>
#include "components/box2d/Box2dManager.h"
#include "core/NodeUtilsTestSupport.h"
#include "core/SceneState.h"
#include "core/properties/Property.h"

namespace KestraneTest {

class MotionFixture : public NodeUtilsFixture {
protected:
    // Physical nodes move through their bodies, which live in a world.
    void SetUp() override {
        NodeUtilsFixture::SetUp();
        Box2dManager::init();
    }
    void TearDown() override {
        Node::destroyAll();
        Box2dManager::shutdown();
        NodeUtilsFixture::TearDown();
    }
    // A component of class C on the node, given the definition as a level
    // load gives it (readDef with reinit: stage 1).
    template <class C> static C* load(Node* node, const typename C::Def& def) {
        C* component = addTo<C>(node);
        if (component)
            component->readDef(&def, true);
        return component;
    }
    // Stages 2 to 4 of a running scene for the root's subtree.
    static void startScene(Node* root) {
        SceneState::setLoadState(SceneState::Running);
        root->initialize(nullptr);
    }
    static void sendGlobal(const char* name) {
        if (Event* event = EventManager::instance().findEvent(FixedSymbol(name)))
            event->send(nullptr);
    }
};

inline ::testing::AssertionResult near2(const V2f& actual, const V2f& expected, f32 tolerance = 1e-4f) {
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x << ", "
                                         << expected.y << ")";
}

} // namespace KestraneTest
