// The value displays: the label they bind, the property or configuration
// text they write into it every frame, and what they do when the path, the
// entry, the label or the shown object is missing or gone.
#include <gtest/gtest.h>
#include <string>
#include "TextLabelTestSupport.h"
#include "components/logic/Timer.h"
#include "components/ui/LocalizedLabel.h"
#include "components/ui/ShowValue.h"
#include "core/ConfigurationManager.h"

namespace {

using namespace TUL;
using KestraneTest::TextLabelFixture;

// The three pointers refer to the tree built by the latest display() call and dangle once
// Node::destroyAll() has run, so a test that loops must call display() again before using them.
class ShowValueTest : public TextLabelFixture {
protected:
    void SetUp() override {
        TextLabelFixture::SetUp();
        // The configuration manager is one object for the whole process, so it is shut down on
        // both sides of a test to keep one test's entries out of the next.
        ConfigurationManager::instance().shutdown();
    }
    void TearDown() override {
        TextLabelFixture::TearDown();
        // This runs after the base TearDown, which destroys the nodes, so no display is left that
        // could still read an entry.
        ConfigurationManager::instance().shutdown();
    }

    // A display node with a plain label showing "own" and a child "clock"
    // whose timer's f32 "duration" the path can name.
    template <class Display> Display* display(typename Display::Def def = typename Display::Def()) {
        // The display type can't be deduced from the argument and has to be named in the call.
        // Nothing is started here: tests call startTree() themselves, which leaves them room to
        // set a path or add nodes before stage 3.
        hud = make("hud");
        BitmapFontLabel::Def labelDef;
        labelDef.uppercase = false;
        labelDef.text = "own";
        label = labelOn<BitmapFontLabel>(hud, labelDef);
        Timer::Def timerDef;
        timerDef.duration = 60.0f;
        timer = load<Timer>(make("clock", hud), timerDef);
        Display* shown = load<Display>(hud, def);
        return shown;
    }
    static ShowPropertyValue::Def pathDef(const char* path) {
        ShowPropertyValue::Def def;
        def.path = Symbol(path);
        return def;
    }
    // The expected text comes from the timer's own property rather than a literal, so the
    // comparisons don't depend on how a float is formatted.
    std::string durationText() const {
        std::string text;
        EXPECT_TRUE(timer->findProperty("duration")->toText(timer, text));
        return text;
    }
    // A null section files the entry outside any section, where a display with an empty group
    // finds it. Calling this again for the same name replaces the text, as the step from "7" to
    // "8" in the inactive-display test relies on.
    static void setEntry(const char* name, const char* section, const char* text) {
        ConfigurationManager& configuration = ConfigurationManager::instance();
        configuration.setValueText(configuration.addValue(name, section, Symbol(), true, false), text);
    }

