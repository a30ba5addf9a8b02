#pragma once
// Looks after the wind followers that the spawners of its node make: has
// them spawned at start-up, gives them its spawn area, accepted wind and
// lifetimes, switches them on and off as its node enters and leaves the
// cameras' views, and moves their jumpTime from one value to another over
// a set time after it became active.
//
//   <WindFollowerManager needsCameras="true" jumpTimeRange="2 6"
//                        jumpTimeInterpolationDuration="10" />
//
// Followers are held by node handle; one that is gone is skipped.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Camera2D;
class ForceGridWindMovement;
} // namespace TUL

namespace TulvarGames {

class WindFollowerManager : public TUL::Component {
    TUL_COMPONENT(WindFollowerManager, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        bool onlySpawnInside = false;
        TUL::V2f requiredForce{-1.0f, -1.0f};
        bool needsCameras = false;
        TUL::f32 insideCameraFactor = 1.0f;
        TUL::V2f jumpTimeRange{-1.0f, -1.0f};
        TUL::f32 jumpTimeInterpolationDuration = 0.0f;
    };

    WindFollowerManager() : TUL::Component(&s_componentType) {}
    ~WindFollowerManager() override;

    // Stage 2 has the node's spawners make the followers; stage 3 takes the
    // cameras and hands the settings to the followers.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    // Activation remembers its time, from which the interpolation runs.
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 2048, every frame.
    void update(TUL::u32 phase);
    void setFollowersActive(bool active);

    const std::vector<TUL::PoolHandle>& followers() const { return m_followers; }
    // The movement of a live follower, or null.
    static TUL::ForceGridWindMovement* movementOf(TUL::PoolHandle follower);
    const std::vector<TUL::Camera2D*>& cameras() const { return m_cameras; }
    bool insideCamera() const { return m_insideCamera; }
    TUL::f32 activationTime() const { return m_activationTime; }

    bool onlySpawnInside = false;
    TUL::V2f requiredForce{-1.0f, -1.0f};
    bool needsCameras = false;
    TUL::f32 insideCameraFactor = 1.0f;
    TUL::V2f jumpTimeRange{-1.0f, -1.0f};
    TUL::f32 jumpTimeInterpolationDuration = 0.0f;

private:
    std::vector<TUL::PoolHandle> m_followers;
    std::vector<TUL::Camera2D*> m_cameras;
    bool m_insideCamera = true;
    TUL::f32 m_activationTime = 0.0f;
};

} // namespace TulvarGames
