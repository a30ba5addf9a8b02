// The three ways a property transition finds the bool property it tests:
// by class and property on the node's first component of the class, by
// class, instance name and property, and by path on a given object.
#include <gtest/gtest.h>

#include <string>

#include "core/NodeTestSupport.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/Transition.h"

namespace KestraneTest {
namespace {

using namespace TUL;

// Builds property transitions against live sprites and asks check() for the answer directly, with
// no state machine running. The sprites are addressed through their base class RenderBase2D, so a
// lookup has to accept a derived component. A test adds the condition first and changes the sprite
// afterwards, which shows that check() reads the value at the time of the call and keeps no copy
// from when the condition was added. All transitions share one target state, which is never
// entered.
class PropertyConditionsTest : public NodeFixture {
protected:
    // A renderer (a derived class of RenderBase2D) on the node, named.
    static NodeSprite* sprite(Node* node, const char* name) {
        NodeSprite* added = addTo<NodeSprite>(node);
        added->setName(Symbol(name));
        return added;
    }
    // Made without events (the false), as it serves purely as a destination for the transitions.
    State target{nullptr, false, nullptr};
};

TEST_F(PropertyConditionsTest, TheNodesFirstComponentOfTheClassIsRead) {
    Node* node = make("lamp");
    NodeSprite* first = sprite(node, "first");
    NodeSprite* second = sprite(node, "second");
    Node* child = make("bulb", node);
    NodeSprite* below = sprite(child, "below");

    // Two transitions read the same property with opposite expected values, so exactly one of them
    // holds at any time. That tells a value which was read and differs from a test that is missing
    // or always fails.
    PropertyTransition visible(&target);
    visible.addPropertyCondition("RenderBase2D", "visible", true, node);
    PropertyTransition hidden(&target);
    hidden.addPropertyCondition("RenderBase2D", "visible", false, node);
    EXPECT_TRUE(visible.check());
    EXPECT_FALSE(hidden.check());
    // Only the first one counts; nothing below the node.
    second->setVisible(false);
    // Both changes would flip the result if the search took the last match or went on into child
    // nodes.
    below->setVisible(false);
    EXPECT_TRUE(visible.check());
    first->setVisible(false);
    EXPECT_FALSE(visible.check());
    EXPECT_TRUE(hidden.check());
}

TEST_F(PropertyConditionsTest, ANamedComponentOfTheClassIsRead) {
    Node* node = make("lamp");
    sprite(node, "first");
    NodeSprite* second = sprite(node, "second");
    PropertyTransition transition(&target);
    // The class and the instance name must both match. The first check fails because needsCamera
    // starts out true, and the sprite named "first" keeps that value throughout.
    transition.addComponentPropertyCondition("RenderBase2D", "second", "needsCamera", false, node);
    EXPECT_FALSE(transition.check());
    second->needsCamera = false;
    EXPECT_TRUE(transition.check());
}

TEST_F(PropertyConditionsTest, APathIsReadFromTheGivenObject) {
    Node* node = make("lamp");
    NodeSprite* first = sprite(node, "first");
    NodeSprite* second = sprite(node, "second");
    second->setVisible(false);
    PropertyTransition transition(&target);
    // With a path the object is handed over directly, so no search on the node takes place. The
    // two sprites hold different values at this point, which makes a mix-up visible.
    transition.addPathCondition("RenderBase2D.visible", false, second);
    EXPECT_TRUE(transition.check());
    second->setVisible(true);
    EXPECT_FALSE(transition.check());
    first->setVisible(false);
    EXPECT_FALSE(transition.check()) << "the object given, not the node's first";
}

// What can't be found adds no test (an any-of transition without tests
// never fires) and says why.
TEST_F(PropertyConditionsTest, WhatCantBeFoundAddsNoTest) {
    Node* node = make("lamp");
    sprite(node, "first");
    Node* bare = make("bare");
    struct Case {
        const char* name;
        // The lambdas below capture nothing, so they convert to this plain function pointer. The
        // first node passed in has one sprite named "first", the second has no components.
        void (*add)(PropertyTransition&, Node*, Node*);
    } cases[] = {
        {"unknown class",
         [](PropertyTransition& t, Node* n, Node*) { t.addPropertyCondition("NoSuchClass", "visible", true, n); }},
        {"unknown property",
         [](PropertyTransition& t, Node* n, Node*) { t.addPropertyCondition("RenderBase2D", "noSuch", true, n); }},
        {"no component of the class",
         [](PropertyTransition& t, Node*, Node* b) { t.addPropertyCondition("RenderBase2D", "visible", true, b); }},
        {"no node",
         [](PropertyTransition& t, Node*, Node*) { t.addPropertyCondition("RenderBase2D", "visible", true, nullptr); }},
        {"no component of the name",
         [](PropertyTransition& t, Node* n, Node*) {
             t.addComponentPropertyCondition("RenderBase2D", "second", "visible", true, n);
         }},
        {"a name never interned",
         [](PropertyTransition& t, Node* n, Node*) {
             // The name must not be made into a Symbol elsewhere, or this case becomes the same as
             // the one above.
             t.addComponentPropertyCondition("RenderBase2D", "pcNeverInterned", "visible", true, n);
         }},
        {"unknown path",
         [](PropertyTransition& t, Node* n, Node*) { t.addPathCondition("RenderBase2D.noSuch", true, n); }},
        {"no path", [](PropertyTransition& t, Node* n, Node*) { t.addPathCondition(nullptr, true, n); }},
        {"no object", [](PropertyTransition& t, Node*, Node*) { t.addPathCondition("RenderBase2D.visible", true, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyTransition transition(&target);
        // An all-of transition without tests does fire, so the last check of the loop would fail
        // in that mode.
        transition.requireAll = false;
        ::testing::internal::CaptureStderr();
        // A wrongly added test could also make check() false, so the log is examined as well. The
        // capture spans just this call, which keeps other output out of it.
        c.add(transition, node, bare);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, log.find("test not added")) << log;
        EXPECT_FALSE(transition.check());
    }
}

} // namespace
} // namespace KestraneTest
