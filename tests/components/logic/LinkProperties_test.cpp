// Property links: the typed copy from the source into the target on the
// link's event and, with syncOnUpdate, once per frame while active; when
// the paths resolve; arrays as the target's own copy; the mapped float
// link's ranges; and what a link does with a source or target of another
// type, a write-only source and objects that are gone.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include "PropertySetterTestSupport.h"
#include "components/logic/LinkProperties.h"
#include "components/logic/MapPropertiesF32.h"
#include "support/UnusableValues.h"

namespace KestraneTest {
namespace {

// Loads a node with a source sink, a target sink and a link between them, changes the source, then
// sends "go" or runs a frame and reads the target. The sink pointers are set by withLink and are
// stale once the node is destroyed, so tests that load several nodes call withLink again after
// each Node::destroyAll. Values show what was copied; setterCalls, raised through the properties
// ending in "Set", shows how often, which also tells a repeated write of the same value from no
// write.
class LinkPropertiesTest : public PropertySetterFixture {
protected:
    // A node "n" with a source sink "from", a target sink "to" and the link
    // element given.
    Node* withLink(const std::string& link) {
        // The sinks must stay ahead of the link in the XML, because they are picked by index and
        // cast without a check. When loading fails, null is returned and both pointers keep their
        // former values.
        Node* node = loadNode("<node name='n'><PropertySink name='from'/><PropertySink name='to'/>" + link + "</node>");
        if (node) {
            m_from = static_cast<PropertySink*>(node->components()[0]);
            m_to = static_cast<PropertySink*>(node->components()[1]);
        }
        return node;
    }
    // Searches by the base class, so tests that run through many link types need not name the
    // concrete one. Null when the node has no link.
    static LinkProperties* linkOf(Node* node) {
        for (Component* component : node->components())
            if (auto* link = dynamic_cast<LinkProperties*>(component))
                return link;
        return nullptr;
    }
    // The event is fixed to "go"; extra takes further attributes. From "f32" and to "f32Set" give
    // the paths ":PropertySink(from)/f32" and ":PropertySink(to)/f32Set".
    static std::string linkXml(const char* type, const char* from, const char* to, const char* extra = "") {
        return std::string("<") + type + " event='go' sourcePath=':PropertySink(from)/" + from +
               "' path=':PropertySink(to)/" + to + "' " + extra + "/>";
    }
    // Runs the one update phase directly, without an engine or a clock, so a call stands for
    // exactly one frame.
    static void frame() { ComponentManager::update(UpdatePhase::FrameLogic); }

