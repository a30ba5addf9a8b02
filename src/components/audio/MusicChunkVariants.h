#pragma once
// Two music chunks that change how a piece begins and ends.
//
//   MusicChunkFaded         fades its loops in once the piece is heard and
//                           out on a stop, on scaled game time; the stop
//                           proper (the queued loop dropped, the sounding
//                           one ended at the stop timing) comes when the
//                           fade-out reaches silence. "stopUnfaded" stops
//                           at once, at the volume reached.
//   MusicChunkTransitioned  plays an in-transition before the first loop
//                           and, on a stop, an out-transition in place of
//                           the next loop.
#include "components/audio/MusicChunk.h"

namespace TUL {

class MusicChunkFaded : public MusicChunk {
    TUL_COMPONENT(MusicChunkFaded, MusicChunk)
public:
    static constexpr u32 fadingIn = 0;
    static constexpr u32 fadingOut = 1;
    static constexpr u32 fadeIdle = 2;

    struct Def : MusicChunk::Def {
        V2f fadeDuration{1.0f, 1.0f};
        MusicTiming::Type fadeType = MusicTiming::bar;
    };

    MusicChunkFaded() : MusicChunk(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void setChannelVolume(SoundChannel& channel, f32 volume) override;
    void onLoopBoundary() override;
    bool canStopNow() override;
    void handleStart() override;
    bool handleStop() override;
    void update(u32 phase) override;

    // The fade lengths in seconds from fadeDuration in units of fadeType,
    // at the music clock's tempo of this moment.
    void computeFadeDurations(MusicTiming::Type type);
    void stopUnfaded();

    f32 fadeInSeconds() const { return m_fadeInSeconds; }
    f32 fadeOutSeconds() const { return m_fadeOutSeconds; }
    u32 fadeState() const { return m_fadeState; }
    f32 fadeValue() const { return m_fadeValue; }

    // Read at stage 1 only.
    V2f fadeDuration{1.0f, 1.0f};
    MusicTiming::Type fadeType = MusicTiming::bar;

private:
    void finishFade();

    f32 m_fadeInSeconds = 1.0f;
    f32 m_fadeOutSeconds = 1.0f;
    u32 m_fadeState = fadeIdle;
    f32 m_fadeValue = 0.0f;
    bool m_stoppingUnfaded = false;
};

class MusicChunkTransitioned : public MusicChunk {
    TUL_COMPONENT(MusicChunkTransitioned, MusicChunk)
public:
    struct Def : MusicChunk::Def {
        Symbol inTransition;
        Symbol outTransition;
        V2u transitionsLength{1u, 1u};
    };

    MusicChunkTransitioned() : MusicChunk(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void onLoopBoundary() override;
    const Loop* chooseFirstLoop() override;
    bool canStopNow() override;
    bool handleStop() override;

    Symbol inTransition() const { return m_inTransition.name; }
    void setInTransition(Symbol name) { assignLoop(m_inTransition, name); }
    Symbol outTransition() const { return m_outTransition.name; }
    void setOutTransition(Symbol name) { assignLoop(m_outTransition, name); }
    // Each length keeps its low 8 bits.
    V2u transitionsLength() const { return V2u(m_inTransition.length, m_outTransition.length); }
    void setTransitionsLength(V2u lengths);

    bool boundaryPassed() const { return m_boundaryPassed; }

private:
    Loop m_inTransition;
    Loop m_outTransition;
    bool m_boundaryPassed = false;
};

} // namespace TUL
