#pragma once
// What the way-point, router and navigation tests share: nodes placed at a
// position with way points on them, and a fixture that leaves the editor's
// selection and the debug stage as it found them.
#include <string>
#include <vector>
#include "AiTestSupport.h"
#include "components/ai/Navigate.h"
#include "components/ai/Pathfinder.h"
#include "components/ai/PilotBase.h"
#include "components/ai/Router.h"
#include "components/ai/WayPoint.h"
#include "componentsystem/ComponentManager.h"
#include "core/Tulvar.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/NodeSelection.h"

namespace KestraneTest {

class NavigationFixture : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        GUIManager::instance().init();
    }
    void TearDown() override {
        GUIManager::instance().shutdown();
        Tulvar::instance().setDebugStageActive(false);
        MotionFixture::TearDown();
    }
    // A root node at the position (or a child of the parent).
    static Node* placed(const char* name, V2f at, Node* parent = nullptr, Symbol scope = Symbol()) {
        Node* node = Node::create(name, scope);
        if (node && parent) parent->addChild(node->handle());
        if (node) node->setPosition(at);
        return node;
    }
    static WayPoint* wayPoint(Node* node, std::vector<Symbol> neighbours = {}, std::vector<Symbol> groups = {}) {
        WayPoint::Def def;
        def.neighbours = std::move(neighbours);
        def.groups = std::move(groups);
        return load<WayPoint>(node, def);
    }
    static std::vector<std::string> texts(const std::vector<Symbol>& symbols) {
        std::vector<std::string> out;
        for (Symbol s : symbols) out.push_back(s.c_str());
        return out;
    }
    static void rightClick(Node* clicked) {
        if (Event* event = EventManager::instance().findEvent(FixedSymbol("nodeRightClicked"))) event->send(clicked);
    }
};

} // namespace KestraneTest
