#pragma once
// A world without gravity stepped by the engine's fixed step, for the
// components that push and pull bodies: every step() is exactly one fixed
// step (phases 1 to 8, the world's step, phase 16). Trigger zones are
// static sensor boxes; visitors are dynamic boxes that enter a zone when
// the world finds them touching it.
#include <cmath>
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Trigger.h"

namespace KestraneTest {

class ForceWorldFixture : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        TUL::Box2dManager::setGravity(TUL::V2f(0.0f, 0.0f));
        // Takes up what the start-up frames left over.
        step();
    }

    // A static sensor box of that half size at the position, with a trigger.
    TUL::Trigger* zone(const char* name, TUL::V2f at, TUL::f32 half, TUL::Trigger::Def def = TUL::Trigger::Def()) {
        TUL::Box2dBody* body = box(name, at, TUL::V2f(half, half), b2_staticBody);
        return attach<TUL::Trigger>(body->getNode(), def);
    }
    // A further trigger of that name on the node, sensing nothing.
    TUL::Trigger* namedTrigger(TUL::Node* node, const char* name) {
        TUL::Trigger::Def def;
        def.name = TUL::Symbol(name);
        def.fixture = TUL::Symbol("none");
        return attach<TUL::Trigger>(node, def);
    }
    // A dynamic box of half size 0.5 (mass 1 at density 1).
    static TUL::Box2dBody* ball(const char* name, TUL::V2f at, TUL::f32 density = 1.0f) {
        TUL::Box2dBody* body = makeBody(name, at, TUL::V2f(0.0f, 0.0f));
        addBox(body->getNode(), TUL::V2f(0.5f, 0.5f), density);
        body->setBodyType(b2_dynamicBody);
        return body;
    }
    // Steps until the trigger holds that many nodes (at most 20 steps);
    // whether it did.
    bool stepUntilInside(TUL::Trigger* trigger, TUL::u32 count) {
        for (int i = 0; i < 20 && trigger->numNodesInside() != count; ++i) step();
        return trigger->numNodesInside() == count;
    }
    static TUL::f32 length(TUL::V2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }
};

} // namespace KestraneTest
