// The sound manager on the silent device in manual mode: volumes and their
// factors, the clock without paused time, what is mixed, groups, sound
// resources and the channel handles that outlive or move under their
// channels.
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <tinyxml.h>
#include "core/ConfigurationManager.h"
#include "platform/FMod/Sound.h"
#include "platform/FMod/SoundManager.h"
#include "platform/System.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

namespace KestraneTest {
namespace {

using TUL::AudioMixer;
using TUL::FixedSymbol;
using TUL::Sound;
using TUL::SoundChannel;
using TUL::SoundManager;
using TUL::Symbol;
using TUL::f32;

// Runs against the shared manager with a device that moves only when a test calls advance, so
// sample counts can be compared exactly. Ends of channels are handed over in update, which the
// tests call themselves.
class SoundMixingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The device is chosen before init so that the manager comes up on it. The output of the
        // restart is captured to keep it out of the test log.
        SoundManager::setDevice(AudioMixer::Device::SilentManual);
        testing::internal::CaptureStdout();
        sound().clear();
        sound().init();
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        // The manager outlives the test, so its sounds and groups are dropped and it is started
        // afresh. The temporary folder still exists here, as it is a member of the fixture.
        sound().clear();
        sound().init();
    }
    static SoundManager& sound() { return SoundManager::instance(); }
    // Writes a WAV file and registers it under the same name. Tests that pass 0 Hz rely on a
    // steady level that is non-zero from its first frame. The manager keeps the sound, so callers
    // do not delete the pointer.
    Sound* makeSound(const char* name, double toneHz, double seconds, int rate, bool loop = false) {
        const std::string path = dir.file(std::string(name) + ".wav");
        EXPECT_TRUE(writeToneWav(path, toneHz, seconds, rate));
        Sound::Definition definition;
        definition.path = FixedSymbol(path.c_str());
        definition.loop = loop;
        return sound().create(FixedSymbol(name), definition);
    }
    // Largest absolute sample from the given index on. The index counts single samples of the
    // interleaved output, not frames. An empty range gives 0.
    static f32 peak(const std::vector<f32>& samples, size_t from = 0) {
        f32 high = 0.0f;
        for (size_t i = from; i < samples.size(); ++i) high = std::max(high, std::fabs(samples[i]));
        return high;
    }
    TempDir dir;
};

TEST_F(SoundMixingTest, VolumesFollowTheirFactorsAndKeepTheSavedValues) {
    // The middle factor applies to music: 0.5 set and 0.8 on top read back as 0.4 from the group,
    // while getMusicVolume still gives the 0.5 that was set. With the factors back at 1 the group
    // reads 0.5 again, so the product is not stored over the setting.
    sound().setMasterVolumes(TUL::V3f(1.0f, 0.8f, 1.0f));
    sound().setGroupVolume(Symbol("music"), 0.5f);
    EXPECT_FLOAT_EQ(0.4f, sound().getGroupVolume(Symbol("music")));
    EXPECT_FLOAT_EQ(0.5f, sound().getMusicVolume());
    sound().setMasterVolumes(TUL::V3f(1.0f));
    EXPECT_FLOAT_EQ(0.5f, sound().getGroupVolume(Symbol("music")));

    sound().setSavedSfxVolume(0.3f);
    // Silencing the group in use must leave the saved volume at 0.3.
    sound().setGroupVolume(Symbol("sfx"), 0.0f);
    EXPECT_FLOAT_EQ(0.3f, sound().savedSfxVolume());
    EXPECT_FLOAT_EQ(0.0f, sound().getGroupVolume(Symbol("sfx")));

    sound().setGroupVolume(Symbol("environment"), 0.5f);
    EXPECT_EQ(0.5f, sound().getGroupVolume(Symbol("environment")));
    // Setting an unknown group creates nothing: reading it back gives 0, not 0.5.
    sound().setGroupVolume(Symbol("nowhere"), 0.5f);
    EXPECT_EQ(0.0f, sound().getGroupVolume(Symbol("nowhere")));

    sound().setMasterFade(0.5f);
    EXPECT_FLOAT_EQ(0.5f, sound().getGroupVolume(Symbol("master")));
}

