// The mute channel group on the silent device: a group's mute follows the
// engine's pause through "pauseToggled", the right way round for
// "activeInPause", whatever the component's activation.
#include <gtest/gtest.h>
#include <tinyxml.h>
#include "ChannelGroupTestSupport.h"
#include "components/audio/MuteChannelGroup.h"

namespace KestraneTest {
namespace {

// Places mute components on channel groups, switches the engine's pause on and off and reads the
// groups' mute state. A group is muted when the pause state differs from activeInPause. The
// component writes that state at the scene's start and again on each pause change, and not in
// between, which explains what the tests of renaming, releasing and sharing a group expect. The
// mute belongs to the group and outlasts the component that set it.
class MuteChannelGroupTest : public ChannelGroupFixture {
protected:
    void TearDown() override {
        // Some tests end in the pause, so the engine is set running again before the base fixture
        // takes the scene down.
        engine.setPaused(false);
        ChannelGroupFixture::TearDown();
    }
    MuteChannelGroup* mute(const char* groupName, bool activeInPause, bool active = true,
                           const char* nodeName = "mute") {
        MuteChannelGroup::Def def;
        def.channelGroup = Symbol(groupName);
        def.activeInPause = activeInPause;
        def.active = active;
        return place<MuteChannelGroup>(def, nodeName);
    }
    static constexpr const char* engineGroups[] = {"master", "sfx", "menu", "environment", "music", "video"};
};

TEST_F(MuteChannelGroupTest, TheGroupIsMutedExactlyWhenThePauseDiffersFromActiveInPause) {
    struct Case {
        bool activeInPause;
        bool active;
        bool mutedRunning;
        bool mutedPaused;
    };
    const Case cases[] = {
        {false, true, false, true},
        {true, true, true, false},
        // An inactive component follows the pause all the same.
        {false, false, false, true},
        {true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "activeInPause " << c.activeInPause << ", active " << c.active);
        MuteChannelGroup* m = mute("environment", c.activeInPause, c.active);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(c.active, m->isActive());
        EXPECT_EQ(c.mutedRunning, muted("environment")) << "from the scene's start";
        engine.setPaused(true);
        EXPECT_EQ(c.mutedPaused, muted("environment"));
        engine.setPaused(false);
        EXPECT_EQ(c.mutedRunning, muted("environment"));
        // A second round of pausing shows that the mute is set from the pause state each time and
        // does not drift after the first change.
        engine.setPaused(true);
        EXPECT_EQ(c.mutedPaused, muted("environment"));
        engine.setPaused(false);
        remove(m);
        // Removing the component leaves the mute as it is. The cases with activeInPause true end
        // muted, so the group is opened by hand for the next case.
        sound().setGroupMute(Symbol("environment"), false);
    }
}

TEST_F(MuteChannelGroupTest, AGroupTheSoundManagerDoesNotHaveChangesNothing) {
    for (const char* name : {"", "nowhere"}) {
        SCOPED_TRACE(name);
        // With activeInPause true the start would mute at once, and so would the return from the
        // pause, if the name led to any group.
        MuteChannelGroup* m = mute(name, true);
        engine.setPaused(true);
        engine.setPaused(false);
        for (const char* groupName : engineGroups) EXPECT_FALSE(muted(groupName)) << groupName;
        EXPECT_EQ(nullptr, group(name));
        remove(m);
    }
}

TEST_F(MuteChannelGroupTest, ANewGroupNameLeavesTheFormerGroupAndCountsFromTheNextPauseChange) {
    MuteChannelGroup* m = mute("sfx", false);
    engine.setPaused(true);
    ASSERT_TRUE(muted("sfx"));
    ASSERT_TRUE(m->findProperty("channelGroup")->setValue(m, Symbol("music")));
    EXPECT_TRUE(muted("sfx"));
    EXPECT_FALSE(muted("music")) << "writing the name only stores it";
    // This change is the first to use the new name: it writes "not muted" to "music", and nothing
    // writes to "sfx" any more.
    engine.setPaused(false);
    EXPECT_TRUE(muted("sfx")) << "the former group is left as it was";
    EXPECT_FALSE(muted("music"));
    engine.setPaused(true);
    EXPECT_TRUE(muted("music"));
}

TEST_F(MuteChannelGroupTest, ReleaseLeavesTheGroupMutedAndStopsFollowing) {
    MuteChannelGroup* m = mute("sfx", false);
    engine.setPaused(true);
    ASSERT_TRUE(muted("sfx"));
    remove(m);
    EXPECT_TRUE(muted("sfx"));
    engine.setPaused(false);
    EXPECT_TRUE(muted("sfx")) << "a released component hears no pause change";
}

TEST_F(MuteChannelGroupTest, OfTwoComponentsOnOneGroupTheLastToRunDecides) {
    mute("sfx", false, true, "first");
    EXPECT_FALSE(muted("sfx"));
    mute("sfx", true, true, "second");
    EXPECT_TRUE(muted("sfx")) << "the second one's start ran last";
    // A send reaches the newest listener first, so the first one connected
    // has the last word on every pause change.
    engine.setPaused(true);
    // On pausing, the second component runs first and unmutes, then the first one mutes. On
    // resuming, the second mutes and the first unmutes, so the result matches the first component
    // alone.
    EXPECT_TRUE(muted("sfx"));
    engine.setPaused(false);
    EXPECT_FALSE(muted("sfx"));
}

TEST_F(MuteChannelGroupTest, ALevelElementSetsGroupAndDirection) {
    TiXmlDocument document;
    document.Parse("<MuteChannelGroup channelGroup=\"menu\" activeInPause=\"true\" />");
    ASSERT_TRUE(document.RootElement());
    Node* node = make("fromLevel");
    auto* m = addTo<MuteChannelGroup>(node);
    // The definition comes straight from the XML element, and the scene starts only afterwards,
    // because the start already mutes by the group and direction read here.
    m->loadDef(document.RootElement());
    startScene(node);
    EXPECT_EQ(Symbol("menu"), m->channelGroup);
    EXPECT_TRUE(m->activeInPause);
    EXPECT_TRUE(muted("menu")) << "heard only in the pause";
    engine.setPaused(true);
    EXPECT_FALSE(muted("menu"));
}

} // namespace
} // namespace KestraneTest
