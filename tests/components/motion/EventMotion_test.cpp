// Move, Rotate, MoveBy and ScaleBy share their stop-event and Def code;
// each must still restore only its own node value, connect its stop event
// at its own init stage, and carry its own fields through its Def.
#include <gtest/gtest.h>
#include <memory>
#include "MotionEngineSupport.h"
#include "components/motion/Move.h"
#include "components/motion/MoveBy.h"
#include "components/motion/ScaleBy.h"

namespace KestraneTest {

namespace {

enum class Value { Position, Rotation, Scale };

const V2f definedPosition(1.0f, 2.0f);
const f32 definedRotation = 0.5f;
const V2f definedScale(2.0f, 3.0f);

struct StopCase {
    const char* name;
    Component* (*add)(Node*);
    // The node value the class restores.
    Value own;
    // The init stage whose pass connects the stored stop event.
    u32 connectStage;
};

} // namespace

class EventMotionTest : public MotionEngineFixture {
protected:
    // A node defined at definedPosition, definedRotation and definedScale.
    static Node* definedNode() {
        Node* node = defNode("moved");
        node->def()->position = definedPosition;
        node->def()->rotation = definedRotation;
        node->def()->scale = definedScale;
        return node;
    }
    static void displace(Node* node) {
        node->setPosition(V2f(7.0f, 7.0f));
        node->setRotation(1.5f);
        node->setScale(V2f(4.0f, 4.0f));
    }
    static bool atDefined(Node* node, Value value) {
        switch (value) {
        case Value::Position: return node->position() == definedPosition;
        case Value::Rotation: return node->rotation() == definedRotation;
        case Value::Scale: return node->scale() == definedScale;
        }
        return false;
    }
    // A component of class C stopped by "halt", on a running node.
    template <class C> static Component* stoppedByHalt(Node* node) {
        typename C::Def def;
        def.stopEvent = Symbol("halt");
        Component* component = load<C>(node, def);
        startScene(node);
        return component;
    }
    // The Def that a component loaded from `def` writes back.
    template <class C> static std::unique_ptr<typename C::Def> written(const typename C::Def& def) {
        C* component = load<C>(definedNode(), def);
        return std::unique_ptr<typename C::Def>(static_cast<typename C::Def*>(component->createDef()));
    }
    static void send(Node* node, const char* name) { EventManager::instance().send(node, name, nullptr); }

