#pragma once
// Makes a camera follow its node: at stage 3 it registers the node with the
// named camera as a tracked node and from then on passes its weight,
// look-ahead, zoom range and safe frame on to that entry. The camera's
// per-frame step does the following; the tracker has no update of its own.
//
//   tracker->fadeoutWeight(2.0f);   // the camera lets go of the node over 2 s
//   tracker->fadeinWeight(1.0f);    // and comes back to the stored weight
//
// The entry belongs to the camera and is looked up there at each use (by
// the camera's name and the node), so a camera made anew by a level load or
// an entry gone with its node is never written through a stale pointer.
// Releasing the tracker takes its node's weight in the camera to 0 at once:
// a node that has lost its tracker is followed no more.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "graphics/Camera2D.h"

namespace TUL {

class CameraTracker : public Component {
    TUL_COMPONENT(CameraTracker, Component)
public:
    struct Def : Component::Def {
        f32 weight = 1.0f;
        f32 lookAheadFactor = 0.1f;
        V2f zoomRange{4.2f, 2.2f};
        FixedSymbol camera{"camera1"};
        f32 forceSafeFrame = -1.0f;
    };

    CameraTracker() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    f32 weight() const { return m_weight; }
    // Stores the weight and gives it to the entry at once (a running fade
    // stops).
    void setWeight(f32 weight);
    f32 lookAheadFactor() const { return m_lookAheadFactor; }
    void setLookAheadFactor(f32 factor);
    const V2f& zoomRange() const { return m_zoomRange; }
    void setZoomRange(const V2f& range);
    f32 forceSafeFrame() const { return m_forceSafeFrame; }
    void setForceSafeFrame(f32 factor);
    // Fade the entry's weight to the stored weight, or to 0 (the stored
    // weight stays), over that many seconds; nothing without an entry.
    void fadeinWeight(f32 seconds);
    void fadeoutWeight(f32 seconds);

    // The node's entry in the camera it registered with, or null (no such
    // camera at stage 3, that camera gone, or the entry gone).
    Camera2D::TrackedNode* trackedEntry() const;
    // The camera it registered with, while that camera exists.
    Camera2D* trackedCamera() const;

    // The camera to register with at the next stage 3.
    FixedSymbol camera{"camera1"};

private:
    f32 m_weight = 1.0f;
    f32 m_lookAheadFactor = 0.1f;
    V2f m_zoomRange{4.2f, 2.2f};
    f32 m_forceSafeFrame = -1.0f;
    // The name of the camera that holds the entry; empty: none.
    Symbol m_trackedCamera;
};

} // namespace TUL