TEST_F(SoundMixingTest, OptionsKeepTheSavedVolumeNotTheOneInUse) {
    TempHome home;
    // The options folder in the home directory comes from this title, in lower case with hyphens
    // and a leading dot, as the path read below shows.
    TUL::System::setGameName("Kestrane", "Wings of Kestrane");
    TUL::ConfigurationManager& config = TUL::ConfigurationManager::instance();
    config.shutdown();
    config.init();
    testing::internal::CaptureStdout();
    // The sound manager is restarted after the configuration, so that its sfxVolume value belongs
    // to the configuration that is saved below.
    sound().clear();
    sound().init();
    testing::internal::GetCapturedStdout();
    config.setValueText(config.findValue("sfxVolume", "sound"), "0.3");
    EXPECT_FLOAT_EQ(0.3f, sound().savedSfxVolume());
    // The volume in use now differs from the saved one, so the file shows which of the two was
    // written.
    sound().setGroupVolume(Symbol("sfx"), 0.0f);
    ASSERT_TRUE(config.save());
    const std::string options = readAll(home.file(".wings-of-kestrane/Options.xml"));
    const size_t entry = options.find("sfxVolume");
    ASSERT_NE(std::string::npos, entry) << options;
    // Cuts out the rest of the entry's line, so that a 0.3 elsewhere in the file cannot satisfy
    // the check.
    const std::string line = options.substr(entry, options.find('\n', entry) - entry);
    EXPECT_NE(std::string::npos, line.find("0.3")) << line;
    // Shut down while the temporary home still exists.
    config.shutdown();
}

TEST_F(SoundMixingTest, TheClockLeavesThePausedSpanOut) {
    sound().mixer().advance(1000);
    sound().pauseAll();
    // These 2000 frames pass while paused. They count towards the paused total and leave the clock
    // at 1000.
    sound().mixer().advance(2000);
    sound().resumeAll();
    EXPECT_EQ(1000u, sound().dspClock());
    EXPECT_EQ(2000u, sound().pausedTotalSamples());
    EXPECT_EQ(48000u, sound().sampleRate());
    // Half a second at 48000 frames per second is 24000. With false the current clock is not
    // added, which would give 25000.
    EXPECT_EQ(24000u, sound().secondsToDspClock(0.5f, false));
    // With true the result is relative to now. The clock stands at 1000, so 4800 frames earlier
    // lies before zero, and the answer still has to be -4800 / 48000 = -0.1 seconds.
    EXPECT_FLOAT_EQ(-0.1f, sound().dspClockToSeconds(sound().dspClock() - 4800, true));
}

TEST_F(SoundMixingTest, AChannelStartsOnItsSampleAndEndsAfterItsPass) {
    Sound* level = makeSound("level", 0.0, 0.1, 48000);
    SoundChannel channel;
    // Started paused, so the group and the start time are in place before the first sample is
    // mixed.
    level->play(channel, true);
    ASSERT_TRUE(channel.holdsChannel());
    EXPECT_EQ(1, level->playCount);
    EXPECT_FLOAT_EQ(0.1f, channel.length);
    sound().setChannelGroup(channel, Symbol("sfx"));
    // The start is an absolute clock value, not a delay counted from the call.
    const uint64_t start = sound().dspClock() + 300;
    channel.setStartDelay(start);
    channel.setPaused(false);
    sound().mixer().advance(1000);
    const std::vector<f32> out = sound().mixer().mixed();
    size_t first = 0;
    while (first < out.size() && out[first] == 0.0f) ++first;
    // The output holds two samples per frame, so 300 silent frames are 600 zeros before the first
    // sound.
    EXPECT_EQ(300u * 2, first);

    // The sound lasts 4800 frames, so it ends well inside this block. The handle keeps its channel
    // until update takes the end in.
    sound().mixer().advance(48000);
    EXPECT_TRUE(channel.holdsChannel()) << "the end is taken back at the next update";
    sound().update();
    EXPECT_FALSE(channel.holdsChannel());
    EXPECT_EQ(0, level->playCount);
}

