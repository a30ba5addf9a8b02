/*
 * Turns one update phase bit into its printable name with a plain switch over the enumerators, so
 * a mask that combines bits has no name of its own.
 */
#include "componentsystem/UpdatePhase.h"

namespace TUL {

const char* UpdatePhase::name(u32 phase) {
    switch (phase) {
    case FixedStart: return "FixedStart";
    case FixedEarly: return "FixedEarly";
    case FixedMotion: return "FixedMotion";
    case FixedLogic: return "FixedLogic";
    case FixedPostPhysics: return "FixedPostPhysics";
    case FrameLogic: return "FrameLogic";
    case FrameParticles: return "FrameParticles";
    case FrameAffectors: return "FrameAffectors";
    case FrameInterpolation: return "FrameInterpolation";
    case FrameAnimation: return "FrameAnimation";
    case FrameLate: return "FrameLate";
    case FrameRender: return "FrameRender";
    case FrameRenderLate: return "FrameRenderLate";
    case DebugDraw: return "DebugDraw";
    case SoundDebugDraw: return "SoundDebugDraw";
    case PostRender: return "PostRender";
    case PostSound: return "PostSound";
    // Reached by None, by a combined mask such as 3 (FixedStart with FixedEarly) and by unknown
    // bits; callers get an empty string, never null.
    default: return "";
    }
}

} // namespace TUL
