// The event property setters: what each of them writes into the property
// its path names, at each event and at "trigger"; their Defs in level XML;
// the flag's negation, the vector's random turn, the text, transfer and
// callback setters; when paths resolve, and what a setter does when its
// target is of another type, released, or gone with its level.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include "PropertySetterTestSupport.h"
#include "components/logic/EventProperties.h"
#include "core/SceneManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "utils/Random.h"

namespace KestraneTest {

// The sink is the target component of these tests: it holds one member per value type and counts
// the calls that reach it. It is registered with no update phase, so what changes it here is a
// setter or the test itself.
TUL_REGISTER_COMPONENT(PropertySink, UpdatePhase::None)

#define KESTRANE_SINK_PROPERTIES(X)                                                                  \
    X(ValueType::F32, f32v, "f32")                                                                 \
    X(ValueType::F64, f64v, "f64")                                                                 \
    X(ValueType::U64, u64v, "u64")                                                                 \
    X(ValueType::I64, i64v, "i64")                                                                 \
    X(ValueType::U32, u32v, "u32")                                                                 \
    X(ValueType::I32, i32v, "i32")                                                                 \
    X(ValueType::U16, u16v, "u16")                                                                 \
    X(ValueType::I16, i16v, "i16")                                                                 \
    X(ValueType::U8, u8v, "u8")                                                                    \
    X(ValueType::I8, i8v, "i8")                                                                    \
    X(ValueType::Bool, boolv, "bool")                                                              \
    X(ValueType::SymbolName, symbolv, "symbol")                                                    \
    X(ValueType::FixedSymbolName, fixedSymbolv, "fixedSymbol")                                     \
    X(ValueType::ObjectName, namev, "objectName")                                                        \
    X(ValueType::Vec2f, v2fv, "v2f")                                                               \
    X(ValueType::Vec3f, v3fv, "v3f")                                                               \
    X(ValueType::Vec4f, v4fv, "v4f")                                                               \
    X(ValueType::Color4f, colorv, "color")                                                         \
    X(ValueType::F32List, f32Arrayv, "f32Array")                                                   \
    X(ValueType::U8List, u8Arrayv, "u8Array")                                                      \
    X(ValueType::V2fList, v2fArrayv, "v2fArray")                                                   \
    X(ValueType::SymbolList, symbolArrayv, "symbolArray")                                          \
    X(ValueType::FixedSymbolList, fixedSymbolArrayv, "fixedSymbolArray")                           \
    X(ValueType::Layer, layerv, "layer")                                                           \
    X(ValueType::BodyType, bodyTypev, "bodyType")                                                  \
    X(ValueType::String, textv, "text")

void PropertySink::registerProperties() {
    // Each row of the list becomes two properties over the same member. The f32v row, for example,
    // gives "f32", which is the field itself, and "f32Set", which goes through the read and write
    // accessors. A value written through either one can therefore be read back through the other.
    const PropertyRegistrar<PropertySink> live{"PropertySink"};
// The name must be a string literal, because the accessor's name is made by joining it to "Set" at
// compile time. The braces give each expansion its own scope, so that T can be declared again for
// the next row.
#define KESTRANE_SINK_REGISTER(code, member, text)                                                   \
    {                                                                                              \
        using T = decltype(PropertySink::member);                                                  \
        live.field<T>(code, text, "", &PropertySink::member, T{});                                 \
        live.rw<T, &PropertySink::read<&PropertySink::member>, &PropertySink::write<&PropertySink::member>>( \
            code, text "Set", "", T{});                                                            \
    }
    KESTRANE_SINK_PROPERTIES(KESTRANE_SINK_REGISTER)
#undef KESTRANE_SINK_REGISTER
    PropertyManager& pm = PropertyManager::instance();
    // The last three properties are registered by hand because none of them is a plain readable
    // and writable member. One has only a setter, one only a getter, and the third runs a method.
    pm.registerProperty(new WoProperty<PropertySink, f32, &PropertySink::setWriteOnly>(ValueType::F32, "PropertySink",
                                                                                       "writeOnly", "", false));
    pm.registerProperty(
        new RoProperty<PropertySink, f32, &PropertySink::readOnly>(ValueType::F32, "PropertySink", "readOnly", "", false));
    // Poking runs a method instead of storing a value, which gives the callback setter something
    // it can invoke and the typed setters something they must refuse.
    pm.registerProperty(new CallbackProperty<PropertySink, &PropertySink::poke>("PropertySink", "poke", ""));
}

namespace {

class EventPropertiesTest : public PropertySetterFixture {
protected:
    // A node "n" holding a sink and the setter element given.
    Node* withSetter(const std::string& setter) {
        // The sink and the setter share one node, so a path with nothing before its colon, such as
        // ":PropertySink/f32", finds the sink on the setter's own node.
        return loadNode("<node name='n'><PropertySink/>" + setter + "</node>");
    }
    // The setter's element as the node saves it.
    static std::string savedSetter(Node* node) {
        const std::string xml = saved(node);
        // Finds only the first setter element, so a node with several yields just that one. The
        // added 2 keeps the closing "/>" in the result. If no element is found the whole XML is
        // returned, so a failed comparison prints what was saved.
        const std::size_t start = xml.find("<EventProperty");
        const std::size_t end = xml.find("/>", start);
        return start == std::string::npos || end == std::string::npos ? xml : xml.substr(start, end + 2 - start);
    }
    // Lets a table-driven test reach a setter through the common base without knowing its concrete
    // type. The first match in component order wins, and null means that the node has no setter.
    static EventPropertyBase* setterOf(Node* node) {
        for (Component* component : node->components())
            if (auto* setter = dynamic_cast<EventPropertyBase*>(component))
                return setter;
        return nullptr;
    }
};

// Each row goes through the same steps: load from XML, write at the event, write at "trigger",
// save and reload, then write again through the accessor property.
TEST_F(EventPropertiesTest, TypedSettersWriteTheirValueAtEachEventAndAtTrigger) {
    struct Case {
        const char* type;
        const char* value;      // the setter's "value" attribute
        const char* property;   // the sink's property
        const char* targetText; // the same value in the target's own text form
    };
    // The integer rows use the ends of their ranges, so a conversion through a narrower or signed
    // type would show. The two texts differ only for the signed byte: its setter takes 255, and
    // the sink shows the same bits, 0xFF, as -1.
    const Case cases[] = {
        {"EventPropertyF32", "2.5", "f32", "2.5"},
        {"EventPropertyF64", "-1234567.25", "f64", "-1234567.25"},
        {"EventPropertyU64", "18446744073709551615", "u64", "18446744073709551615"},
        {"EventPropertyI64", "-9223372036854775808", "i64", "-9223372036854775808"},
        {"EventPropertyU32", "4294967295", "u32", "4294967295"},
        {"EventPropertyI32", "-2147483648", "i32", "-2147483648"},
        {"EventPropertyU16", "65535", "u16", "65535"},
        {"EventPropertyI16", "-32768", "i16", "-32768"},
        {"EventPropertyU8", "255", "u8", "255"},
        {"EventPropertyI8", "255", "i8", "-1"},
        {"EventPropertyBool", "true", "bool", "true"},
        {"EventPropertySymbol", "door", "symbol", "door"},
        {"EventPropertyFixedSymbol", "hinge", "fixedSymbol", "hinge"},
        {"EventPropertyName", "robin", "objectName", "robin"},
        {"EventPropertyV2f", "1 -2", "v2f", "1 -2"},
        {"EventPropertyV3f", "1 2 3", "v3f", "1 2 3"},
        {"EventPropertyV4f", "1 2 3 4", "v4f", "1 2 3 4"},
        {"EventPropertyColor4f", "0.5 0.25 1 0", "color", "0.5 0.25 1 0"},
        {"EventPropertyF32Array", "1, 2.5, -3", "f32Array", "1, 2.5, -3"},
        {"EventPropertyU8Array", "1, 255", "u8Array", "1, 255"},
        {"EventPropertyV2fArray", "1 2, 3 4", "v2fArray", "1 2, 3 4"},
        {"EventPropertySymbolArray", "a, b", "symbolArray", "a, b"},
        {"EventPropertyFixedSymbolArray", "x, y", "fixedSymbolArray", "x, y"},
        {"EventPropertyLayer", "particles", "layer", "particles"},
        {"EventPropertyBodyType", "dynamic", "bodyType", "dynamic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The previous row's nodes and its "temp" references are dropped, so that this row's path
        // is resolved afresh and cannot pick up an earlier target.
        Node::destroyAll();
        refs().releaseAll(FixedSymbol("temp"));
        // For the first row this builds <EventPropertyF32 event='go' path=':PropertySink/f32'
        // value='2.5'/>.
        Node* node = withSetter(std::string("<") + c.type + " event='go' path=':PropertySink/" + c.property +
                                "' value='" + c.value + "'/>");
        ASSERT_NE(node, nullptr);
        auto* sink = first<PropertySink>(node);
        EventPropertyBase* setter = setterOf(node);
        ASSERT_TRUE(sink && setter);
        ASSERT_NE(setter->reference(), nullptr);

        // The expected value, as the target itself reads the text.
        PropertySink scratch;
        // Expected values are passed through a separate sink and not compared with the table's
        // text directly, because a type may print a value differently from how it was written: an
        // f32 given "1" prints as "1.0".
        const std::string untouched = text(&scratch, c.property);
        setText(&scratch, c.property, c.targetText);
        const std::string expected = text(&scratch, c.property);
        // If the value equalled the default, the later checks would pass even when nothing was
        // written.
        ASSERT_NE(expected, untouched) << "the case's value is the target's default";

        // Loading and resolving the path must leave the target alone. The value may arrive only
        // with the event.
        EXPECT_EQ(text(sink, c.property), untouched) << "set-up wrote the value";
        send(node, "go");
        EXPECT_EQ(text(sink, c.property), expected);
        // Each event writes again; so does "trigger".
        live(sink, c.property)->resetToDefault(sink);
        // The sink was reset just before, so a match here can only come from a second write and
        // not from what the first one left behind.
        send(node, "go");
        EXPECT_EQ(text(sink, c.property), expected);
        live(sink, c.property)->resetToDefault(sink);
        invoke(setter, "trigger");
        EXPECT_EQ(text(sink, c.property), expected);

        // The Def in level XML: only what differs from the defaults, and the
        // same again when read back.
        const std::string xml = saved(node);
        EXPECT_NE(xml.find(std::string(" value=\"")), std::string::npos) << xml;
        // A setter without attributes must save as a bare tag, which shows that no default is
        // written out.
        EXPECT_EQ(savedSetter(withSetter(std::string("<") + c.type + "/>")), std::string("<") + c.type + " />");
        // The saved XML is loaded into a second node and saved again. Comparing the two setter
        // elements shows that no attribute is lost or altered on the way.
        EXPECT_EQ(savedSetter(loadNode(xml)), savedSetter(node));

        // Through an accessor, by a path set at run time.
        const std::string accessor = std::string(":PropertySink/") + c.property + "Set";
        const Symbol accessorPath(accessor.c_str());
        // The setter has already passed its last init stage, so setting the path also resolves it
        // at once. That is why the reference can be checked on the next line without another stage
        // call.
        live(setter, "path")->set(setter, &accessorPath);
        ASSERT_NE(setter->reference(), nullptr);
        // Cleared so that the count covers the next event alone: one event must make exactly one
        // accessor call.
        sink->setterCalls = 0;
        send(node, "go");
        EXPECT_EQ(sink->setterCalls, 1u);
        EXPECT_EQ(text(sink, (std::string(c.property) + "Set").c_str()), expected);
    }
}

// Two setters listen to the same event, so one send writes both properties. The test then changes
// each setter's value and checks that the sink keeps the old one until the next event.
TEST_F(EventPropertiesTest, ValueChangesOnlyWhenWrittenAndArraysArriveAsTheTargetsOwnCopy) {
    Node* node = withSetter("<EventPropertyF32Array event='go' path=':PropertySink/f32Array' value='1, 2'/>"
                            "<EventPropertyF32 event='go' path=':PropertySink/f32' value='2.5'/>");
    auto* sink = first<PropertySink>(node);
    auto* arrays = first<EventPropertyF32Array>(node);
    auto* number = first<EventPropertyF32>(node);
    send(node, "go");
    EXPECT_EQ(sink->f32v, 2.5f);
    EXPECT_EQ(sink->f32Arrayv, (f32Array{1.0f, 2.0f}));
    EXPECT_EQ(number->value, 2.5f) << "writing changed the setter's own value";

    // Appending to the setter's array after the write would show up in the sink if both used the
    // same storage.
    arrays->value.push_back(3.0f);
    EXPECT_EQ(sink->f32Arrayv.size(), 2u) << "the target shares the setter's elements";
    // Changing "value" on a resolved setter does not write by itself. The sink still holds 2.5
    // until the next "go" brings -4.
    setText(number, "value", "-4");
    EXPECT_EQ(sink->f32v, 2.5f);
    send(node, "go");
    EXPECT_EQ(sink->f32v, -4.0f);
    EXPECT_EQ(sink->f32Arrayv, (f32Array{1.0f, 2.0f, 3.0f}));
}

TEST_F(EventPropertiesTest, SignedByteShowsAsUnsignedAndKeepsItsBits) {
    Node* node = withSetter("<EventPropertyI8 event='go' path=':PropertySink/i8'/>");
    auto* setter = first<EventPropertyI8>(node);
    // The setter's value is exposed under the U8 code although the member is signed, so its text
    // runs from 0 to 255.
    EXPECT_EQ(live(setter, "value")->typeCode, u32(ValueType::U8));
    setter->value = -1;
    EXPECT_EQ(text(setter, "value"), "255");
    // Parsing 128 gives the bits 0x80, which read as a signed byte are -128. The event then
    // carries those bits unchanged into the signed member of the sink.
    setText(setter, "value", "128");
    EXPECT_EQ(setter->value, -128);
    send(node, "go");
    EXPECT_EQ(first<PropertySink>(node)->i8v, -128);
}

TEST_F(EventPropertiesTest, DefaultsComeFromTheDef) {
    // The elements carry no attributes at all, so each value seen below is the one its Def starts
    // with: white with full alpha, the main layer and a static body.
    Node* node = withSetter("<EventPropertyColor4f/><EventPropertyLayer/><EventPropertyBodyType/>");
    EXPECT_EQ(first<EventPropertyColor4f>(node)->value, color4f(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(first<EventPropertyLayer>(node)->value, Layer::main);
    EXPECT_EQ(text(first<EventPropertyLayer>(node), "value"), "main");
    EXPECT_EQ(first<EventPropertyBodyType>(node)->value, b2_staticBody);
}

// ---- The flag setter ------------------------------------------------------------

TEST_F(EventPropertiesTest, FlagSetsOnItsEventAndNegatesOnTheOther) {
    Node* node = withSetter("<EventPropertyBool event='open' negateEvent='close' path=':PropertySink/bool' "
                            "value='true'/>");
    auto* sink = first<PropertySink>(node);
    auto* setter = first<EventPropertyBool>(node);
    // The second round shows that negating leaves the setter's own value alone: "open" must write
    // true again after "close" wrote false.
    for (int round = 0; round < 2; ++round) {
        send(node, "open");
        EXPECT_TRUE(sink->boolv);
        send(node, "close");
        EXPECT_FALSE(sink->boolv);
    }
    send(node, "open");
    // Invoked by name, the negation does the same as its event. The setter's value stays true, so
    // only what is written is negated.
    invoke(setter, "triggerNegate");
    EXPECT_FALSE(sink->boolv);
    EXPECT_TRUE(setter->value);

    // Moved at run time: the old event no longer negates.
    const Symbol shut("shut");
    live(setter, "negateEvent")->set(setter, &shut);
    // The flag is set first, so if "close" were still connected it would be seen to clear it.
    send(node, "open");
    send(node, "close");
    EXPECT_TRUE(sink->boolv);
    send(node, "shut");
    EXPECT_FALSE(sink->boolv);

    // Negation ignores deactivateable: an inactive setter still negates.
    setter->deactivateable = true;
    setter->setActive(false);
    // The flag is false from the step before, so a write by the inactive setter would show as
    // true.
    send(node, "open");
    EXPECT_FALSE(sink->boolv) << "an inactive deactivateable setter set the flag";
    // Set by hand because the setter no longer answers "open". Without this the negation would
    // have nothing visible to clear.
    sink->boolv = true;
    send(node, "shut");
    EXPECT_FALSE(sink->boolv);
}

TEST_F(EventPropertiesTest, NegateEventEqualToTheEventOnlySets) {
    // With one name for both roles, a setter that answered twice would set and clear the flag on
    // the same event. The setting must win and the negation stay out.
    Node* node = withSetter("<EventPropertyBool event='flip' negateEvent='flip' path=':PropertySink/bool' "
                            "value='true'/>");
    auto* sink = first<PropertySink>(node);
    auto* setter = first<EventPropertyBool>(node);
    send(node, "flip");
    EXPECT_TRUE(sink->boolv);
    // Moving the negate name away leaves the event's own connection.
    setter->setNegateEvent(Symbol("other"));
    // Cleared by hand, so that true can only come from a new write at "flip".
    sink->boolv = false;
    send(node, "flip");
    EXPECT_TRUE(sink->boolv);
    send(node, "other");
    EXPECT_FALSE(sink->boolv);
}

// ---- The vector setter -------------------------------------------------------------

TEST_F(EventPropertiesTest, VectorTurnsAndStretchesOnlyWithAVariance) {
    Node* node = withSetter("<EventPropertyV2f event='go' path=':PropertySink/v2f' value='3 4'/>");
    auto* sink = first<PropertySink>(node);
    auto* setter = first<EventPropertyV2f>(node);

    // No variance: the value itself, and no draw.
    setRandomSeed(77);
    // The comma expression seeds the generator and takes its first number. After reseeding and
    // sending the event, the next number must be that same one, which proves that the setter drew
    // none.
    const int expectedNext = (setRandomSeed(77), std::rand());
    setRandomSeed(77);
    send(node, "go");
    EXPECT_EQ(sink->v2fv, V2f(3.0f, 4.0f));
    EXPECT_EQ(std::rand(), expectedNext);

    // A full turn either way keeps the length; two draws per event.
    setter->angleVariance = 180.0f;
    // Two numbers are skipped and the third is remembered. If the event draws exactly two, the
    // test's next call returns that third number; one draw more or fewer would give another.
    setRandomSeed(5);
    std::rand();
    std::rand();
    const int third = std::rand();
    setRandomSeed(5);
    bool turned = false;
    send(node, "go");
    EXPECT_EQ(std::rand(), third);
    // The vector (3, 4) has length 5, and turning it must not change that, whatever the angle. One
    // draw may land close to no turn at all, so the change of direction is collected over all the
    // rounds and not demanded of each.
    for (int i = 0; i < 50; ++i) {
        send(node, "go");
        EXPECT_NEAR(glm::length(sink->v2fv), 5.0f, 1e-4f);
        turned = turned || !near2(sink->v2fv, V2f(3.0f, 4.0f), 1e-3f);
    }
    EXPECT_TRUE(turned);
    // Each event turns a copy. If the result were stored back, the turns would add up from event
    // to event.
    EXPECT_EQ(setter->value, V2f(3.0f, 4.0f));

    // lengthVariance 2: a factor within [0, 3], direction kept.
    setter->angleVariance = 0.0f;
    setter->lengthVariance = 2.0f;
    // The extremes start outside what is expected, so the first factor replaces both. The
    // generator still runs on from the last fixed seed, which makes the 200 draws repeatable on a
    // given C library.
    f32 lowest = 10.0f, highest = 0.0f;
    for (int i = 0; i < 200; ++i) {
        send(node, "go");
        // Dividing by 5, the length of (3, 4), recovers the factor. A length is never negative, so
        // a negative factor would pass the range checks below and is caught only by the direction
        // check.
        const f32 factor = glm::length(sink->v2fv) / 5.0f;
        EXPECT_GE(factor, 0.0f);
        EXPECT_LE(factor, 3.0f + 1e-5f);
        // Close to zero the direction is lost to rounding, and at zero the division would be by
        // zero, so such draws skip the direction check.
        if (factor > 1e-3f) {
            // The factor times 5 is the current length, so the quotient is the unit vector (3, 4)
            // / 5 = (0.6, 0.8).
            EXPECT_TRUE(near2(sink->v2fv / (factor * 5.0f), V2f(0.6f, 0.8f), 1e-3f));
        }
        lowest = std::min(lowest, factor);
        highest = std::max(highest, factor);
    }
    // Staying within the range is not enough, since a constant factor of 1 would do that too.
    // These limits show that the draws reach towards both ends.
    EXPECT_LT(lowest, 0.5f);
    EXPECT_GT(highest, 2.5f);

    // A zero vector has no direction: both draws, and (0, 0).
    setter->value = V2f(0.0f, 0.0f);
    // Only the length variance is nonzero here, yet both numbers are still drawn. The sequence
    // thus moves on by the same amount whatever the vector holds.
    setRandomSeed(9);
    std::rand();
    std::rand();
    const int afterTwo = std::rand();
    setRandomSeed(9);
    // Starts away from zero, so that (0, 0) must have been written. Normalising a zero vector
    // would give not-a-number, which fails the comparison as well.
    sink->v2fv = V2f(1.0f, 1.0f);
    send(node, "go");
    EXPECT_EQ(sink->v2fv, V2f(0.0f, 0.0f));
    EXPECT_EQ(std::rand(), afterTwo);
}

// ---- Text, transfer and callback setters -----------------------------------------

TEST_F(EventPropertiesTest, TextSetterLetsTheTargetParse) {
    struct Case {
        const char* text;
        const char* property;
        const char* expected;
    };
    // The setter passes on plain text and the target's type decides what it means: "1" is 1.0 to a
    // float, but a flag does not take it as true.
    const Case cases[] = {
        {"true", "bool", "true"}, {"1", "bool", "false"}, {"1", "f32", "1.0"}, {"door", "symbol", "door"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " into " + c.property);
        Node::destroyAll();
        Node* node = withSetter(std::string("<EventProperty event='go' path=':PropertySink/") + c.property +
                                "' value='" + c.text + "'/>");
        auto* sink = first<PropertySink>(node);
        // Starts at true so that the row giving "1" to the flag shows false being written, and not
        // merely the default left in place.
        sink->boolv = true;
        send(node, "go");
        EXPECT_EQ(text(sink, c.property), c.expected);
    }
}

TEST_F(EventPropertiesTest, TransferCopiesTheSourcesTextWhole) {
    // Both sinks are of the same type on one node, so the path picks one by its component name in
    // parentheses.
    Node* node = loadNode("<node name='n'><PropertySink name='from'/><PropertySink name='to'/>"
                          "<EventPropertyTransfer event='go' path=':PropertySink(to)/text' "
                          "sourcePath=':PropertySink(from)/f32'/></node>");
    // The casts rely on components standing in the order of their elements in the XML: "from"
    // first, then "to".
    auto* from = static_cast<PropertySink*>(node->components()[0]);
    auto* to = static_cast<PropertySink*>(node->components()[1]);
    auto* transfer = first<EventPropertyTransfer>(node);
    from->f32v = 3.5f;
    send(node, "go");
    // The source is a float and the target a string, so the value crosses as text: 3.5 arrives as
    // "3.5".
    EXPECT_EQ(to->textv, text(from, "f32"));
    EXPECT_EQ(to->textv, "3.5");

    // A text beyond any fixed buffer arrives whole.
    transfer->setSourcePath(Symbol(":PropertySink(from)/text"));
    from->textv.assign(9000, 'k');
    // The distinct ending makes the text 9003 characters long and shows that its tail arrived, not
    // just a long run of the same letter.
    from->textv += "end";
    send(node, "go");
    EXPECT_EQ(to->textv, from->textv);

    // Either path unresolved: nothing.
    to->textv = "kept";
    transfer->setSourcePath(Symbol(":PropertySink(from)/nothing"));
    send(node, "go");
    EXPECT_EQ(to->textv, "kept");
    // The source is made valid again first, so that only the target path is unresolved in this
    // second check.
    transfer->setSourcePath(Symbol(":PropertySink(from)/text"));
    transfer->setPath(Symbol(":PropertySink(to)/nothing"));
    send(node, "go");
    EXPECT_EQ(to->textv, "kept");
}

TEST_F(EventPropertiesTest, CallbackSetterInvokesOnlyCallbacks) {
    // The inner setter has no event of its own. "go" reaches the callback setter, which invokes
    // the inner one's "trigger", and that writes 6 into the sink, so setters can be chained
    // through paths.
    Node* node = withSetter("<EventPropertyF32 name='inner' path=':PropertySink/f32' value='6'/>"
                            "<EventPropertyCallback event='go' path=':EventPropertyF32(inner)/trigger'/>"
                            "<EventPropertyCallback name='poker' event='poke' path=':PropertySink/poke'/>"
                            "<EventPropertyCallback name='plain' event='plain' path=':PropertySink/f32'/>");
    auto* sink = first<PropertySink>(node);
    send(node, "go");
    EXPECT_EQ(sink->f32v, 6.0f);
    send(node, "poke");
    EXPECT_EQ(sink->pokes, 1u);
    sink->f32v = 1.0f;
    // This path resolves, but it names a number and not a callback. The event must then leave the
    // number at 1 and make no accessor call.
    send(node, "plain");
    EXPECT_EQ(sink->f32v, 1.0f);
    EXPECT_EQ(sink->setterCalls, 0u);
}

// ---- Stages and references -------------------------------------------------------

TEST_F(EventPropertiesTest, PathsResolveAtStageThreeOrWhenSetAfterwards) {
    // The node is built by hand here, not from XML, so that the test can look at the setter
    // between its init stages.
    Node* node = make("n");
    auto* sink = addTo<PropertySink>(node);
    EventPropertyF32::Def def;
    def.event = Symbol("go");
    def.path = Symbol(":PropertySink/f32");
    def.value = 2.0f;
    auto* setter = load<EventPropertyF32>(node, def);
    EXPECT_EQ(setter->reference(), nullptr) << "resolved before stage 3";
    EXPECT_TRUE(node->dynamic());
    startScene(node);
    ASSERT_NE(setter->reference(), nullptr);
    send(node, "go");
    EXPECT_EQ(sink->f32v, 2.0f);

    // A second setter of the same property shares the record.
    EventPropertyF32::Def other = def;
    other.value = 3.0f;
    auto* second = load<EventPropertyF32>(node, other);
    // The scene has already started, so this late setter is taken through its remaining stages by
    // hand, in order. The path is resolved at stage 3.
    second->setInitStage(2);
    second->setInitStage(3);
    // Both paths name the same property of the same sink, so they must yield one record and not
    // two equal ones.
    EXPECT_EQ(second->reference(), setter->reference());

    // A target made after the path was resolved is found only when the
    // path is set again.
    setter->setPath(Symbol("owner.later:PropertySink/f32"));
    EXPECT_EQ(setter->reference(), nullptr);
    Node* later = make("later", node);
    later->refreshFullName(true);
    auto* laterSink = addTo<PropertySink>(later);
    second->setEvent(Symbol());
    send(node, "go");
    // The target exists by now, but the event does not look for it again: a failed lookup stays
    // failed.
    EXPECT_EQ(laterSink->f32v, 0.0f);
    setter->setPath(Symbol("owner.later:PropertySink/f32"));
    ASSERT_NE(setter->reference(), nullptr);
    send(node, "go");
    EXPECT_EQ(laterSink->f32v, 2.0f);

    // readDef with reinit goes back to stage 1: a path then only stores.
    setter->readDef(&def, true);
    EXPECT_EQ(setter->initStage(), 1u);
    setter->setPath(Symbol(":PropertySink/f64"));
    EXPECT_EQ(setter->path(), Symbol(":PropertySink/f64"));
}

TEST_F(EventPropertiesTest, UnresolvedPathsAreSilentAndDoNothing) {
    // Capture starts before the node is loaded, because the paths are resolved during loading and
    // any complaint would be printed then.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Each setter fails in its own way: an unknown property, no colon, an unknown node, no
    // property after the component, and no path at all.
    Node* node = withSetter("<EventPropertyF32 name='a' event='go' path=':PropertySink/noSuch' value='1'/>"
                            "<EventPropertyF32 name='b' event='go' path='PropertySink/f32' value='1'/>"
                            "<EventPropertyF32 name='c' event='go' path='nowhere:PropertySink/f32' value='1'/>"
                            "<EventPropertyF32 name='d' event='go' path=':PropertySink' value='1'/>"
                            "<EventPropertyF32 name='e' event='go' value='1'/>");
    send(node, "go");
    // Fetching the text also ends the capture. Both are fetched before the first check so that a
    // failure message reaches the real output.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(first<PropertySink>(node)->f32v, 0.0f);
    for (Component* component : node->components())
        if (auto* setter = dynamic_cast<EventPropertyBase*>(component)) {
            EXPECT_EQ(setter->reference(), nullptr) << setter->name().c_str();
        }
}

TEST_F(EventPropertiesTest, DeactivateableInactiveSetterIgnoresItsEventOthersWriteWhileInactive) {
    Node* node = withSetter("<EventPropertyF32 name='d' event='go' deactivateable='true' path=':PropertySink/f32' "
                            "value='1'/><EventPropertyI32 name='k' event='go' path=':PropertySink/i32' value='5'/>");
    auto* sink = first<PropertySink>(node);
    // Both setters are inactive and differ in the flag: the one marked deactivateable stays
    // silent, the other still writes its 5.
    first<EventPropertyF32>(node)->setActive(false);
    first<EventPropertyI32>(node)->setActive(false);
    send(node, "go");
    EXPECT_EQ(sink->f32v, 0.0f);
    EXPECT_EQ(sink->i32v, 5);
}

TEST_F(EventPropertiesTest, AfterALevelUnloadTheNextLevelResolvesFreshRecords) {
    Node* node = withSetter("<EventPropertyF32 event='go' path=':PropertySink/f32' value='1'/>");
    PropertyReference* before = first<EventPropertyF32>(node)->reference();
    ASSERT_NE(before, nullptr);
    // The one resolved path has made one record in the "temp" group. The count is used to follow
    // its life through the unload and into the next level.
    EXPECT_EQ(refs().referenceCount(FixedSymbol("temp")), 1u);
    testing::internal::CaptureStdout();
    // Unloading destroys the node and its components, so the pointers taken above must not be used
    // after this line.
    SceneManager::instance().unload();
    // A level load sizes the pools afresh.
    ComponentManager::initPools();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(refs().referenceCount(FixedSymbol("temp")), 0u);

    Node* next = withSetter("<EventPropertyF32 event='go' path=':PropertySink/f32' value='4'/>");
    ASSERT_NE(first<EventPropertyF32>(next)->reference(), nullptr);
    // A count of one again means that the new level made its own record and that none was left
    // over from the old one.
    EXPECT_EQ(refs().referenceCount(FixedSymbol("temp")), 1u);
    send(next, "go");
    EXPECT_EQ(first<PropertySink>(next)->f32v, 4.0f);
}

// ---- Faults: mismatched, released and deleted targets -------------------------------

TEST_F(EventPropertiesTest, MismatchedTargetIsRefusedWithOneLogLine) {
    struct Case {
        const char* setter;
        const char* property;
        bool accepted;
    };
    // The value types must agree, not just their sizes: U8 and I8 refuse each other and a U64 is
    // not narrowed to a u32. Symbols and object names are interchangeable, but fixed symbols are
    // not. The relation need not be mutual: the body type setter may write a layer, while the
    // layer setter may not write a body type.
    const Case cases[] = {
        {"EventPropertyF32", "v2f", false},       {"EventPropertyU8", "i8", false},
        {"EventPropertyI8", "u8", false},         {"EventPropertyI8", "i8", true},
        {"EventPropertyU64", "u32", false},       {"EventPropertySymbol", "fixedSymbol", false},
        {"EventPropertySymbol", "objectName", true},    {"EventPropertyName", "symbol", true},
        {"EventPropertyLayer", "bodyType", false}, {"EventPropertyBodyType", "layer", true},
        {"EventPropertyF32", "poke", false},      {"EventPropertyV2fArray", "f32Array", false},
        {"EventProperty", "v2f", true},           {"EventPropertyCallback", "f32", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setter) + " at " + c.property);
        Node::destroyAll();
        refs().releaseAll(FixedSymbol("temp"));
        // A mismatch is reported when the path is resolved, which happens while the node loads, so
        // the capture must already be running.
        testing::internal::CaptureStderr();
        Node* node = withSetter(std::string("<") + c.setter + " event='go' path=':PropertySink/" + c.property + "'/>");
        EventPropertyBase* setter = setterOf(node);
        const std::string logged = testing::internal::GetCapturedStderr();
        ASSERT_NE(setter, nullptr);
        EXPECT_EQ(setter->reference() != nullptr, c.accepted);
        // Each log line ends in a newline, so counting newlines counts the messages: one for a
        // refusal, none for an accepted target.
        const auto lines = std::count(logged.begin(), logged.end(), '\n');
        EXPECT_EQ(lines, c.accepted ? 0 : 1) << logged;
        // A refused setter writes nothing.
        auto* sink = first<PropertySink>(node);
        const std::string before = text(sink, c.property);
        send(node, "go");
        if (!c.accepted) {
            EXPECT_EQ(text(sink, c.property), before);
        }
    }
}

TEST_F(EventPropertiesTest, ReleasedTargetAndDeletedRecordWriteNothing) {
    // The target sits on a child node so that it can be removed while the setter lives on. The
    // child comes after the setter in the XML and is still found, because paths wait for stage 3.
    Node* node = withSetter("<EventPropertyV2fArray event='go' path='owner.t:PropertySink/v2fArray' value='1 2'/>"
                            "<node name='t'><PropertySink/></node>");
    ASSERT_EQ(node->children().size(), 1u);
    Node* target = node->children()[0];
    auto* setter = first<EventPropertyV2fArray>(node);
    ASSERT_NE(setter->reference(), nullptr);
    auto* sink = first<PropertySink>(target);
    target->removeComponent(sink, true);
    send(node, "go");
    // The freed slot, taken again by a component the path never named.
    auto* reused = addTo<PropertySink>(make("elsewhere"));
    // The record still belongs to the removed sink. If it went by the slot alone, this event would
    // write into the new component.
    send(node, "go");
    EXPECT_TRUE(reused->v2fArrayv.empty());

    // The records deleted in bulk (a level unload) while the setter lives on.
    auto* fresh = addTo<PropertySink>(target);
    // Setting the same path again is not skipped as unchanged. It looks the target up afresh and
    // so finds the new sink.
    setter->setPath(setter->path());
    ASSERT_NE(setter->reference(), nullptr);
    refs().releaseAll(FixedSymbol("temp"));
    // The setter must notice that its record is gone and report null, not hand out a pointer to
    // deleted memory.
    EXPECT_EQ(setter->reference(), nullptr);
    send(node, "go");
    EXPECT_TRUE(fresh->v2fArrayv.empty());
    setter->setPath(setter->path());
    send(node, "go");
    // The text "1 2" is a single two-part vector, so one element shows that the setter writes
    // again once its path has been set anew.
    EXPECT_EQ(fresh->v2fArrayv.size(), 1u);
}

} // namespace
} // namespace KestraneTest