TEST_F(SoundMixingTest, PausedOrMutedGroupsAreSilentWhileTheClockRuns) {
    Sound* level = makeSound("level", 0.0, 1.0, 48000, true);
    SoundChannel channel;
    level->play(channel, false);
    // The channel sits in menu while sfx is muted or paused below, so silence proves that a parent
    // group governs its children.
    sound().setChannelGroup(channel, Symbol("menu"));
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0)
            sound().setGroupMute(Symbol("sfx"), true);
        else
            sound().mixer().setGroupPaused(sound().getChannelGroup(Symbol("sfx")), true);
        // Mute and pause on a group must not stop the clock, unlike pauseAll, which holds it.
        const uint64_t before = sound().dspClock();
        sound().mixer().advance(480);
        EXPECT_EQ(before + 480, sound().dspClock());
        EXPECT_EQ(0.0f, peak(sound().mixer().mixed())) << pass;
        // Both are lifted whichever one was set, so the second pass starts from an audible state.
        sound().setGroupMute(Symbol("sfx"), false);
        sound().mixer().setGroupPaused(sound().getChannelGroup(Symbol("sfx")), false);
        sound().mixer().advance(480);
        EXPECT_GT(peak(sound().mixer().mixed()), 0.4f);
    }
}

TEST_F(SoundMixingTest, ALowpassLowersAHighToneAndBypassRestoresIt) {
    Sound* tone = makeSound("tone", 5000.0, 1.0, 48000, true);
    SoundChannel channel;
    tone->play(channel, false);
    sound().setChannelGroup(channel, Symbol("sfx"));
    TUL::SoundChannelGroup* sfx = sound().getChannelGroup(Symbol("sfx"));
    sound().mixer().advance(4800);
    // Skips the first 1000 frames of the block, which keeps the settling of the filter out of the
    // measurements that follow. The open level is measured the same way to stay comparable.
    const f32 open = peak(sound().mixer().mixed(), 2000);
    sound().addDsp(sfx, SoundManager::lowpassEffect, false);
    // The cutoff is a tenth of the 5000 Hz tone, so less than a tenth of the open level may
    // remain.
    sound().setDspParameter(sfx, SoundManager::lowpassEffect, SoundManager::cutoffParameter, 500.0f);
    EXPECT_EQ(500.0f, sound().getDspParameter(sfx, SoundManager::lowpassEffect, SoundManager::cutoffParameter));
    sound().mixer().advance(4800);
    const f32 muffled = peak(sound().mixer().mixed(), 2000);
    // Bypass leaves the effect in the group and must bring the level back to within 0.01 of the
    // open one.
    sound().setDspBypass(sfx, SoundManager::lowpassEffect, true);
    sound().mixer().advance(4800);
    const f32 restored = peak(sound().mixer().mixed(), 2000);
    EXPECT_LT(muffled, open * 0.1f);
    EXPECT_NEAR(open, restored, 0.01f);
}

TEST_F(SoundMixingTest, APositionalChannelFadesWithDistance) {
    Sound* level = makeSound("level", 0.0, 1.0, 48000, true);
    SoundChannel channel;
    level->play(channel, false);
    // The listener is at the origin. The first position is inside the minimum distance of 10, the
    // second at 500 is far beyond the maximum of 100.
    channel.set3DMinMaxDistance(10.0f, 100.0f);
    sound().setListenerAttributes(TUL::V2f(0.0f), TUL::V2f(0.0f), 0);
    channel.set3DPosition(TUL::V2f(0.0f, 0.0f));
    sound().mixer().advance(480);
    const f32 near = peak(sound().mixer().mixed());
    channel.set3DPosition(TUL::V2f(0.0f, 500.0f));
    // The steady level has no peaks of its own, so a lower reading comes from the distance alone.
    sound().mixer().advance(480);
    const f32 far = peak(sound().mixer().mixed());
    EXPECT_GT(near, 0.0f);
    EXPECT_LT(far, near * 0.5f);
}

