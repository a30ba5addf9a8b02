// The sound manager's stand-in as the level states use it: channel groups
// under parents, effects per group with their bypass and parameters beside
// the built-in lowpass and pitch, the master fade and the listener count,
// and sounds played into channels that record what they are given.
#include <gtest/gtest.h>

#include "platform/FMod/Sound.h"
#include "platform/FMod/SoundManager.h"

namespace KestraneTest {
namespace {

using TUL::FixedSymbol;
using TUL::SoundChannel;
using TUL::SoundManager;
using TUL::Symbol;

class SoundManagerStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        sound().clear();
        sound().init();
    }
    void TearDown() override {
        sound().clear();
        sound().init();
    }
    static SoundManager& sound() { return SoundManager::instance(); }
};

TEST_F(SoundManagerStandInTest, TheMusicAndEffectVolumesAreTheirGroupsSettings) {
    EXPECT_FLOAT_EQ(1.0f, sound().getMusicVolume());
    EXPECT_FLOAT_EQ(1.0f, sound().getSfxVolume());
    sound().setMusicVolume(0.7f);
    sound().setSfxVolume(0.25f);
    EXPECT_FLOAT_EQ(0.7f, sound().getMusicVolume());
    EXPECT_FLOAT_EQ(0.25f, sound().getSfxVolume());
    EXPECT_FLOAT_EQ(0.7f, sound().groupSetting(Symbol(FixedSymbol("music"))));
    EXPECT_FLOAT_EQ(0.7f, sound().getGroupVolume(Symbol(FixedSymbol("music"))));
    EXPECT_FLOAT_EQ(0.25f, sound().getGroupVolume(Symbol(FixedSymbol("sfx"))));
    EXPECT_FLOAT_EQ(1.0f, sound().getGroupVolume(Symbol(FixedSymbol("master"))));
}

TEST_F(SoundManagerStandInTest, GroupsAreMadeUnderTheirParentsOnce) {
    for (const char* fixed : {"master", "sfx", "music", "environment"})
        EXPECT_NE(nullptr, sound().getChannelGroup(Symbol(FixedSymbol(fixed)))) << fixed;
    TUL::SoundChannelGroup* wind = sound().createChannelGroup(Symbol(FixedSymbol("windFlight")), Symbol(FixedSymbol("sfx")), false);
    ASSERT_NE(nullptr, wind);
    EXPECT_EQ(FixedSymbol("sfx"), wind->parent);
    EXPECT_EQ(wind, sound().createChannelGroup(Symbol(FixedSymbol("windFlight")), Symbol(FixedSymbol("music")), false));
    EXPECT_EQ(FixedSymbol("sfx"), wind->parent);
    // A missing parent is made under "master"; no name, no group.
    TUL::SoundChannelGroup* deep = sound().createChannelGroup(Symbol(FixedSymbol("gusts")), Symbol(FixedSymbol("weather")), false);
    ASSERT_NE(nullptr, deep);
    EXPECT_EQ(FixedSymbol("weather"), deep->parent);
    EXPECT_EQ(FixedSymbol("master"), sound().getChannelGroup(Symbol(FixedSymbol("weather")))->parent);
    EXPECT_EQ(nullptr, sound().createChannelGroup(Symbol(), Symbol(), false));
}