    PropertySink* m_from = nullptr;
    PropertySink* m_to = nullptr;
};

TEST_F(LinkPropertiesTest, EachTypedLinkCopiesItsValueOnItsEvent) {
    struct Case {
        const char* type;
        const char* property;
        const char* value;
    };
    // Many numbers sit at the limit of their type, so a copy through a narrower or differently
    // signed type would change them: -1e300 does not fit a float, and 18446744073709551615 fits no
    // signed 64-bit integer.
    const Case cases[] = {
        {"LinkPropertiesF32", "f32", "2.5"},
        {"LinkPropertiesF64", "f64", "-1e300"},
        {"LinkPropertiesU64", "u64", "18446744073709551615"},
        {"LinkPropertiesI64", "i64", "-9223372036854775808"},
        {"LinkPropertiesU32", "u32", "4294967295"},
        {"LinkPropertiesI32", "i32", "-2147483648"},
        {"LinkPropertiesU16", "u16", "65535"},
        {"LinkPropertiesI16", "i16", "-32768"},
        {"LinkPropertiesU8", "u8", "255"},
        {"LinkPropertiesI8", "i8", "-128"},
        {"LinkPropertiesBool", "bool", "true"},
        {"LinkPropertiesSymbol", "symbol", "door"},
        {"LinkPropertiesName", "objectName", "robin"},
        {"LinkPropertiesV2f", "v2f", "1 -2"},
        {"LinkPropertiesV3f", "v3f", "1 2 3"},
        {"LinkPropertiesV4f", "v4f", "1 2 3 4"},
        {"LinkPropertiesColor4f", "color", "0.5 0.25 1 0"},
        {"LinkPropertiesF32Array", "f32Array", "1, 2.5"},
        {"LinkPropertiesU8Array", "u8Array", "1, 255"},
        {"LinkPropertiesV2fArray", "v2fArray", "1 2, 3 4"},
        {"LinkPropertiesSymbolArray", "symbolArray", "a, b"},
        {"LinkPropertiesFixedSymbolArray", "fixedSymbolArray", "x, y"},
        {"LinkPropertiesBodyType", "bodyType", "dynamic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Node::destroyAll();
        refs().releaseAll(FixedSymbol("temp"));
        Node* node = withLink(linkXml(c.type, c.property, c.property));
        ASSERT_NE(node, nullptr);
        LinkProperties* link = linkOf(node);
        ASSERT_NE(link, nullptr);
        ASSERT_NE(link->reference(), nullptr);
        ASSERT_NE(link->sourceReference(), nullptr);
        // The target's text before any copy. The source must differ from it, or the equality
        // checks further down would hold without a copy.
        const std::string untouched = text(m_to, c.property);
        setText(m_from, c.property, c.value);
        ASSERT_NE(text(m_from, c.property), untouched);

        frame();
        EXPECT_EQ(text(m_to, c.property), untouched) << "copied without syncOnUpdate";
        send(node, "go");
        EXPECT_EQ(text(m_to, c.property), text(m_from, c.property));
        // Puts the target back first, so that a match afterwards is the trigger's work and not
        // left over from the event.
        live(m_to, c.property)->resetToDefault(m_to);
        invoke(link, "trigger");
        EXPECT_EQ(text(m_to, c.property), text(m_from, c.property));

        // Into an accessor: its setter runs at every copy.
        link->setPath(Symbol((std::string(":PropertySink(to)/") + c.property + "Set").c_str()));
        m_to->setterCalls = 0;
        send(node, "go");
        send(node, "go");
        // The value does not change between the two sends, yet both must write: the link does not
        // compare before copying.
        EXPECT_EQ(m_to->setterCalls, 2u);
    }
}

TEST_F(LinkPropertiesTest, SetUpCopiesNothingAndSyncOnUpdateCopiesOncePerFrameWhileActive) {
    // The target is the "Set" property so that writes are counted. The count runs 0 after loading,
    // 1 and 2 after two frames, 4 after an event plus a frame, stays 4 for an inactive frame, and
    // is 5 after an event while inactive.
    Node* node = withLink(linkXml("LinkPropertiesF32", "f32", "f32Set", "syncOnUpdate='true'"));
    LinkProperties* link = linkOf(node);
    EXPECT_EQ(m_to->setterCalls, 0u) << "set-up copied";
    m_from->f32v = 4.0f;
    frame();
    EXPECT_EQ(m_to->f32v, 4.0f);
    EXPECT_EQ(m_to->setterCalls, 1u);
    frame();
    EXPECT_EQ(m_to->setterCalls, 2u) << "an unchanged value is written again";
    // A frame with the event copies twice.
    send(node, "go");
    frame();
    EXPECT_EQ(m_to->setterCalls, 4u);

    // Inactive and not deactivateable: the event still copies, frames don't.
    link->setActive(false);
    frame();
    EXPECT_EQ(m_to->setterCalls, 4u);
    send(node, "go");
    EXPECT_EQ(m_to->setterCalls, 5u);
    link->setActive(true);
    // The flag is a plain field read at each frame, so clearing it takes effect without setting
    // the link up again.
    link->syncOnUpdate = false;
    frame();
    EXPECT_EQ(m_to->setterCalls, 5u);
}

TEST_F(LinkPropertiesTest, SourcePathSetAfterStageThreeReadsTheNewSourceAtOnce) {
    Node* node = withLink(linkXml("LinkPropertiesF32", "f32", "f32"));
    LinkProperties* link = linkOf(node);
    m_from->f32v = 1.0f;
    // The three candidate values differ, so the 7 expected below can only come from the newly
    // named property and not from f32 or f64.
    m_from->f64v = 9.0;
    m_to->f32v = 0.0f;
    const Symbol fromOwn(":PropertySink(from)/readOnly");
    live(link, "sourcePath")->set(link, &fromOwn);
    send(node, "go");
    EXPECT_EQ(m_to->f32v, 7.0f);
    EXPECT_EQ(link->sourcePath(), fromOwn);

    // Before stage 3 a path is only stored.
    LinkPropertiesF32::Def def;
    def.event = Symbol("go");
    def.sourcePath = Symbol(":PropertySink(from)/f32");
    def.path = Symbol(":PropertySink(to)/f32");
    // Reading a Def again takes the running link back to stage 1, the state the check on storing a
    // path needs.
    link->readDef(&def, true);
    EXPECT_EQ(link->initStage(), 1u);
    link->setSourcePath(Symbol(":PropertySink(from)/f32"));
    EXPECT_EQ(link->sourcePath(), def.sourcePath);
}

TEST_F(LinkPropertiesTest, EmptyPathsCopyNothing) {
    // Each element lacks one of the two paths; both ways of copying, event and frame, are tried on
    // it.
    for (const char* element :
         {"<LinkPropertiesF32 event='go' syncOnUpdate='true' path=':PropertySink(to)/f32'/>",
          "<LinkPropertiesF32 event='go' syncOnUpdate='true' sourcePath=':PropertySink(from)/f32'/>"}) {
        SCOPED_TRACE(element);
        Node::destroyAll();
        Node* node = withLink(element);
        m_from->f32v = 3.0f;
        m_to->f32v = 0.0f;
        send(node, "go");
        frame();
        EXPECT_EQ(m_to->f32v, 0.0f);
    }
}

TEST_F(LinkPropertiesTest, ArraysArriveAsTheTargetsOwnCopy) {
    Node* node = withLink(linkXml("LinkPropertiesV2fArray", "v2fArray", "v2fArray"));
    m_from->v2fArrayv = {V2f(1.0f, 2.0f), V2f(3.0f, 4.0f)};
    send(node, "go");
    EXPECT_EQ(m_to->v2fArrayv, m_from->v2fArrayv);
    // Growing the source and changing its first element would show in the target if the two shared
    // storage.
    m_from->v2fArrayv.push_back(V2f(5.0f, 6.0f));
    m_from->v2fArrayv[0] = V2f(0.0f, 0.0f);
    EXPECT_EQ(m_to->v2fArrayv, (V2fArray{V2f(1.0f, 2.0f), V2f(3.0f, 4.0f)}));
    // An empty array is a value like any other: it must replace the two elements the target holds,
    // not be taken as nothing to copy.
    m_from->v2fArrayv.clear();
    send(node, "go");
    EXPECT_TRUE(m_to->v2fArrayv.empty());
}

TEST_F(LinkPropertiesTest, SourceAndTargetMayBeTheSameProperty) {
    Node* node = withLink(linkXml("LinkPropertiesF32Array", "f32ArraySet", "f32ArraySet"));
    m_from->f32Arrayv = {1.0f, 2.0f};
    // Turns the target path back onto the source's own property, so the setter receives the array
    // it is about to overwrite. The elements must survive that, with one write.
    linkOf(node)->setPath(Symbol(":PropertySink(from)/f32ArraySet"));
    send(node, "go");
    EXPECT_EQ(m_from->f32Arrayv, (f32Array{1.0f, 2.0f}));
    EXPECT_EQ(m_from->setterCalls, 1u);
}

TEST_F(LinkPropertiesTest, FreedAndReallocatedSlotStartsWithBothReferencesCleared) {
    Node* node = withLink(linkXml("LinkPropertiesF32", "f32", "f32"));
    LinkProperties* link = linkOf(node);
    ASSERT_TRUE(link->reference() && link->sourceReference());
    // Taken before the removal, after which the link pointer must not be used.
    const PoolHandle handle = link->handle();
    node->removeComponent(link, true);
    auto* again = addTo<LinkPropertiesF32>(node);
    // Without the same slot the null checks below would prove nothing about what the former
    // occupant left behind.
    ASSERT_EQ(again->handle().index(), handle.index());
    EXPECT_EQ(again->reference(), nullptr);
    EXPECT_EQ(again->sourceReference(), nullptr);
    // Only the references are cleared for the new occupant; the path still reads as the former
    // one's until a Def is read.
    EXPECT_EQ(again->sourcePath(), Symbol(":PropertySink(from)/f32")) << "stage 0 reset the Def's fields";
}

TEST_F(LinkPropertiesTest, DefRoundTripsWithOnlyWhatDiffersFromTheDefaults) {
    Node* node = withLink("<MapPropertiesF32 from='3 4' clamp='false' syncOnUpdate='true' sourcePath='a/b'/>"
                          "<LinkPropertiesU8/>");
    const std::string xml = saved(node);
    // The saved form is normalised: whole floats gain a decimal and sourcePath comes before
    // syncOnUpdate whatever the order in the input. The attribute "to" was not given, so it is
    // left out and holds its default of 0 to 1.
    EXPECT_NE(xml.find("<MapPropertiesF32 from=\"3.0 4.0\" clamp=\"false\" sourcePath=\"a/b\" syncOnUpdate=\"true\" />"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<LinkPropertiesU8 />"), std::string::npos) << xml;
    auto* map = first<MapPropertiesF32>(node);
    EXPECT_EQ(map->to, V2f(0.0f, 1.0f));
    EXPECT_FALSE(map->clamp);
}

// ---- The mapped float link --------------------------------------------------------

TEST_F(LinkPropertiesTest, MapsBetweenRanges) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct Case {
        V2f from, to;
        bool clamp;
        f32 source, expected;
    };
    // The source's position in from is carried over to to. Unclamped, 20 in 0..10 lies at 2, which
    // gives 100 + 2 * 100 = 300; in the reversed range 10..0, 5 lies at (5 - 10) / (0 - 10) = 0.5.
    // A from range of zero width gives the end of to for every source, even one that is no number,
    // while over a range with width such a source stays no number.
    const Case cases[] = {
        {{0, 1}, {0, 1}, true, 0.5f, 0.5f},     {{0, 1}, {0, 1}, true, 2.0f, 1.0f},
        {{0, 1}, {0, 1}, true, -3.0f, 0.0f},    {{0, 10}, {100, 200}, false, 5.0f, 150.0f},
        {{0, 10}, {100, 200}, false, 20.0f, 300.0f}, {{10, 0}, {0, 1}, true, 10.0f, 0.0f},
        {{10, 0}, {0, 1}, true, 0.0f, 1.0f},    {{10, 0}, {0, 1}, true, 5.0f, 0.5f},
        {{0, 1}, {1, 0}, true, 0.25f, 0.75f},   {{3, 3}, {2, 5}, true, -7.0f, 5.0f},
        {{3, 3}, {2, 5}, false, 100.0f, 5.0f},  {{3, 3}, {2, 5}, true, nan, 5.0f},
        {{0, 1}, {0, 1}, true, nan, nan},
    };
    Node* node = withLink(linkXml("MapPropertiesF32", "f32", "f32"));
    auto* map = first<MapPropertiesF32>(node);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.x) + ".." + std::to_string(c.from.y) + " to " + std::to_string(c.to.x) +
                     ".." + std::to_string(c.to.y) + (c.clamp ? " clamped, " : ", ") + std::to_string(c.source));
        // Written straight to the fields of the running component, so each copy has to use the
        // current range.
        map->from = c.from;
        map->to = c.to;
        map->clamp = c.clamp;
        m_from->f32v = c.source;
        // No case yields this number, so a link that wrote nothing cannot pass.
        m_to->f32v = -1234.0f;
        send(node, "go");
        // A NaN compares unequal to itself, so it needs its own check.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(m_to->f32v)) << m_to->f32v;
        } else {
            EXPECT_EQ(m_to->f32v, c.expected);
        }
    }
    // Once per frame too, with syncOnUpdate.
    map->from = V2f(0.0f, 2.0f);
    map->to = V2f(0.0f, 1.0f);
    map->syncOnUpdate = true;
    m_from->f32v = 1.0f;
    frame();
    EXPECT_EQ(m_to->f32v, 0.5f);
}