TEST_F(SoundMixingTest, AGroupMovingTowardsTheListenerPlaysFaster) {
    Sound* level = makeSound("level", 0.0, 0.1, 48000);
    sound().createGroup(Symbol("mover"), Symbol("environment"), false);
    sound().setListenerAttributes(TUL::V2f(0.0f), TUL::V2f(0.0f), 0);
    for (const float speed : {0.0f, 100.0f}) {
        SCOPED_TRACE(speed);
        // The group is at x = 500 and the listener at the origin, so a negative x velocity brings
        // it closer. The first pass at speed 0 is the control.
        sound().setGroup3DAttributes(TUL::V2f(500.0f, 0.0f), TUL::V2f(-speed, 0.0f), Symbol("mover"));
        SoundChannel channel;
        level->play(channel, false);
        sound().setChannelGroup(channel, Symbol("mover"));
        // At normal speed 300 of the 4800 frames are still to come after this block. The channel
        // can only be finished if the pitch rose above 4800 / 4500, about 1.07.
        sound().mixer().advance(4500);
        sound().update();
        EXPECT_EQ(speed > 0.0f, !channel.holdsChannel()) << "4800 frames end early only when pitched up";
        // In the unpitched pass the channel is still playing, so it is stopped and released before
        // the next pass.
        channel.stop();
        channel.reset();
    }
}

TEST_F(SoundMixingTest, ALongFileNameIsRefusedWholeAndSavedBackAsRead) {
    // A name too long to be opened. It must not be cut to a shorter path that might name another
    // file.
    const std::string longName(3000, 'w');
    TiXmlElement element("sound");
    element.SetAttribute("name", "long");
    element.SetAttribute("filename", (longName + ".wav").c_str());
    testing::internal::CaptureStdout();
    std::unique_ptr<Sound::Definition> definition(SoundManager::parseDefinition(element, "/pkg/sounds/", "/base/sounds/"));
    // The scope is what writeDefinitions selects by further down.
    definition->scope = FixedSymbol("level");
    Sound* made = sound().create(FixedSymbol("long"), *definition);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, made);
    // The sound exists so that its definition can be saved, but it has no samples, and playing it
    // leaves the handle empty.
    EXPECT_FALSE(made->hasData());
    SoundChannel channel;
    made->play(channel, false);
    EXPECT_FALSE(channel.holdsChannel());
    TiXmlElement root("root");
    sound().writeDefinitions(root, FixedSymbol("level"));
    ASSERT_NE(nullptr, root.FirstChildElement("sound"));
    EXPECT_EQ(longName + ".wav", root.FirstChildElement("sound")->Attribute("filename"));
}

TEST_F(SoundMixingTest, ChannelOperations) {
    // The rate differs from the mixer's 48000, which shows that the frequency starts from the rate
    // of the file.
    Sound* level = makeSound("slow", 0.0, 2.0, 22050);
    SoundChannel channel;
    level->play(channel, true);
    // Zero and negative pitches are ignored, so the frequency stays at 22050. A pitch of 2 doubles
    // it to 44100.
    channel.setPitch(0.0f);
    channel.setPitch(-1.0f);
    EXPECT_EQ(22050.0f, channel.frequency());
    channel.setPitch(2.0f);
    EXPECT_EQ(44100.0f, channel.frequency());
    // The value read back is a thousandth of the one set, with the fraction dropped: 1500 gives 1
    // and 999 gives 0.
    channel.setPosition(1500.0f);
    EXPECT_EQ(1u, channel.positionMs());
    channel.setPosition(999.0f);
    EXPECT_EQ(0u, channel.positionMs());
    EXPECT_EQ(0x00400050u, channel.mode());
    // Switching 3D off clears 0x00400010 and sets 0x8, while 0x40 stays. Switching it on again
    // restores the exact earlier mode.
    channel.set3D(false);
    EXPECT_EQ(0x48u, channel.mode());
    channel.set3D(true);
    EXPECT_EQ(0x00400050u, channel.mode());
    sound().setSpeakerType(channel, Sound::drcAndTv);
    EXPECT_FALSE(channel.isMuted());
    // Output to drc alone mutes the channel, while drcAndTv leaves it audible.
    sound().setSpeakerType(channel, Sound::drc);
    EXPECT_TRUE(channel.isMuted());
}