    Node* hud = nullptr;
    BitmapFontLabel* label = nullptr;
    Timer* timer = nullptr;
};

TEST_F(ShowValueTest, APropertysTextFormIsWrittenEveryFrameBeforeTheLabelsDraw) {
    display<ShowPropertyValue>(pathDef("owner.clock:Timer/duration"));
    startTree(hud);
    frame();
    const std::string before = durationText();
    EXPECT_EQ(before, label->text());
    timer->setDuration(12.5f);
    EXPECT_EQ(before, label->text()) << "not before the next phase 512";
    // Taken before the second frame, so the difference of one afterwards belongs to that frame
    // alone.
    const u32 queuedBefore = queued(*camera);
    frame();
    EXPECT_EQ(durationText(), label->text());
    EXPECT_NE(before, label->text());
    // The vertices match a fresh layout of the new text only if the write came before the label
    // built its glyphs in this frame; a later write would leave the old glyphs.
    EXPECT_EQ(layoutOf(*label, durationText()), built(*label));
    EXPECT_EQ(queuedBefore + 1, queued(*camera)) << "drawn in the same frame";
}

TEST_F(ShowValueTest, AnEmptyOrUnresolvedPathLeavesTheLabelsText) {
    // The three paths fail at different points: nothing to resolve, a node that doesn't exist, and
    // a real timer without the named property.
    for (const char* path : {"", "nowhere:Timer/duration", "owner.clock:Timer/noSuchProperty"}) {
        SCOPED_TRACE(path);
        ShowPropertyValue* shown = display<ShowPropertyValue>(pathDef(path));
        startTree(hud);
        frame();
        EXPECT_EQ(nullptr, shown->reference());
        EXPECT_EQ("own", label->text());
        // The next pass builds another root called "hud", so this one has to go first.
        Node::destroyAll();
    }
}

TEST_F(ShowValueTest, APathIsResolvedFromStageThreeOnAndAtOnceAfterIt) {
    ShowPropertyValue* shown = display<ShowPropertyValue>();
    shown->findProperty("path")->fromText(shown, "owner.clock:Timer/duration");
    EXPECT_EQ(nullptr, shown->reference()) << "only stored before stage 3";
    EXPECT_EQ(Symbol("owner.clock:Timer/duration"), shown->path());
    // Raising the components to stage 3 is what resolves the stored path; no frame is needed for
    // the reference to exist.
    startTree(hud);
    ASSERT_NE(nullptr, shown->reference());
    frame();
    EXPECT_EQ(durationText(), label->text());

    shown->findProperty("path")->fromText(shown, "owner.clock:Timer/alarmWarningDuration");
    ASSERT_NE(nullptr, shown->reference()) << "resolved at once";
    frame();
    std::string warning;
    timer->findProperty("alarmWarningDuration")->toText(timer, warning);
    EXPECT_EQ(warning, label->text());
}

TEST_F(ShowValueTest, AConfigurationEntryShowsItsTextAndAMissingOneNothing) {
    setEntry("volume", nullptr, "7");
    setEntry("volume", "audio", "11");
    // A missing entry writes an empty text over "own", unlike an unresolved property path, which
    // leaves the label alone. The same name in two sections must give two different texts, "7" and
    // "11".
    struct Row {
        const char* entry;
        const char* group;
        const char* text;
    } rows[] = {
        {"volume", "", "7"}, {"volume", "audio", "11"}, {"volume", "noSection", ""}, {"noEntry", "audio", ""},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.group) + "/" + row.entry);
        ShowConfigurationValue::Def def;
        def.entry = Symbol(row.entry);
        def.group = Symbol(row.group);
        ShowConfigurationValue* shown = display<ShowConfigurationValue>(def);
        startTree(hud);
        frame();
        EXPECT_EQ(row.text, label->text());
        // A changed entry is read at the next frame.
        shown->findProperty("group")->fromText(shown, "audio");
        // Setting the properties doesn't touch the label: it still shows the row's text until the
        // next frame writes "11".
        shown->findProperty("entry")->fromText(shown, "volume");
        EXPECT_EQ(row.text, label->text());
        frame();
        EXPECT_EQ("11", label->text());
        Node::destroyAll();
    }
}

// The first label in component order, derived types included and their own
// setText applied; a child's label is not used.
TEST_F(ShowValueTest, TheFirstLabelOfTheOwnNodeGetsTheTextThroughItsOwnSetter) {
    // "title" is a key of the fixture's test language, which maps it to "Kestrane". Seeing
    // "Kestrane" in the first label shows that the text went through LocalizedLabel's own setter,
    // since a plain write would leave "title".
    setEntry("greeting", nullptr, "title");
    Node* node = make("hud");
    LocalizedLabel* first = labelOn<LocalizedLabel>(node);
    BitmapFontLabel::Def plain;
    plain.text = "second";
    BitmapFontLabel* second = labelOn<BitmapFontLabel>(node, plain);
    plain.text = "child";
    BitmapFontLabel* child = labelOn<BitmapFontLabel>(make("below", node), plain);
    ShowConfigurationValue::Def def;
    def.entry = Symbol("greeting");
    ShowConfigurationValue* shown = load<ShowConfigurationValue>(node, def);
    startTree(node);
    EXPECT_EQ(first, shown->label());
    frame();
    EXPECT_EQ("Kestrane", first->text());
    EXPECT_EQ("second", second->text());
    EXPECT_EQ("child", child->text());
}

