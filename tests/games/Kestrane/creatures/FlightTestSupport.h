#pragma once
// What the tests of the bird creatures' flight share: the bird of the
// bird-body tests (a real body in a world stepped by the engine's fixed
// step, on a fake clock) with a FlyToPosition of the test's Def, the
// property references the navigation reads the body's velocity through,
// raw Box2D walls of a chosen category, and a seeded generator.
#include <cstdlib>
#include "../bird/BirdBodyTestSupport.h"
#include "Kestrane/creatures/FlyToPosition.h"
#include "core/PropertyReference.h"
#include "core/stateMachine/StateMachine.h"

namespace KestraneTest {

class CreatureFlightFixture : public BirdBodyFixture {
protected:
    void SetUp() override {
        BirdBodyFixture::SetUp();
        TUL::PropertyReferenceManager::instance().clear();
        TUL::PropertyReferenceManager::instance().init();
        std::srand(131);
    }
    void TearDown() override {
        removeWalls();
        BirdBodyFixture::TearDown();
        TUL::PropertyReferenceManager::instance().clear();
    }

    // A straight flight without router or path finder unless the Def says.
    static TulvarGames::FlyToPosition::Def straightFlight() {
        TulvarGames::FlyToPosition::Def def;
        def.useRouter = false;
        def.usePathFinder = false;
        return def;
    }
    // The bird of the bird-body tests with a FlyToPosition of that Def
    // (and whatever `more` adds), made before its state machine.
    BodyBird flyingBird(const TulvarGames::FlyToPosition::Def& def, TulvarGames::FlyToPosition*& fly,
                        BirdBodyParts parts = BirdBodyParts(),
                        std::function<void(TUL::Node*, std::vector<TUL::Component*>&)> more = nullptr) {
        parts.extras = [&fly, &def, more](TUL::Node* node, std::vector<TUL::Component*>& made) {
            fly = part<TulvarGames::FlyToPosition>(node, def, made);
            if (more) more(node, made);
        };
        return bird(parts);
    }
    // A two-sided edge from a to b (game units) on a static body of its
    // own, in the category, a sensor when asked.
    void wall(TUL::V2f a, TUL::V2f b, TUL::u16 category, bool sensor = false) {
        b2World* world = TUL::Box2dManager::world();
        ASSERT_NE(world, nullptr);
        b2BodyDef bodyDef;
        b2Body* body = world->CreateBody(&bodyDef);
        b2EdgeShape edge;
        edge.SetTwoSided(TUL::Box2dManager::toPhysics(a), TUL::Box2dManager::toPhysics(b));
        b2FixtureDef fixture;
        fixture.shape = &edge;
        fixture.isSensor = sensor;
        fixture.filter.categoryBits = category;
        body->CreateFixture(&fixture);
        m_walls.push_back(body);
    }

    // Every node and wall gone, for the next row of a table.
    void resetScene() {
        removeWalls();
        TUL::Node::destroyAll();
    }

private:
    void removeWalls() {
        for (b2Body* wall : m_walls)
            if (b2World* world = TUL::Box2dManager::world()) world->DestroyBody(wall);
        m_walls.clear();
    }

    std::vector<b2Body*> m_walls;
};

} // namespace KestraneTest