TEST_F(SoundMixingTest, TheEngineGroupsAndUserGroups) {
    const char* names[] = {"master", "sfx", "menu", "environment", "music", "video"};
    for (const char* name : names) {
        ASSERT_NE(nullptr, sound().getChannelGroup(Symbol(name))) << name;
        EXPECT_EQ(Symbol(name), sound().groupName(sound().getChannelGroup(Symbol(name))));
    }
    TUL::SoundChannelGroup* sfx = sound().getChannelGroup(Symbol("sfx"));
    // Creating a group under an engine name is a no-op: the pointer stays the same and the group
    // does not become a user group, so reset will not remove it.
    sound().createGroup(Symbol("sfx"), Symbol("master"), false);
    EXPECT_EQ(sfx, sound().getChannelGroup(Symbol("sfx")));
    EXPECT_FALSE(sound().isUserGroup(sfx));
    sound().createGroup(Symbol("gusts"), Symbol("environment"), false);
    ASSERT_NE(nullptr, sound().getChannelGroup(Symbol("gusts")));
    // Drops the user group and keeps the six engine groups.
    sound().reset();
    EXPECT_EQ(nullptr, sound().getChannelGroup(Symbol("gusts")));
    for (const char* name : names) EXPECT_NE(nullptr, sound().getChannelGroup(Symbol(name))) << name;

    sound().setVideoMode(true);
    // The repeated call must leave the same state: sfx and music paused, video running.
    sound().setVideoMode(true);
    AudioMixer& mixer = sound().mixer();
    EXPECT_TRUE(mixer.groupPaused(sound().getChannelGroup(Symbol("sfx"))));
    EXPECT_TRUE(mixer.groupPaused(sound().getChannelGroup(Symbol("music"))));
    EXPECT_FALSE(mixer.groupPaused(sound().getChannelGroup(Symbol("video"))));
}

TEST_F(SoundMixingTest, HandlesMayMoveOrDieWhileTheirChannelsPlayOrEnd) {
    Sound* level = makeSound("short", 0.0, 0.01, 48000);
    {
        // A list of handles that grows while its channels play and end.
        std::vector<SoundChannel> handles;
        for (int i = 0; i < 40; ++i) {
            // Growing the vector moves handles whose channels are already playing, so each channel
            // has to follow its handle to the new address.
            handles.emplace_back();
            level->play(handles.back(), false);
        }
        // The sound is 480 frames long, so 4800 frames end the channels. The play count falls back
        // to 0 at the update.
        sound().mixer().advance(4800);
        sound().update();
        for (const SoundChannel& handle : handles) EXPECT_FALSE(handle.holdsChannel());
        EXPECT_EQ(0, level->playCount);
    }
    {
        // An owner gone with an end pending.
        auto owner = std::make_unique<SoundChannel>();
        level->play(*owner, false);
        sound().mixer().advance(4800);
        // The handle dies after its channel has ended but before update delivers that end. The end
        // then has no handle to go to, yet the sound's play count must still drop.
        owner.reset();
        sound().update();
        EXPECT_EQ(0, level->playCount);
    }
    // Playing into a handle that still holds a channel: the old channel's
    // late end must not free the new one.
    Sound* loop = makeSound("loop", 0.0, 0.5, 48000, true);
    SoundChannel handle;
    level->play(handle, false);
    sound().mixer().advance(4800);
    // The old end is still pending when the handle takes its new channel. At the update the count
    // of the first sound drops while the handle keeps the loop.
    loop->play(handle, false);
    sound().update();
    EXPECT_TRUE(handle.holdsChannel());
    EXPECT_EQ(0, level->playCount);
    handle.stop();
    handle.reset();
    EXPECT_EQ(0, loop->playCount);

    // A sound unloaded under its channel leaves the handle free.
    level->play(handle, false);
    sound().unload(FixedSymbol("short"));
    EXPECT_FALSE(handle.holdsChannel());
    // Nothing of the deleted sound is reachable through the handle.
    EXPECT_EQ(0u, handle.channelId());
    EXPECT_EQ(TUL::Symbol(), handle.soundName());
    // The handle holds no channel now, so this has nothing to act on, and the update below has no
    // end left to deliver for the deleted sound.
    handle.setVolume(0.5f);
    sound().mixer().advance(4800);
    sound().update();

    // Clearing with ends pending calls nothing back.
    loop->play(handle, false);
    // Stopping leaves an end waiting for the next update. Clear comes first, drops it and empties
    // the handle.
    handle.stop();
    sound().clear();
    EXPECT_FALSE(handle.holdsChannel());
}

