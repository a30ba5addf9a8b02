#pragma once
// What the pilot, brain and behaviour tests share: the component fixture
// and a trace of named node events in the order they were sent.
#include <deque>
#include <string>
#include <vector>
#include "../motion/MotionTestSupport.h"

namespace KestraneTest {

// Appends the name of every listened event to one list, in send order.
class AiEventTrace {
public:
    void listen(Node* node, const char* event) {
        m_ears.push_back(Ear{this, event});
        Ear* ear = &m_ears.back();
        EventManager::instance().getNodeEvent(node, event)->connect(ear, [](void* e, void*) {
            auto* self = static_cast<Ear*>(e);
            self->trace->lines.push_back(self->name);
        });
    }
    std::vector<std::string> lines;

private:
    struct Ear {
        AiEventTrace* trace;
        std::string name;
    };
    std::deque<Ear> m_ears;
};

} // namespace KestraneTest