TEST_F(ShowValueTest, AnInactiveDisplayStopsAndWritesAgainWhenReactivated) {
    setEntry("volume", nullptr, "7");
    ShowConfigurationValue::Def def;
    def.entry = Symbol("volume");
    ShowConfigurationValue* shown = display<ShowConfigurationValue>(def);
    startTree(hud);
    frame();
    ASSERT_EQ("7", label->text());
    shown->setActive(false);
    // The entry changes while the display is inactive, so a label still showing "7" after the
    // frame proves that nothing was written.
    setEntry("volume", nullptr, "8");
    frame();
    EXPECT_EQ("7", label->text());
    shown->setActive(true);
    frame();
    EXPECT_EQ("8", label->text());
}

TEST_F(ShowValueTest, ALongTextFormIsShownWhole) {
    ShowPropertyValue* shown = display<ShowPropertyValue>(pathDef("owner.source:BitmapFontLabel/text"));
    std::string longText;
    // Thirty times ten characters give 300, long enough to expose a short fixed buffer on the way
    // to the label.
    for (int i = 0; i < 30; ++i) longText += "0123456789";
    BitmapFontLabel::Def sourceDef;
    sourceDef.text = longText;
    // The source node is made after the display but before startTree(), in time for the path to
    // resolve at stage 3.
    labelOn<BitmapFontLabel>(make("source", hud), sourceDef);
    startTree(hud);
    ASSERT_NE(nullptr, shown->reference());
    frame();
    EXPECT_EQ(300u, label->text().size());
    EXPECT_EQ(longText, label->text());
}

TEST_F(ShowValueTest, AGoneObjectOrLabelIsWrittenNoMore) {
    ShowPropertyValue* shown = display<ShowPropertyValue>(pathDef("owner.clock:Timer/duration"));
    startTree(hud);
    frame();
    const std::string last = label->text();
    timer->getNode()->removeComponent(timer, true);
    frame();
    EXPECT_EQ(last, label->text()) << "the shown component's last text stays";

    // The label removed, and another one taking its slot: neither is written.
    shown->setPath(Symbol("owner.clock/name"));
    // The path now names a property of a node that is still alive, so only the missing label can
    // hold the write back. The handle is copied first because label dangles after the removal.
    const PoolHandle removed = label->handle();
    hud->removeComponent(label, true);
    EXPECT_EQ(nullptr, shown->label());
    frame();
    BitmapFontLabel::Def otherDef;
    otherDef.text = "other";
    BitmapFontLabel* other = labelOn<BitmapFontLabel>(make("elsewhere"), otherDef);
    // The check below means something only if the new label sits in the freed slot: a display that
    // remembered just the slot index would then write into it.
    ASSERT_EQ(removed.index(), other->handle().index());
    frame();
    EXPECT_EQ("other", other->text());
}

TEST_F(ShowValueTest, ANodeWithoutALabelSaysSoOnceAndNothingIsWritten) {
    Node* node = make("bare");
    ShowConfigurationValue* shown = load<ShowConfigurationValue>(node, ShowConfigurationValue::Def());
    // Capturing starts before startTree() so that a message given during the init stages is caught
    // as well. Two frames follow to show that it isn't repeated.
    testing::internal::CaptureStdout();
    startTree(node);
    frame();
    frame();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, shown->label());
    const std::string message = "has no label";
    const std::size_t at = output.find(message);
    ASSERT_NE(std::string::npos, at) << output;
    EXPECT_EQ(std::string::npos, output.find(message, at + 1)) << output;
}

} // namespace