// A range that is no number (written while the level runs), or one whose
// ends lie too far apart for the arithmetic, maps a number to none: the
// link writes nothing, says so once a level naming the range, and maps
// again once the range is sound. A source that is no number is passed on
// as a plain link passes it.
TEST_F(LinkPropertiesTest, ARangeThatMapsToNoNumberWritesNothingAndIsSaidOnce) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct Case {
        V2f from, to;
        const char* property;
    };
    // The last two ranges have finite ends, but their width of 6e38 exceeds the largest float,
    // about 3.4e38, and becomes infinite.
    const Case cases[] = {
        {{nan, 1}, {0, 1}, "from"},
        {{0, 1}, {0, INFINITY}, "to"},
        {{0, 1}, {-3e38f, 3e38f}, "to"},
        {{-3e38f, 3e38f}, {0, 1}, "from"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        Node* node = withLink(linkXml("MapPropertiesF32", "f32", "f32"));
        auto* map = first<MapPropertiesF32>(node);
        map->from = c.from;
        map->to = c.to;
        // The wide from range needs a source at its far end: then the distance from the start
        // overflows as well, and infinity over infinity is no number. With 0.5 the distance stays
        // finite, and dividing it by infinity would give a usable 0.
        m_from->f32v = c.from.x == -3e38f ? 3e38f : 0.5f;
        m_to->f32v = -1234.0f;
        // Two sends inside one capture: the second one must stay silent.
        const std::vector<std::string> lines = KestraneTest::errorLinesOf([&] {
            send(node, "go");
            send(node, "go");
        });
        EXPECT_TRUE(KestraneTest::reportedOnce(lines, "MapPropertiesF32", "n", c.property));
        EXPECT_EQ(m_to->f32v, -1234.0f);
        // The same component is given sound ranges, which shows that the earlier refusal does not
        // stick: 0.5 in 0..1 becomes 1 in 0..2.
        map->from = V2f(0.0f, 1.0f);
        map->to = V2f(0.0f, 2.0f);
        m_from->f32v = 0.5f;
        send(node, "go");
        EXPECT_EQ(m_to->f32v, 1.0f);
        // Two of the cases expect a line about "to", so each case starts on a newly loaded node.
        Node::destroyAll();
    }
}