TEST_F(SoundMixingTest, SoundElementsLoadAndSaveAsWritten) {
    ASSERT_EQ(0, mkdir(dir.file("pkg").c_str(), 0755));
    ASSERT_EQ(0, mkdir(dir.file("pkg/sounds").c_str(), 0755));
    ASSERT_EQ(0, mkdir(dir.file("base").c_str(), 0755));
    ASSERT_EQ(0, mkdir(dir.file("base/sounds").c_str(), 0755));
    // One file lies only in the package folder and one only in the base folder, so the path of
    // beta shows that the base folder is tried when the package has no such file.
    ASSERT_TRUE(writeToneWav(dir.file("pkg/sounds/a.wav"), 0.0, 0.1, 48000));
    ASSERT_TRUE(writeToneWav(dir.file("base/sounds/b.wav"), 0.0, 0.1, 48000));
    const std::string package = dir.file("pkg/sounds/");
    const std::string base = dir.file("base/sounds/");
    // Attributes stand in the order in which they are written back, because the text is compared
    // whole at the end.
    const char* text =
        "<root><sound name=\"alpha\" filename=\"a.wav\" loop=\"true\" />"
        "<sound name=\"beta\" filename=\"b.wav\" stream=\"true\" />"
        "<sound filename=\"missing.wav\" loop=\"true\" stream=\"true\" forceSoftware=\"true\" /></root>";
    TiXmlDocument in;
    in.Parse(text);
    testing::internal::CaptureStdout();
    for (const TiXmlElement* e = in.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
        // An element without a name is filed under its file name.
        const char* name = e->Attribute("name") ? e->Attribute("name") : e->Attribute("filename");
        Sound::Definition* definition = SoundManager::parseDefinition(*e, package.c_str(), base.c_str());
        definition->scope = FixedSymbol("level");
        // parseDefinition hands over a raw pointer, and the manager owns it from here on. The
        // scope is set first because the pointer is given away.
        sound().addDefinition(FixedSymbol(name), std::unique_ptr<Sound::Definition>(definition));
    }
    // The sounds are looked up only after refresh, since adding a definition just files it.
    sound().refresh();
    testing::internal::GetCapturedStdout();
    Sound* alpha = sound().find(FixedSymbol("alpha"));
    Sound* beta = sound().find(FixedSymbol("beta"));
    Sound* missing = sound().find(FixedSymbol("missing.wav"));
    ASSERT_TRUE(alpha && beta && missing);
    // Compared with the plain 0x00400050 in ChannelOperations, loop adds 0x2 and stream adds 0x80.
    // The third sound has both and so ends in D2; forceSoftware adds nothing.
    EXPECT_EQ(0x00400052u, alpha->mode());
    EXPECT_EQ(0x004000D0u, beta->mode());
    EXPECT_EQ(0x004000D2u, missing->mode());
    EXPECT_STREQ(dir.file("base/sounds/b.wav").c_str(), beta->path.c_str());
    SoundChannel channel;
    missing->play(channel, false);
    EXPECT_FALSE(channel.holdsChannel());
    beta->play(channel, false);
    sound().mixer().advance(480);
    EXPECT_GT(peak(sound().mixer().mixed()), 0.4f) << "a stream plays";

    TiXmlDocument out;
    auto* root = new TiXmlElement("root");
    // The document takes ownership of the root element, so it is not deleted here.
    out.LinkEndChild(root);
    sound().writeDefinitions(*root, FixedSymbol("level"));
    TiXmlPrinter printer;
    // Without indents and line breaks the output is a single line like the text above.
    printer.SetIndent("");
    printer.SetLineBreak("");
    out.Accept(&printer);
    // The element without a name is written back under the name it was
    // filed under; everything else as it was read.
    std::string expected = text;
    // The 15 characters replaced are the length of the search text. It matches the third element
    // alone, since the other two begin with a name.
    expected.replace(expected.find("<sound filename"), 15, "<sound name=\"missing.wav\" filename");
    EXPECT_EQ(expected, printer.CStr());
}

} // namespace
} // namespace KestraneTest
