#pragma once
// The update phases of a frame. A component class names the phases it
// wants updated in when it registers, as a mask of these bits. Phases 1 to
// 16 run in every fixed step of 1/180 s (the physics step sits between 8
// and 16); the others run once per frame in increasing order.
#include "core/Types.h"

namespace TUL {

struct UpdatePhase {
    enum : u32 {
        None = 0,
        FixedStart = 1,
        FixedEarly = 2,
        FixedMotion = 4,
        FixedLogic = 8,
        FixedPostPhysics = 16,
        FrameLogic = 32,
        FrameParticles = 64,
        FrameAffectors = 128,
        FrameInterpolation = 256,
        FrameAnimation = 512,
        FrameLate = 1024,
        FrameRender = 2048,
        FrameRenderLate = 4096,
        DebugDraw = 8192,
        SoundDebugDraw = 16384,
        PostRender = 32768,
        PostSound = 65536,
    };

    // The last phase that runs in every fixed step; later phases can't be
    // spread over several steps.
    static constexpr u32 lastFixedPhase = FixedPostPhysics;

    // The phase's name ("FixedLogic"), or "" for a value that is not one
    // phase bit.
    static const char* name(u32 phase);
};

} // namespace TUL
