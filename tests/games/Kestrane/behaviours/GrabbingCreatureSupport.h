#pragma once
// A bird creature for the grab, throw and bite behaviours: the grabbing
// bird of the grabber tests with a brain whose state only the test
// switches, a WorldView the test gives its intruder, and the behaviours a
// test asks for, all bound to the state "alarm".
#include <functional>
#include <vector>
#include "../bird/GrabbingBirdFixture.h"
#include "components/ai/Brain.h"
#include "components/ai/WorldView.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {

// The engine's brain without its default transitions: the state is the
// test's to choose.
class TestSwitchedBrain : public TUL::Brain {
    TUL_COMPONENT(TestSwitchedBrain, TUL::Brain)
public:
    TestSwitchedBrain() : TUL::Brain(&s_componentType) {}
    void addDefaultTransitions() override {}
};

struct GrabbingCreature {
    BodyBird bird;
    TestSwitchedBrain* brain = nullptr;
    TUL::WorldView* view = nullptr;

    TUL::Node* node() const { return bird.node; }
    void enter(const char* state) const { brain->setState(TUL::Symbol(state)); }
    bool grabRequest() const { return bird.pilot->isGrabbing(); }
};

class GrabbingCreatureFixture : public GrabbingBirdFixture {
protected:
    // `behaviours` adds the behaviours (and anything else) to the node
    // before its stages run.
    GrabbingCreature creature(std::function<void(TUL::Node*, std::vector<TUL::Component*>&)> behaviours,
                              const TulvarGames::Grabber::Def& grabberDef = TulvarGames::Grabber::Def()) {
        GrabbingCreature c;
        c.bird = grabbingBird(grabberDef, [&](TUL::Node* node, std::vector<TUL::Component*>& made) {
            c.brain = part<TestSwitchedBrain>(node, TestSwitchedBrain::Def(), made);
            c.view = part<TUL::WorldView>(node, TUL::WorldView::Def(), made);
            if (behaviours) behaviours(node, made);
        });
        return c;
    }
    // Runs the tasks that are due at the engine's time.
    static void runTasks() { TUL::TaskManager::instance().update(); }
    // Fixed steps with the task passes between them.
    void steps(int count) {
        for (int i = 0; i < count; ++i) {
            oneStep();
            runTasks();
        }
    }
    // Engine time moves on by that much, a frame at a time, tasks run.
    void wait(TUL::f64 seconds) {
        const TUL::f64 until = engine.gameTime() + seconds;
        while (engine.gameTime() < until - 1e-9) tick();
    }
};

} // namespace KestraneTest