TEST_F(SoundManagerStandInTest, EffectsKeepTheirBypassAndParametersBesideTheBuiltInOnes) {
    TUL::SoundChannelGroup* music = sound().getChannelGroup(Symbol(FixedSymbol("music")));
    EXPECT_EQ(nullptr, sound().getDsp(music, SoundManager::lowpassEffect));
    // Without an added lowpass the built-in one answers.
    sound().setDspParameter(music, SoundManager::lowpassEffect, SoundManager::lowpassCutoffParameter, 900.0f);
    EXPECT_FLOAT_EQ(900.0f, music->lowpassCutoff);
    EXPECT_FLOAT_EQ(900.0f, sound().getDspParameter(music, SoundManager::lowpassEffect, 0));

    TUL::SoundDsp* eq = sound().addDsp(music, SoundManager::parametricEqEffect, false);
    ASSERT_NE(nullptr, eq);
    EXPECT_EQ(SoundManager::parametricEqEffect, eq->effect);
    sound().setDspParameter(music, SoundManager::parametricEqEffect, 1, 4515.0f);
    sound().setDspBypass(music, SoundManager::parametricEqEffect, true);
    EXPECT_FLOAT_EQ(4515.0f, sound().getDspParameter(music, SoundManager::parametricEqEffect, 1));
    EXPECT_FLOAT_EQ(0.0f, sound().getDspParameter(music, SoundManager::parametricEqEffect, 2));
    EXPECT_TRUE(sound().getDsp(music, SoundManager::parametricEqEffect)->bypass);
    // An added lowpass takes the values too; reading prefers it.
    sound().addDsp(music, SoundManager::lowpassEffect, true);
    sound().setDspParameter(music, SoundManager::lowpassEffect, 0, 700.0f);
    EXPECT_FLOAT_EQ(700.0f, sound().getDspParameter(music, SoundManager::lowpassEffect, 0));
    EXPECT_FLOAT_EQ(700.0f, music->lowpassCutoff);
    EXPECT_EQ(2u, music->dsps.size());
    // Unknown kinds and no group: nothing.
    EXPECT_EQ(nullptr, sound().addDsp(music, 9, false));
    EXPECT_EQ(nullptr, sound().addDsp(nullptr, 0, false));
    EXPECT_EQ(nullptr, sound().getDsp(nullptr, 0));
    sound().setDspBypass(nullptr, 0, true);
    EXPECT_FLOAT_EQ(0.0f, sound().getDspParameter(nullptr, 0, 0));
}

TEST_F(SoundManagerStandInTest, MasterFadeAndListenerCountStartAtOne) {
    EXPECT_FLOAT_EQ(1.0f, sound().getMasterFade());
    EXPECT_EQ(1, sound().getListenerCount());
    sound().setMasterFade(0.0f);
    sound().setListenerCount(2);
    EXPECT_FLOAT_EQ(0.0f, sound().getMasterFade());
    EXPECT_EQ(2, sound().getListenerCount());
    sound().clear();
    EXPECT_FLOAT_EQ(1.0f, sound().getMasterFade());
    EXPECT_EQ(1, sound().getListenerCount());
}

TEST_F(SoundManagerStandInTest, APlayedChannelRecordsWhatItIsGivenUntilStopped) {
    SoundChannel channel;
    TUL::Sound* loop = sound().getSound(Symbol(FixedSymbol("windLoopFlight")), true);
    ASSERT_NE(nullptr, loop);
    EXPECT_EQ(loop, sound().getSound(Symbol(FixedSymbol("windLoopFlight")), true));
    loop->play(channel, true);
    EXPECT_TRUE(channel.isPlaying());
    EXPECT_TRUE(channel.isPaused());
    EXPECT_TRUE(channel.looping);
    EXPECT_EQ(FixedSymbol("windLoopFlight"), channel.sound);
    EXPECT_EQ(FixedSymbol("master"), channel.group);
    EXPECT_EQ(SoundChannel::defaultPriority, channel.priority);
    channel.setVolume(0.25f);
    channel.setPriority(20);
    channel.setPaused(false);
    sound().setChannelGroup(channel, Symbol(FixedSymbol("environment")));
    EXPECT_FLOAT_EQ(0.25f, channel.getVolume());
    EXPECT_EQ(20, channel.priority);
    EXPECT_FALSE(channel.isPaused());
    EXPECT_EQ(FixedSymbol("environment"), channel.group);
    // A group that does not exist leaves it where it is.
    sound().setChannelGroup(channel, Symbol(FixedSymbol("nowhere")));
    EXPECT_EQ(FixedSymbol("environment"), channel.group);

    channel.stop();
    EXPECT_FALSE(channel.isPlaying());
    channel.setVolume(1.0f);
    channel.setPaused(true);
    channel.setPriority(5);
    EXPECT_FLOAT_EQ(0.25f, channel.getVolume());
    EXPECT_FALSE(channel.isPaused());
    EXPECT_EQ(20, channel.priority);
    // Played again: a fresh start.
    loop->play(channel, false);
    EXPECT_TRUE(channel.isPlaying());
    EXPECT_FLOAT_EQ(1.0f, channel.getVolume());
    EXPECT_EQ(nullptr, sound().getSound(Symbol(), false));
}

} // namespace
} // namespace KestraneTest
