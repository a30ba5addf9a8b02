// The conditional events: the comparison per value type, the immediate and
// delayed sends, cancelling, unresolved and mistyped paths.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "EventLogicTestSupport.h"
#include "components/box2d/Box2dBody.h"
#include "components/logic/ConditionalEvent.h"
#include "componentsystem/ComponentManager.h"
#include "core/PropertyReference.h"
#include "core/properties/PropertyRegistrar.h"
#include "ui/tulved/GUIManager.h"
#include "support/EditorRows.h"

namespace KestraneTest {

// One property of each value type the cases read.
class ConditionProbe : public Component {
    // The macro also has to declare registerProperties(), which is defined below but has no other
    // declaration in this class.
    TUL_COMPONENT(ConditionProbe, Component)
public:
    ConditionProbe() : Component(&s_componentType) {}
    i32 level = 0;
    u32 count = 0;
    bool flag = false;
    f32 ratio = 0.0f;
    Symbol word;
    // Has a value type that no event in these tests compares, for the case of a mistyped path.
    u64 wide = 0;
    // Read both as a signed and as an unsigned byte, depending on which event looks at it.
    u8 small = 0;
};
// Without an update phase the probe does nothing by itself; its values change when a test writes
// them.
TUL_REGISTER_COMPONENT(ConditionProbe, UpdatePhase::None)
void ConditionProbe::registerProperties() {
    // The class name given here and the field names below are the two parts of a path such as
    // ":ConditionProbe/level".
    const PropertyRegistrar<ConditionProbe> live{"ConditionProbe"};
    live.field<i32>(ValueType::I32, "level", "", &ConditionProbe::level, 0);
    live.field<u32>(ValueType::U32, "count", "", &ConditionProbe::count, 0u);
    live.field<bool>(ValueType::Bool, "flag", "", &ConditionProbe::flag, false);
    live.field<f32>(ValueType::F32, "ratio", "", &ConditionProbe::ratio, 0.0f);
    live.field<Symbol>(ValueType::SymbolName, "word", "", &ConditionProbe::word, Symbol());
    live.field<u64>(ValueType::U64, "wide", "", &ConditionProbe::wide, u64{0});
    live.field<u8>(ValueType::U8, "small", "", &ConditionProbe::small, u8{0});
}

// Sets up a conditional event beside a probe on one node. A test calls condition(), writes the
// probe's members and then reads the answer with ask(), or sends "ask" itself and runs time with
// tick() when a delay is involved. Each call of condition() replaces node and probe, so values
// have to be written after it, not before.
class ConditionalEventTest : public EventLogicFixture {
protected:
    void SetUp() override {
        EventLogicFixture::SetUp();
        // The reference registry and the editor rows are shared by the whole process; clearing
        // them keeps an earlier test's references and warnings out of this one.
        PropertyReferenceManager::instance().clear();
        PropertyReferenceManager::instance().init();
        KestraneTest::clearEditorRows();
    }
    void TearDown() override {
        // The base goes first, so whatever it releases still finds the reference registry filled.
        EventLogicFixture::TearDown();
        PropertyReferenceManager::instance().clear();
        KestraneTest::clearEditorRows();
    }

    // A conditional event of class C on a node with a probe, turning "ask"
    // into "yes" or "no", both recorded; the scene started.
    template <class C>
    C* condition(const char* path, Conditionals::Enum test, typename C::Stored value, f32 delay = 0.0f,
                 const char* cancelEvent = "") {
        freshScene();
        // Tests call condition() repeatedly with the same path. Dropping the level's references
        // makes the path resolve to the new probe and not to the one of the previous scene.
        PropertyReferenceManager::instance().releaseAll(FixedSymbol("temp"));
        node = make("gate");
        probe = addTo<ConditionProbe>(node);
        typename C::Def def;
        // The name shows up in the warning text as "gate:check", which one of the tests looks for.
        def.name = Symbol("check");
        def.event = Symbol("ask");
        def.sendEvent = Symbol("yes");
        def.sendNegativeEvent = Symbol("no");
        def.delay = delay;
        def.cancelEvent = Symbol(cancelEvent);
        def.path = Symbol(path);
        def.condition = test;
        def.value = value;
        C* made = load<C>(node, def);
        // Both answers are recorded before the scene starts, so a send during the start would be
        // noticed too.
        record(node, "yes", "yes");
        record(node, "no", "no");
        startScene(node);
        return made;
    }
    // The answer to one "ask", sent synchronously.
    std::string ask() {
        // Drops what was recorded so far, so the result covers this one question.
        sends.clear();
        send(node, "ask");
        std::string out;
        // Joining the labels exposes wrong counts as well: a doubled send gives "yesyes", both
        // answers give "yesno", and no send gives an empty string.
        for (const std::string& label : labels()) out += label;
        return out;
    }