    static constexpr StopCase stopCases[] = {
        {"Move", &stoppedByHalt<Move>, Value::Position, 3},
        {"Rotate", &stoppedByHalt<Rotate>, Value::Rotation, 3},
        {"MoveBy", &stoppedByHalt<MoveBy>, Value::Position, 4},
        {"ScaleBy", &stoppedByHalt<ScaleBy>, Value::Scale, 4},
    };
};

TEST_F(EventMotionTest, EachStopEventRestoresOnlyItsOwnValue) {
    for (const StopCase& c : stopCases) {
        SCOPED_TRACE(c.name);
        Node::destroyAll();
        EventManager::instance().clear();
        Node* node = definedNode();
        c.add(node);
        displace(node);
        send(node, "halt");
        for (Value value : {Value::Position, Value::Rotation, Value::Scale})
            EXPECT_EQ(value == c.own, atDefined(node, value)) << "value " << static_cast<int>(value);
    }
}

TEST_F(EventMotionTest, ARenamedStopEventIsConnectedAtTheClassesOwnStage) {
    for (const StopCase& c : stopCases) {
        SCOPED_TRACE(c.name);
        Node::destroyAll();
        EventManager::instance().clear();
        Node* node = definedNode();
        Component* component = c.add(node);
        const Symbol other("other");
        component->findProperty("stopEvent")->set(component, &other);

        displace(node);
        send(node, "other");
        EXPECT_FALSE(atDefined(node, c.own)) << "connected by the property alone";

        for (u32 stage = 3; stage <= 4; ++stage) {
            component->setInitStage(stage);
            displace(node);
            send(node, "other");
            EXPECT_EQ(stage >= c.connectStage, atDefined(node, c.own)) << "after stage " << stage;
        }
    }
}

TEST_F(EventMotionTest, EachDefCarriesItsOwnFields) {
    {
        Move::Def def;
        def.event = Symbol("go");
        def.deactivateable = true;
        def.moveBy = V2f(3.0f, -4.0f);
        def.speed = 2.5f;
        def.stopEvent = Symbol("halt");
        const auto back = written<Move>(def);
        EXPECT_EQ(Symbol("go"), back->event);
        EXPECT_TRUE(back->deactivateable);
        EXPECT_EQ(def.moveBy, back->moveBy);
        EXPECT_EQ(def.speed, back->speed);
        EXPECT_EQ(def.stopEvent, back->stopEvent);
    }
    {
        Rotate::Def def;
        def.event = Symbol("spin");
        def.speed = -3.0f;
        def.acceleration = 1.5f;
        def.maxSpeed = 45.0f;
        def.stopEvent = Symbol("halt");
        const auto back = written<Rotate>(def);
        EXPECT_EQ(Symbol("spin"), back->event);
        EXPECT_FALSE(back->deactivateable);
        EXPECT_EQ(def.speed, back->speed);
        EXPECT_EQ(def.acceleration, back->acceleration);
        EXPECT_EQ(def.maxSpeed, back->maxSpeed);
        EXPECT_EQ(def.stopEvent, back->stopEvent);
    }
    {
        MoveBy::Def def;
        def.moveBy = V2f(-1.0f, 6.0f);
        def.duration = 0.25f;
        def.stopEvent = Symbol("halt");
        const auto back = written<MoveBy>(def);
        EXPECT_EQ(def.moveBy, back->moveBy);
        EXPECT_EQ(def.duration, back->duration);
        EXPECT_EQ(def.stopEvent, back->stopEvent);
    }
    {
        ScaleBy::Def def;
        def.scaleBy = V2f(0.5f, -0.5f);
        def.duration = 3.0f;
        def.stopEvent = Symbol("halt");
        def.lockY = true;
        const auto back = written<ScaleBy>(def);
        EXPECT_EQ(def.scaleBy, back->scaleBy);
        EXPECT_EQ(def.duration, back->duration);
        EXPECT_EQ(def.stopEvent, back->stopEvent);
        EXPECT_FALSE(back->lockX);
        EXPECT_TRUE(back->lockY);
    }
}

TEST_F(EventMotionTest, EachClassHasItsOwnDefaults) {
    Node* node = definedNode();
    const auto* move = static_cast<const Move::Def*>(addTo<Move>(node)->defaultDef());
    EXPECT_EQ(V2f(0.0f, 0.0f), move->moveBy);
    EXPECT_EQ(10.0f, move->speed);
    const auto* rotate = static_cast<const Rotate::Def*>(addTo<Rotate>(node)->defaultDef());
    EXPECT_EQ(10.0f, rotate->speed);
    EXPECT_EQ(0.0f, rotate->acceleration);
    EXPECT_EQ(0.0f, rotate->maxSpeed);
    const auto* moveBy = static_cast<const MoveBy::Def*>(addTo<MoveBy>(node)->defaultDef());
    EXPECT_EQ(V2f(0.0f, 0.0f), moveBy->moveBy);
    EXPECT_EQ(1.0f, moveBy->duration);
    const auto* scaleBy = static_cast<const ScaleBy::Def*>(addTo<ScaleBy>(node)->defaultDef());
    EXPECT_EQ(V2f(0.0f, 0.0f), scaleBy->scaleBy);
    EXPECT_EQ(1.0f, scaleBy->duration);
    EXPECT_FALSE(scaleBy->lockX);
    EXPECT_FALSE(scaleBy->lockY);
}

} // namespace KestraneTest
