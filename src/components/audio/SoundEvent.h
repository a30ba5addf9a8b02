#pragma once
// A node's sound: a named sound resource played through the sound manager
// on a node event, a callback or a direct call, with its loudness, pan and
// pitch varied at random around their base values, a random start offset,
// a kind that picks the channel group (and, for "positional", the node's
// own group in the 3D field), audible distances, a priority, an optional
// single-instance count, a minimum interval between plays and a linked
// sound event of the same node that plays and stops along with it:
//
//   <SoundEvent name="flap" sound="flap" soundType="sfx" variations="0.2 0 0.1"/>
//   <SoundEvent sound="hum" playEvent="onEnter" stopEvent="onExit" soundType="positional"
//               linkedSoundName="rattle"/>
//
// A chain of linked names may come back to a sound event it has already
// reached (a name naming its own component, two naming each other): one
// play, stop or stopLoop reaches each sound event of the chain once.
//
// The channels it started stay in its list and are reused once they have
// ended; release and destruction stop them. Deactivation stops nothing: an
// inactive sound event ignores play but obeys stop and stopLoop.
//
// The sound event mux derives from it and picks the sound before each play.
#include <vector>
#include "componentsystem/Component.h"
#include "components/logic/EventConnections.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "platform/FMod/Sound.h"

namespace TUL {

class Node;

class SoundEvent : public Component {
    TUL_COMPONENT(SoundEvent, Component)
public:
    struct Def : Component::Def {
        Symbol sound = FixedSymbol("defaultSound");
        Symbol playEvent;
        Symbol stopEvent;
        f32 volume = 1.0f;
        f32 pan = 0.0f;
        f32 pitch = 1.0f;
        // Full widths of the ranges: (volume, pan, pitch).
        V3f variations{0.0f, 0.0f, 0.0f};
        V2f offsetRange{0.0f, 0.0f};
        Sound::Type soundType = Sound::environment;
        Sound::SpeakerType speakerType = Sound::speakerDefault;
        V2f distances{5.0f, 150.0f};
        u8 priority = 128;
        bool singleInstance = false;
        f32 minInterval = -1.0f;
        Symbol linkedSoundName;
    };

    SoundEvent() : SoundEvent(&s_componentType) {}
    ~SoundEvent() override;

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Plays the sound once at volumeScale times its volume (1 is full). The
    // bird and the dynamic sounds call it; the mux overrides it.
    virtual void play(f32 volumeScale);
    // Phase 16384: the audible circle of an active positional sound.
    virtual void update(u32 phase);

    // The "play" callback: play at full volume.
    void playFull();
    void stop();
    // Lets looping channels end after their current pass.
    void stopLoop();
    bool isPlaying() const;

    // "SoundType" and "SpeakerType"; safe to call again.
    static void registerSoundEnumerations();
    // The sound manager's sound of that name (its default sound when the
    // name is unknown); null for the empty name.
    static Sound* findSound(Symbol name);

    Symbol sound() const { return m_soundName; }
    void setSound(Symbol name);
    Sound* soundResource() const;
    Symbol playEvent() const { return m_playEvent; }
    void setPlayEvent(Symbol path);
    Symbol stopEvent() const { return m_stopEvent; }
    void setStopEvent(Symbol path);
    f32 volume() const { return m_volume; }
    void setVolume(f32 volume);
    f32 pan() const { return m_pan; }
    void setPan(f32 pan);
    f32 pitch() const { return m_pitch; }
    void setPitch(f32 pitch);
    V3f variations() const { return V3f(m_volumeVariation, m_panVariation, m_pitchVariation) * 2.0f; }
    void setVariations(V3f widths);
    Sound::Type soundType() const { return m_soundType; }
    void setSoundType(Sound::Type type);
    V2f distances() const { return m_distances; }
    void setDistances(V2f distances);
    Symbol linkedSoundName() const { return m_linkedSoundName; }
    void setLinkedSoundName(Symbol name) { m_linkedSoundName = name; }

    // The first handle that holds no channel; a new one when all do.
    SoundChannel& freeChannel();
    const std::vector<SoundChannel>& channels() const { return m_channels; }
    Symbol groupName() const { return m_groupName; }
    bool positional() const { return m_positional; }
    i32 playCount() const { return m_playCount; }
    f32 lastPlayTime() const { return m_lastPlayTime; }
    f32 minDistance3D() const { return m_minDistance3D; }
    f32 maxDistance3D() const { return m_maxDistance3D; }

    // Written straight; read at the next play.
    V2f offsetRange{0.0f, 0.0f};
    Sound::SpeakerType speakerType = Sound::speakerDefault;
    u8 priority = 128;
    bool singleInstance = false;
    f32 minInterval = -1.0f;

protected:
    explicit SoundEvent(const ComponentType* type) : Component(type) {}

    // The value steps of readDef and writeDef, for the mux.
    void readOwnDef(const Def& def);
    void writeOwnDef(Def& def) const;
    // Whether the play under way has already reached this sound event (a
    // linked chain that came back); the mux then draws nothing either.
    bool playReachedAlready() const;
    void chooseSound(Symbol name, Sound* sound);

private:
    static void playThunk(void* listener, void* payload);
    static void stopThunk(void* listener, void* payload);
    SoundEvent* linkedSound() const;
    void stopChannels();

    Symbol m_playEvent;
    Symbol m_stopEvent;
    f32 m_volume = 1.0f;
    f32 m_pan = 0.0f;
    f32 m_pitch = 1.0f;
    f32 m_volumeVariation = 0.0f;
    f32 m_panVariation = 0.0f;
    f32 m_pitchVariation = 0.0f;
    Sound::Type m_soundType = Sound::environment;
    V2f m_distances{5.0f, 150.0f};
    static constexpr std::size_t overlappingPlays = 4;
    std::vector<SoundChannel> m_channels;
    Symbol m_groupName;
    bool m_positional = false;
    i32 m_playCount = 0;
    f32 m_lastPlayTime = -10000000.0f;
    f32 m_minDistance3D = 0.0f;
    f32 m_maxDistance3D = 0.0f;
    Symbol m_linkedSoundName;
    Symbol m_soundName = FixedSymbol("defaultSound");
    // The sound is reached through its checked serial: an unloaded sound
    // answers as none.
    u64 m_soundSerial = 0;
    EventConnections m_connections;
};

// The channel group of a node's sound positioner and of its positional
// sound events: the node's full name and ".positional", never cut.
Symbol positionalGroupName(const Node* node);

} // namespace TUL
