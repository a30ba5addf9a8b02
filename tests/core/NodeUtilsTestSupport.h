#pragma once
// What the node-editing tests share: a node fixture with an empty undo
// history, the editor off (select tool) and the engine running, and helpers
// for nodes with definitions, template records and event payloads.
#include <gtest/gtest.h>
#include <deque>
#include <string>
#include <vector>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "core/ConfigurationManager.h"
#include "core/NodeTestSupport.h"
#include "core/NodeUtils.h"
#include "core/TemplateManager.h"
#include "core/Tulvar.h"
#include "core/UndoManager.h"
#include "core/properties/PropertyManager.h"
#include "ui/tulved/GUIManager.h"

namespace KestraneTest {

// What one node event delivered, in order.
struct EventLog {
    std::vector<V2f> points;
    std::vector<f32> numbers;
    u32 count = 0;
};

// A physics world for as long as it lives; the nodes (with their bodies) go
// before it.
struct ScopedPhysicsWorld {
    ScopedPhysicsWorld() {
        ConfigurationManager::instance().shutdown();
        Box2dManager::init();
    }
    ~ScopedPhysicsWorld() {
        Node::destroyAll();
        Box2dManager::shutdown();
        ConfigurationManager::instance().shutdown();
    }
    ScopedPhysicsWorld(const ScopedPhysicsWorld&) = delete;
    ScopedPhysicsWorld& operator=(const ScopedPhysicsWorld&) = delete;
};

// A body configured by its default definition and raised to the scene's
// stage, as the editor adds one.
inline Box2dBody* addBody(Node* node) {
    return static_cast<Box2dBody*>(NodeUtils::addComponent(node, Box2dBody::s_componentType.id));
}

class NodeUtilsFixture : public NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        resetEditor();
    }
    void TearDown() override {
        resetEditor();
        NodeFixture::TearDown();
        TemplateManager::instance().clear();
    }
    static void resetEditor() {
        UndoManager::instance().clear();
        GUIManager::instance().editorEnabled = false;
        GUIManager::instance().setTool(1);
        Tulvar::instance().setPaused(false);
    }
    // The editor is on and has paused the game: bodies may be edited.
    static void pauseForEditing() {
        GUIManager::instance().editorEnabled = true;
        Tulvar::instance().setPaused(true);
    }

    // A node (under the parent, else a root) with a definition of its own
    // holding the name.
    static Node* defNode(const char* name, Node* parent = nullptr) {
        Node* node = make(name, parent);
        auto* def = new Node::Def();
        def->name = Symbol(name);
        node->setDef(def);
        return node;
    }
    // Gives the node an instance record (of no template), so override marks
    // can be seen.
    static void trackOverrides(Node* node) {
        TemplateManager::instance().addInstance(node, new TemplateManager::InstanceRecord());
    }
    static bool overridden(Node* node, const char* defProperty) {
        const PropertyBase* property = PropertyManager::instance().findProperty("Node::Def", defProperty);
        return property && TemplateManager::instance().isOverridden(node, property);
    }
    static PropertyBase* property(const char* owner, const char* name) {
        return PropertyManager::instance().findProperty(owner, name);
    }
    static std::vector<std::string> undoNames() {
        std::vector<std::string> out;
        for (const UndoManager::Entry* entry : UndoManager::instance().entries()) out.push_back(entry->name.c_str());
        return out;
    }

    // Records every send of the node's event; V2f and f32 payloads by kind.
    enum class Payload { None, Point, Number };
    void listen(Node* node, const char* event, EventLog& log, Payload kind) {
        m_listeners.push_back(Listener{&log, kind});
        Listener* listener = &m_listeners.back();
        EventManager::instance().getNodeEvent(node, event)->connect(listener, [](void* l, void* payload) {
            auto* self = static_cast<Listener*>(l);
            ++self->log->count;
            if (self->kind == Payload::Point && payload) self->log->points.push_back(*static_cast<V2f*>(payload));
            if (self->kind == Payload::Number && payload) self->log->numbers.push_back(*static_cast<f32*>(payload));
        });
    }

private:
    struct Listener {
        EventLog* log;
        Payload kind;
    };
    // Stable addresses: listeners are keyed by pointer.
    std::deque<Listener> m_listeners;
};

} // namespace KestraneTest