// ---- Faults: mismatched pairs, failed reads, objects gone -------------------------

TEST_F(LinkPropertiesTest, MismatchedPairIsRefusedWithOneLogLine) {
    struct Case {
        const char* type;
        const char* from;
        const char* to;
    };
    // The types must match exactly, with no conversion: i8 and u8 are refused although they have
    // the same size, and so are f32 and f64. A link that fits only one side of the pair is refused
    // too.
    const Case cases[] = {
        {"LinkPropertiesF32", "v2f", "f32"},          {"LinkPropertiesF32", "f32", "f64"},
        {"LinkPropertiesI8", "u8", "i8"},             {"LinkPropertiesU64", "u64", "u32"},
        {"LinkPropertiesBodyType", "layer", "bodyType"}, {"LinkPropertiesF32", "poke", "f32"},
        {"MapPropertiesF32", "f32", "v2f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.from + " -> " + c.to);
        Node::destroyAll();
        refs().releaseAll(FixedSymbol("temp"));
        // Only the loading is captured, because the pair is refused when the paths are resolved.
        // Counting line ends makes sure it is said once, not for each side.
        testing::internal::CaptureStderr();
        Node* node = withLink(linkXml(c.type, c.from, c.to, "syncOnUpdate='true'"));
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
        // Gives sources values of their own, so a copy that slipped through would change the
        // target's text.
        m_from->layerv = 21;
        m_from->v2fv = V2f(5.0f, 6.0f);
        const std::string before = text(m_to, c.to);
        send(node, "go");
        frame();
        EXPECT_EQ(text(m_to, c.to), before);
    }
}

TEST_F(LinkPropertiesTest, FailedReadWritesNothing) {
    // A write-only source yields no value: nothing may reach the target.
    Node* node = withLink(linkXml("LinkPropertiesF32", "writeOnly", "f32Set", "syncOnUpdate='true'"));
    // The path does resolve, so it is the read at copy time that fails, not the lookup.
    ASSERT_NE(linkOf(node)->sourceReference(), nullptr);
    m_to->f32v = 8.0f;
    send(node, "go");
    frame();
    EXPECT_EQ(m_to->f32v, 8.0f);
    // Checked besides the value, since a setter called with the old number would leave f32v at 8
    // as well.
    EXPECT_EQ(m_to->setterCalls, 0u);
}

TEST_F(LinkPropertiesTest, ReleasedSourceOrTargetWritesNothing) {
    // The sinks sit on child nodes here, apart from the link, so each can be removed while the
    // link lives on.
    Node* node = loadNode("<node name='n'><LinkPropertiesV2fArray event='go' syncOnUpdate='true' "
                          "sourcePath='owner.a:PropertySink/v2fArray' path='owner.b:PropertySink/v2fArray'/>"
                          "<node name='a'><PropertySink/></node><node name='b'><PropertySink/></node></node>");
    ASSERT_EQ(node->children().size(), 2u);
    Node* a = node->children()[0];
    Node* b = node->children()[1];
    auto* source = first<PropertySink>(a);
    auto* target = first<PropertySink>(b);
    source->v2fArrayv = {V2f(1.0f, 1.0f)};
    send(node, "go");
    // Shows that the link works first; otherwise the empty arrays below would mean nothing.
    ASSERT_EQ(target->v2fArrayv.size(), 1u);

    // Source gone: the target keeps what it has.
    a->removeComponent(source, true);
    // Emptied by hand, so any later write from the removed source would be visible.
    target->v2fArrayv.clear();
    send(node, "go");
    frame();
    EXPECT_TRUE(target->v2fArrayv.empty());

    // Target gone, and its slot taken by a component the path never named.
    auto* newSource = addTo<PropertySink>(a);
    // Sets the path it already has, to make the link look it up again and find the new sink.
    linkOf(node)->setSourcePath(linkOf(node)->sourcePath());
    newSource->v2fArrayv = {V2f(2.0f, 2.0f)};
    b->removeComponent(target, true);
    // Has to be added after the removal, so that it can take the freed slot. With a live source
    // holding one element, a write through the old target reference would show up in its array.
    auto* stranger = addTo<PropertySink>(make("stranger"));
    send(node, "go");
    frame();
    EXPECT_TRUE(stranger->v2fArrayv.empty());
}

} // namespace
} // namespace KestraneTest
