// Move, Rotate, MoveBy and ScaleBy share their stop-event and Def code;
// each must still restore only its own node value, connect its stop event
// at its own init stage, and carry its own fields through its Def.
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <memory>
#include <string>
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

struct SaveCase {
    const char* text;
    void (*saveTwice)(const TiXmlElement* element, TiXmlElement& read, TiXmlElement& written, TiXmlElement& defaults);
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
    // The Def read from the level-file element, as a save writes it (into
    // `read`), the Def that the component loaded from it writes back (into
    // `written`), and the class's default Def (into `defaults`).
    template <class C>
    static void saveTwice(const TiXmlElement* element, TiXmlElement& read, TiXmlElement& written,
                          TiXmlElement& defaults) {
        C* component = addTo<C>(definedNode());
        typename C::Def def;
        component->readDefXml(element, &def);
        component->readDef(&def, true);
        std::unique_ptr<Component::Def> back(component->createDef());
        component->writeDefXml(&def, &read);
        component->writeDefXml(back.get(), &written);
        component->writeDefXml(component->defaultDef(), &defaults);
    }
    static std::string printed(const TiXmlElement& element) {
        TiXmlPrinter printer;
        element.Accept(&printer);
        return printer.CStr();
    }
    // The case's component on a new defined node, in a scene of its own.
    static Component* fresh(const StopCase& c, Node*& node) {
        Node::destroyAll();
        EventManager::instance().clear();
        node = definedNode();
        return c.add(node);
    }
    static void send(Node* node, const char* name) { EventManager::instance().send(node, name, nullptr); }

    static constexpr StopCase stopCases[] = {
        {"Move", &stoppedByHalt<Move>, Value::Position, 3},
        {"Rotate", &stoppedByHalt<Rotate>, Value::Rotation, 3},
        {"MoveBy", &stoppedByHalt<MoveBy>, Value::Position, 4},
        {"ScaleBy", &stoppedByHalt<ScaleBy>, Value::Scale, 4},
    };
    // Every field of each class away from its default.
    static constexpr SaveCase saveCases[] = {
        {"<Move event='go' deactivateable='true' moveBy='3 -4' speed='2.5' stopEvent='halt'/>", &saveTwice<Move>},
        {"<Rotate event='spin' speed='-3' acceleration='1.5' maxSpeed='45' stopEvent='halt'/>", &saveTwice<Rotate>},
        {"<MoveBy event='go' moveBy='-1 6' duration='0.25' stopEvent='halt'/>", &saveTwice<MoveBy>},
        {"<ScaleBy event='grow' scaleBy='0.5 -0.5' duration='3' stopEvent='halt' lockY='true'/>", &saveTwice<ScaleBy>},
    };
};

TEST_F(EventMotionTest, EachStopEventRestoresOnlyItsOwnValue) {
    for (const StopCase& c : stopCases) {
        SCOPED_TRACE(c.name);
        Node* node = nullptr;
        fresh(c, node);
        displace(node);
        send(node, "halt");
        for (Value value : {Value::Position, Value::Rotation, Value::Scale})
            EXPECT_EQ(value == c.own, atDefined(node, value)) << "value " << static_cast<int>(value);
    }
}

TEST_F(EventMotionTest, ARenamedStopEventIsConnectedAtTheClassesOwnStage) {
    for (const StopCase& c : stopCases) {
        SCOPED_TRACE(c.name);
        Node* node = nullptr;
        Component* component = fresh(c, node);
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

TEST_F(EventMotionTest, EachDefCarriesItsOwnFieldsFromTheLevelFileBackToTheSave) {
    for (const SaveCase& c : saveCases) {
        SCOPED_TRACE(c.text);
        TiXmlDocument document;
        document.Parse(c.text);
        ASSERT_NE(nullptr, document.RootElement());
        TiXmlElement read("Def");
        TiXmlElement written("Def");
        TiXmlElement defaults("Def");
        c.saveTwice(document.RootElement(), read, written, defaults);
        // Every attribute given names a field of the class and moves it away
        // from its default, so that nothing below passes by default.
        for (const TiXmlAttribute* a = document.RootElement()->FirstAttribute(); a; a = a->Next()) {
            ASSERT_NE(nullptr, read.Attribute(a->Name())) << a->Name();
            ASSERT_NE(nullptr, defaults.Attribute(a->Name())) << a->Name();
            EXPECT_STRNE(defaults.Attribute(a->Name()), read.Attribute(a->Name())) << a->Name();
        }
        EXPECT_EQ(printed(read), printed(written));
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
