#pragma once
// What the node, event and path tests share: a fixture that gives every
// test a fresh node pool and empty event and camera tables, and component
// classes that exist only in the test program (registered in
// NodeTestComponents_test.cpp).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "components/motion/Spatial2d.h"
#include "components/rendering/RenderBase2D.h"
#include "ui/tulved/window/GwenManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "graphics/RenderManager.h"
#include "core/SavegameManager.h"
#include "core/SceneState.h"
#include "core/TemplateManager.h"
#include "core/Symbol.h"

namespace KestraneTest {

using namespace TUL;

// One line per stage or activation call that a probe hears, e.g.
// "door stage 2", "door active 0", and per event a listener hears.
std::vector<std::string>& nodeTrace();

// Records its stages and activation changes in nodeTrace(), named after
// its node.
class NodeProbe : public Component {
    TUL_COMPONENT(NodeProbe, Component)
public:
    NodeProbe() : NodeProbe(&s_componentType) {}
    void onInitStage(const Component::Def* def, u32 stage) override;
    u32 applyActive(bool active) override;
    void release() override;
    Component::Def* createDef() const override { return new Component::Def(); }

    // Marks this node for deletion when released (a mark made while the
    // frame's node pass destroys nodes).
    PoolHandle markOnRelease;

protected:
    explicit NodeProbe(const ComponentType* type) : Component(type) {}
};

// Derived from NodeProbe, for lookups that include derived types.
class NodeProbeChild : public NodeProbe {
    TUL_COMPONENT(NodeProbeChild, NodeProbe)
public:
    NodeProbeChild() : NodeProbe(&s_componentType) {}
};

// At stage 2 adds `made` NodeProbes to its node, as components that make
// others while a level loads do: a level's elements don't count those.
class NodeProbeMaker : public Component {
    TUL_COMPONENT(NodeProbeMaker, Component)
public:
    static constexpr u32 made = 150;
    NodeProbeMaker() : Component(&s_componentType) {}
    void onInitStage(const Component::Def* def, u32 stage) override;
    Component::Def* createDef() const override { return new Component::Def(); }
};

// A spatial component with a settable centre.
class NodeBox : public Spatial2d {
    TUL_COMPONENT(NodeBox, Spatial2d)
public:
    NodeBox() : Spatial2d(&s_componentType) {}
    V2f center() const override { return centre; }
    V2f centre{0.0f, 0.0f};
};

// A concrete renderer, to read the depths the node module spreads.
class NodeSprite : public RenderBase2D {
    TUL_COMPONENT(NodeSprite, RenderBase2D)
public:
    NodeSprite() : RenderBase2D(&s_componentType) {}
};

// Registers the engine's and these component types (once per process)
// and sizes every pool.
void registerNodeTestTypes();

template <class C> C* addTo(Node* node) {
    return static_cast<C*>(node->addComponent(static_cast<u16>(C::s_componentType.id), nullptr));
}

class NodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        registerPredefinedSymbols();
        SceneState::setLoadState(SceneState::Loading);
        SavegameManager::instance().user = FixedSymbol();
        SavegameManager::instance().levelRestored = false;
        Node::destroyAll();
        EventManager::instance().clear();
        registerNodeTestTypes();
        Node::initPool(64);
        Node::setSerialCounter(0);
        TUL::GwenManager::instance().notifications.clear();
        RenderManager::instance().cameraList().clear();
        nodeTrace().clear();
    }
    void TearDown() override {
        SceneState::setLoadState(SceneState::Loading);
        Node::destroyAll();
        // Templates a test read without loading a level (which would unload
        // them) must not show in a later test's template lists.
        TemplateManager::instance().clear();
        TemplateManager::instance().missingTemplates.clear();
        EventManager::instance().clear();
        RenderManager::instance().cameraList().clear();
        // A level load sets up cameras and batches; none may outlive the test.
        testing::internal::CaptureStdout();
        RenderManager::instance().reset();
        testing::internal::GetCapturedStdout();
    }

    // Components allocated in every pool.
    static u32 liveComponents() {
        u32 total = 0;
        for (u32 id = 0; id < ComponentManager::typeCount(); ++id)
            if (ComponentManager::getPool(id))
                total += ComponentManager::usedCount(id);
        return total;
    }

    // A node under the parent (a root without one).
    static Node* make(const char* name, Node* parent = nullptr) {
        Node* node = Node::create(name, Symbol());
        if (node && parent)
            parent->addChild(node->handle());
        return node;
    }
    static Symbol path(const char* text) { return Symbol(text); }
};

} // namespace KestraneTest