    // Both are replaced by condition(). Tests that build their own scene set node themselves,
    // since ask() and the sends go to it.
    Node* node = nullptr;
    ConditionProbe* probe = nullptr;
};

TEST_F(ConditionalEventTest, IntegersCompareWithTheirSign) {
    condition<ConditionalEventI32>(":ConditionProbe/level", Conditionals::MoreThan, 3);
    // Compared as unsigned, -1 would be 4294967295 and more than 3, so the last pair would answer
    // "yes".
    for (const auto& [level, answer] : std::vector<std::pair<i32, const char*>>{{4, "yes"}, {3, "no"}, {-1, "no"}}) {
        probe->level = level;
        EXPECT_EQ(ask(), answer) << level;
    }
    condition<ConditionalEventU32>(":ConditionProbe/count", Conditionals::LessThan, 1u);
    // The same check the other way round: read as signed, this value would be -1 and less than 1.
    probe->count = std::numeric_limits<u32>::max();
    EXPECT_EQ(ask(), "no");
    probe->count = 0;
    EXPECT_EQ(ask(), "yes");
    // Condition 7 is no comparison the enumeration names: "not equal".
    condition<ConditionalEventI32>(":ConditionProbe/level", static_cast<Conditionals::Enum>(7), 3);
    probe->level = 3;
    EXPECT_EQ(ask(), "no");
    probe->level = 2;
    EXPECT_EQ(ask(), "yes");
    // An i8 member, kept as u8, compares signed.
    condition<ConditionalEventI8>(":ConditionProbe/small", Conditionals::LessThan, u8{0});
    probe->small = 0xff;  // -1
    EXPECT_EQ(ask(), "yes");
    condition<ConditionalEventU8>(":ConditionProbe/small", Conditionals::LessThan, u8{0});
    // No unsigned byte is below 0, so the answer is "no" whatever the member holds.
    EXPECT_EQ(ask(), "no");
}

TEST_F(ConditionalEventTest, BoolDefaultsFollowTheFlag) {
    freshScene();
    // A definition left as it is asks whether the property equals true, so the event follows the
    // flag without further settings.
    ConditionalEventBool::Def defaults;
    EXPECT_TRUE(defaults.value);
    EXPECT_EQ(defaults.condition, Conditionals::Equal);
    condition<ConditionalEventBool>(":ConditionProbe/flag", Conditionals::Equal, true);
    probe->flag = true;
    EXPECT_EQ(ask(), "yes");
    probe->flag = false;
    EXPECT_EQ(ask(), "no");
}

TEST_F(ConditionalEventTest, NaNHoldsOnlyNotEqual) {
    // NaN compares false with every number under ==, > and <, and true under !=. A "not equal"
    // case confirms that the negative event is not simply the answer to any NaN.
    const struct {
        Conditionals::Enum test;
        const char* answer;
    } cases[] = {{Conditionals::Equal, "no"},
                 {Conditionals::MoreThan, "no"},
                 {Conditionals::LessThan, "no"},
                 {Conditionals::NotEqual, "yes"}};
    for (const auto& c : cases) {
        condition<ConditionalEventF32>(":ConditionProbe/ratio", c.test, 0.0f);
        probe->ratio = std::numeric_limits<f32>::quiet_NaN();
        EXPECT_EQ(ask(), c.answer) << c.test;
    }
}

TEST_F(ConditionalEventTest, SymbolsEqualByIdentityAndOrderByTheirBytes) {
    // The property's word stands on the left: "ant" is less than "bee", so LessThan answers "yes".
    // The pair with "bees" shows that equality takes the whole name and not a prefix.
    const struct {
        Conditionals::Enum test;
        const char* word;
        const char* answer;
    } cases[] = {{Conditionals::LessThan, "ant", "yes"}, {Conditionals::LessThan, "cat", "no"},
                 {Conditionals::MoreThan, "ant", "no"},  {Conditionals::MoreThan, "cat", "yes"},
                 {Conditionals::Equal, "bee", "yes"},    {Conditionals::Equal, "bees", "no"}};
    for (const auto& c : cases) {
        condition<ConditionalEventSymbol>(":ConditionProbe/word", c.test, Symbol("bee"));
        probe->word = Symbol(c.word);
        EXPECT_EQ(ask(), c.answer) << c.test << " " << c.word;
    }
}

TEST_F(ConditionalEventTest, BodyTypeReadsARealBody) {
    freshScene();
    node = make("crate");
    Box2dBody::Def bodyDef;
    bodyDef.bodyType = b2_dynamicBody;
    // The body sits on the same node as the event, since the path names a component and a property
    // but no other node.
    load<Box2dBody>(node, bodyDef);
    ConditionalEventBodyType::Def def;
    def.event = Symbol("ask");
    def.sendEvent = Symbol("yes");
    def.sendNegativeEvent = Symbol("no");
    def.path = Symbol(":Box2dBody/bodyType");
    def.value = b2_dynamicBody;
    ConditionalEventBodyType* test = load<ConditionalEventBodyType>(node, def);
    record(node, "yes", "yes");
    record(node, "no", "no");
    startScene(node);
    EXPECT_EQ(ask(), "yes");
    // The value is read at each trigger, so changing it takes effect without restarting the scene.
    test->value = b2_kinematicBody;
    EXPECT_EQ(ask(), "no");
}

TEST_F(ConditionalEventTest, DelaysSendLaterAndAPositiveTriggerRestartsTheWait) {
    condition<ConditionalEventI32>(":ConditionProbe/level", Conditionals::Equal, 1, 1.0f);
    probe->level = 1;
    send(node, "ask");
    EXPECT_TRUE(sends.empty());
    tick(0.5);
    // The first send was due at 1.0. Asking again at 0.5 moves it to 1.5, and one "yes" arrives
    // instead of two.
    send(node, "ask");
    tick(2.0);
    ASSERT_EQ(labels(), std::vector<std::string>{"yes"});
    EXPECT_DOUBLE_EQ(sends[0].time, 1.5);
}

TEST_F(ConditionalEventTest, RenamingReachesAPendingPositiveButNotAPendingNegativeSend) {
    ConditionalEventI32* test = condition<ConditionalEventI32>(":ConditionProbe/level", Conditionals::Equal, 1, 1.0f);
    // Old and new names are both recorded, so the labels tell which name was used when the delay
    // ran out.
    record(node, "yes2", "yes2");
    record(node, "no2", "no2");
    probe->level = 1;
    send(node, "ask");
    // The positive name is looked up when the delayed send fires, so the change still reaches it.
    test->sendEvent = Symbol("yes2");
    tick(1.5);
    probe->level = 0;
    send(node, "ask");
    // The negative name is fixed when the send is scheduled, so the waiting one goes out as "no".
    test->sendNegativeEvent = Symbol("no2");
    tick(1.5);
    EXPECT_EQ(labels(), (std::vector<std::string>{"yes2", "no"}));
}

TEST_F(ConditionalEventTest, TheCancelEventDropsBothPendingSends) {
    ConditionalEventI32* test =
        condition<ConditionalEventI32>(":ConditionProbe/level", Conditionals::Equal, 1, 1.0f, "hush");
    probe->level = 1;
    send(node, "ask");
    // Turning the answer around leaves the positive send waiting and schedules a negative one
    // beside it, which gives the cancel two sends to drop.
    probe->level = 0;
    send(node, "ask");
    EXPECT_FALSE(test->negativeSendTask().isNull());
    // Half of the delay of 1.0, so both sends are still waiting when "hush" arrives.
    tick(0.5);
    send(node, "hush");
    tick(2.0);
    EXPECT_TRUE(sends.empty());
}

// Every delayed negative result used to schedule one more send and keep only
// the newest handle, so the earlier ones still fired after a cancel, and
// after the component was released.
TEST_F(ConditionalEventTest, ANewDelayedNegativeSendReplacesThePendingOne) {
    ConditionalEventI32* test =
        condition<ConditionalEventI32>(":ConditionProbe/level", Conditionals::Equal, 1, 1.0f, "hush");
    probe->level = 0;
    send(node, "ask");
    tick(0.5);
    send(node, "ask");
    // Runs to 2.5, past both 1.0 and 1.5, so a first send that had not been replaced would show up
    // as a second "no".
    tick(2.0);
    ASSERT_EQ(labels(), std::vector<std::string>{"no"});
    EXPECT_DOUBLE_EQ(sends[0].time, 1.5);

    sends.clear();
    send(node, "ask");
    tick(0.25);
    send(node, "ask");
    // No cancel event is sent here; the removal itself has to drop the pending send.
    node->removeComponent(test, true);
    tick(2.0);
    EXPECT_TRUE(sends.empty());
}

TEST_F(ConditionalEventTest, AnUnresolvedPathWarnsAtEachTriggerUntilAValidOneIsSet) {
    // The probe registers no property called "nothing", so the path cannot resolve.
    ConditionalEventI32* test = condition<ConditionalEventI32>(":ConditionProbe/nothing", Conditionals::Equal, 0);
    // An unresolved property is not treated as a failed comparison: the negative event stays
    // silent too, and each trigger adds one warning row.
    EXPECT_EQ(ask(), "");
    EXPECT_EQ(ask(), "");
    EXPECT_EQ(KestraneTest::editorRowCount(), 2u);
    EXPECT_NE(KestraneTest::lastEditorRowText().find("ConditionalEvent gate:check cant find its property"),
              std::string::npos)
        << KestraneTest::lastEditorRowText();
    test->setPath(Symbol(":ConditionProbe/level"));
    EXPECT_EQ(ask(), "yes");
    EXPECT_EQ(KestraneTest::editorRowCount(), 2u);
}

// A u64 property read into a u32 member's variable overran it; a property of
// another value type now counts as unresolved.
TEST_F(ConditionalEventTest, APropertyOfAnotherValueTypeIsNeverRead) {
    const std::vector<const char*> mistyped = {":ConditionProbe/wide", ":ConditionProbe/flag", ":ConditionProbe/word"};
    for (const char* path : mistyped) {
        SCOPED_TRACE(path);
        KestraneTest::clearEditorRows();
        // The comparison is chosen so that a wrong read would be heard: the flag is false, and a
        // byte of 0 differs from 7 and would answer "yes".
        condition<ConditionalEventU8>(path, Conditionals::NotEqual, u8{7});
        probe->wide = 0x0102030405060708ull;
        EXPECT_EQ(ask(), "");
        EXPECT_EQ(KestraneTest::editorRowCount(), 1u);
    }
}

// The registry drops its level references at unload; the component finds the
// property again instead of reading through the dropped one.
TEST_F(ConditionalEventTest, AReferenceDroppedWithTheLevelIsResolvedAgain) {
    condition<ConditionalEventI32>(":ConditionProbe/level", Conditionals::Equal, 5);
    probe->level = 5;
    EXPECT_EQ(ask(), "yes");
    // Drops the group that condition() also drops, but this time under a component that has
    // already used its reference.
    PropertyReferenceManager::instance().releaseAll(FixedSymbol("temp"));
    EXPECT_EQ(ask(), "yes");
    // Finding the property again counts as normal work, so it must not leave a warning.
    EXPECT_EQ(KestraneTest::editorRowCount(), 0u);
}

TEST_F(ConditionalEventTest, StageThreeWritesThePathIntoAnOwnDefWithoutOne) {
    freshScene();
    node = make("gate");
    addTo<ConditionProbe>(node);
    auto* test = addTo<ConditionalEventI32>(node);
    // Created before the path is set, so the definition has no path of its own until the scene
    // starts.
    auto* own = static_cast<ConditionalEventI32::Def*>(test->createDef());
    test->setOwnDef(own);
    test->setPath(Symbol(":ConditionProbe/level"));
    startScene(node);
    // Reads the definition through the pointer kept from before the start, which shows that the
    // path was written into that same object.
    EXPECT_EQ(own->path, Symbol(":ConditionProbe/level"));
}

} // namespace KestraneTest
