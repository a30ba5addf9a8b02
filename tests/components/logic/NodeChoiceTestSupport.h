#pragma once
// What the node filter, prioritizer and tagger tests share: the motion
// fixture (fresh nodes, events and templates per test) with the game's tag
// names registered, list builders and a recorder of a node event's sends.
#include <gtest/gtest.h>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>
#include "../motion/MotionTestSupport.h"
#include "core/NodeUtils.h"
#include "core/properties/PropertyManager.h"
#include "Kestrane/GameEnums.h"

namespace KestraneTest {

class NodeChoiceFixture : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        TulvarGames::registerGameEnums();
        TemplateManager::instance().clear();
    }
    void TearDown() override {
        MotionFixture::TearDown();
        TemplateManager::instance().clear();
        m_recorders.clear();
    }

    static u64 bit(const char* tag) { return NodeUtils::tagBit(FixedSymbol(tag)); }
    static std::vector<FixedSymbol> fixedList(std::initializer_list<const char*> texts) {
        std::vector<FixedSymbol> out;
        for (const char* text : texts) out.emplace_back(text);
        return out;
    }
    static std::vector<Symbol> symbolList(std::initializer_list<const char*> texts) {
        std::vector<Symbol> out;
        for (const char* text : texts) out.emplace_back(text);
        return out;
    }
    static PropertyBase* prop(const char* owner, const char* name) {
        return PropertyManager::instance().findProperty(owner, name);
    }
    // Node names joined by ",".
    static std::string joined(const std::vector<Node*>& nodes) {
        std::string out;
        for (const Node* node : nodes) {
            if (!out.empty()) out += ",";
            out += node ? node->name().c_str() : "(null)";
        }
        return out;
    }

    // Every send of the node's event, with its sender.
    struct SendLog {
        std::vector<void*> senders;
        u32 count() const { return static_cast<u32>(senders.size()); }
    };
    SendLog& record(Node* node, const char* event) {
        m_recorders.emplace_back();
        SendLog* log = &m_recorders.back();
        EventManager::instance().getNodeEvent(node, event)->connect(log, [](void* self, void* sender) {
            static_cast<SendLog*>(self)->senders.push_back(sender);
        });
        return *log;
    }

private:
    // Stable addresses: listeners are keyed by pointer.
    std::deque<SendLog> m_recorders;
};

} // namespace KestraneTest
