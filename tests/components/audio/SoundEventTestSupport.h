#pragma once
// What the tests of the sound events, the mux, the positioner and the
// dynamic sounds share: the music tests' engine on a test clock with the
// sound manager on the silent device in manual mode, sound files written
// for the test, and helpers that read what a sound event's channels do.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "MusicTestSupport.h"
#include "components/audio/SoundEvent.h"
#include "core/PropertyReference.h"
#include "ui/tulved/GUIManager.h"
#include "support/EditorRows.h"

namespace KestraneTest {

class SoundEventFixture : public MusicFixture {
protected:
    void SetUp() override {
        MusicFixture::SetUp();
        PropertyReferenceManager::instance().clear();
        PropertyReferenceManager::instance().init();
        KestraneTest::clearEditorRows();
    }
    void TearDown() override {
        KestraneTest::clearEditorRows();
        MusicFixture::TearDown();
        PropertyReferenceManager::instance().clear();
    }

    // A sound resource of that name: `seconds` of a constant level at
    // 48000 Hz, looping when asked.
    Sound* sample(const char* name, f64 seconds = 1.0, bool loop = false) {
        const std::string path = dir.file(std::string(name) + ".wav");
        EXPECT_TRUE(writeLevels(path, {{static_cast<u64>(seconds * 48000.0), 0.25f}}));
        Sound::Definition definition;
        definition.path = FixedSymbol(path.c_str());
        definition.loop = loop;
        return sound().create(FixedSymbol(name), definition);
    }
    // A sound event with that definition on the node, raised to the stage
    // of a running scene (as a level load and start do).
    template <class C = SoundEvent> static C* attach(Node* node, const typename C::Def& def) {
        C* component = load<C>(node, def);
        SceneState::setLoadState(SceneState::Running);
        node->refreshFullName(false);
        node->raiseComponentStage(component);
        return component;
    }
    static SoundEvent::Def named(const char* name, const char* soundName) {
        SoundEvent::Def def;
        def.name = Symbol(name);
        def.sound = Symbol(soundName);
        return def;
    }
    // Frames until the game clock has gone on by `seconds`.
    void passTime(f32 seconds) {
        const f32 until = engine.currentTime() + seconds;
        while (engine.currentTime() < until) frame();
    }
    static u32 playingChannels(const SoundEvent* event) {
        u32 count = 0;
        for (const SoundChannel& channel : event->channels()) count += channel.isPlaying() ? 1u : 0u;
        return count;
    }
    // The channel started last (the list reuses ended slots first, so this
    // is the last one that holds a channel).
    static const SoundChannel* lastChannel(const SoundEvent* event) {
        const SoundChannel* last = nullptr;
        for (const SoundChannel& channel : event->channels())
            if (channel.holdsChannel()) last = &channel;
        return last;
    }
    static SoundChannelGroup* groupOf(const SoundChannel& channel) {
        return sound().mixer().group(channel.channelId());
    }
    static SoundChannelGroup* group(const char* name) { return sound().getChannelGroup(Symbol(name)); }
    static f32 pitchOf(const SoundChannel& channel) { return channel.frequency() / channel.defaultFrequency(); }
};

} // namespace KestraneTest
