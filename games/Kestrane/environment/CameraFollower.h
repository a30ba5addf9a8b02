#pragma once
// Keeps its node at the game camera's centre plus an offset, once per
// frame, so that what hangs on the node travels with the view.
//
//   <CameraFollower offset="0 10"/>
//
// The camera "camera1" is taken when the scene starts; without one the
// follower says so once and stays switched off.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {
class Camera2D;
} // namespace TUL

namespace TulvarGames {

class CameraFollower : public TUL::Component {
    TUL_COMPONENT(CameraFollower, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::V2f offset{0.0f, 10.0f};
    };

    CameraFollower() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 2048.
    void update(TUL::u32 phase);

    // The position followed: the camera's at the start, then the camera's
    // plus the offset after each update.
    TUL::V2f getCameraPosition() const { return m_followedPosition; }
    // The node's local position as it is now.
    TUL::V2f getCurrentPosition() const;

    TUL::V2f offset{0.0f, 10.0f};

private:
    // The camera taken at the start, while the render manager still has it
    // as its game camera: a level change deletes its cameras, and a
    // follower must never read one that has gone.
    TUL::Camera2D* followedCamera() const;

    TUL::Camera2D* m_camera = nullptr;
    TUL::V2f m_followedPosition{0.0f, 0.0f};
};

} // namespace TulvarGames
