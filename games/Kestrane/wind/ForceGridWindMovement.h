#pragma once
// The movement of wind followers: nodes with sprites and particle systems
// that live through a loop of short flights. A follower jumps to a spot
// near or inside a camera's view (or inside a named node) where the wind
// suits it, fades in, drifts with the wind of the level's force grid for a
// random lifetime, fades out and jumps again. With a Box2dBody on its node
// it pushes the body along the wind; without one it moves its node itself.
//
//   <ForceGridWindMovement jumpTime="2" jumpTimeRange="3" requiredForce="1 30"
//                          spawnInCamera="camera1" evacuate="true" />
//
// Everything it reads from other objects (the grid, the body, the spawn
// node, the systems and sprites it fades) is held by handle and checked at
// each use; the camera is found by name at each use.
#include <vector>
#include "componentsystem/Component.h"
#include "Kestrane/wind/WindCells.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;
class Camera2D;
class Node;

class ForceGridWindMovement : public Component {
    TUL_COMPONENT(ForceGridWindMovement, Component)
public:
    struct Def : Component::Def {
        f32 jumpTime = 3.0f;
        f32 jumpTimeRange = 5.0f;
        f32 fadeInDuration = 0.2f;
        f32 fadeOutDuration = 0.2f;
        f32 speed = 50.0f;
        f32 speedRange = 0.0f;
        f32 accelerationFactor = 1000.0f;
        f32 accelerationFactorRange = 0.0f;
        V2f requiredForce{1.0f, 30.0f};
        bool dontJumpInCamera = false;
        Symbol spawnInsideNodeName;
        ForceType forceType{};
        V2f forceLimits{0.0f, 13.0f};
        bool onlySpawnOutside = false;
        V2f spawnBoxBuffer{0.0f, 10.0f};
        V2f innerBufferRange{0.0f, 1.0f};
        f32 outerBuffer = 50.0f;
        f32 sideBuffer = 30.0f;
        bool mapForceToAlpha = false;
        bool forceIndependentSpeed = false;
        Symbol spawnInCamera{"camera1"};
        bool evacuate = false;
        bool debugDraw = false;
    };

    ForceGridWindMovement() : Component(&s_componentType) {}
    ~ForceGridWindMovement() override;

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    // A deactivation waits for the next successful jump, so a follower
    // never vanishes in mid-flight.
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 4 (every fixed step): ageing and moving; phase 512 (every
    // frame): fading and jumping.
    void update(u32 phase);

    V2f requiredForce() const { return m_requiredForce; }
    void setRequiredForce(V2f value) { m_requiredForce = value; }
    Symbol spawnInsideNodeName() const { return m_spawnInsideNodeName; }
    void setSpawnInsideNodeName(Symbol path);
    Symbol spawnInCamera() const { return m_spawnInCamera; }
    void setSpawnInCamera(Symbol name);

    // Looks for a spawn position; every try writes its candidate into p.
    bool findSpawnPosition(V2f& p);
    // Up to three tries inside the box (left, bottom, right, top) for a spot
    // whose wind blows towards the centre.
    bool trySpawnBox(const V4f& box, V2f centre, V2f& p);

    // The bound camera while it exists, the spawn node while it lives, the
    // grid while it lives.
    Camera2D* camera() const;
    Node* spawnInsideNode() const;
    ForceGrid* forceGrid() const;
    Box2dBody* body() const;

    f32 lifetime() const { return m_lifetime; }
    f32 age() const { return m_age; }
    void setAge(f32 age) { m_age = age; }
    f32 fadeOutStart() const { return m_fadeOutStart; }
    f32 currentSpeed() const { return m_currentSpeed; }
    f32 forceAlpha() const { return m_forceAlpha; }
    f32 appliedAlpha() const { return m_appliedAlpha; }
    bool evacuating() const { return m_evacuating; }
    bool respawnPending() const { return m_respawnPending; }
    bool deactivateAfterJump() const { return m_deactivateAfterJump; }
    V2f velocity() const { return m_velocity; }
    const V4f& areaRect() const { return m_areaRect; }
    const V4f& bufferRect() const { return m_bufferRect; }
    const V4f& chosenBoxRect() const { return m_chosenBoxRect; }
    // The boxes of the last search outside the area, in the order tried.
    const std::vector<V4f>& searchedBoxes() const { return m_searchedBoxes; }

    bool dontJumpInCamera = false;
    f32 fadeInDuration = 0.2f;
    f32 fadeOutDuration = 0.2f;
    // Zero until a Def comes: the first lifetime is drawn at allocation,
    // so a follower that never held a Def jumps in its first frame.
    f32 jumpTime = 0.0f;
    f32 jumpTimeRange = 0.0f;
    f32 speed = 50.0f;
    f32 speedRange = 0.0f;
    f32 accelerationFactor = 1000.0f;
    f32 accelerationFactorRange = 0.0f;
    V2f spawnBoxBuffer{0.0f, 10.0f};
    V2f innerBufferRange{0.0f, 1.0f};
    f32 outerBuffer = 50.0f;
    f32 sideBuffer = 30.0f;
    ForceType forceType{};
    V2f forceLimits{0.0f, 13.0f};
    bool onlySpawnOutside = false;
    bool mapForceToAlpha = false;
    bool forceIndependentSpeed = false;
    bool debugDraw = false;
    bool evacuate = false;

private:
    V2f wind(V2f at);
    void startEvacuation();
    // Draws the next lifetime from jumpTime and jumpTimeRange.
    void drawLifetime();
    void fixedStep(Camera2D* view, V2f w, f32 s);
    void frameStep(f32 s);
    void applyAlpha(f32 alpha);
    void jump(V2f p);
    void drawDebug();
    const char* nodeName() const;

    V2f m_requiredForce{1.0f, 30.0f};
    V2f m_velocity{0.0f, 0.0f};
    Symbol m_spawnInsideNodeName;
    Symbol m_spawnInCamera{"camera1"};
    f32 m_lifetime = 0.0f;
    f32 m_age = 0.0f;
    f32 m_currentSpeed = 0.0f;
    f32 m_currentAcceleration = 0.0f;
    f32 m_fadeOutStart = 0.0f;
    f32 m_forceAlpha = 1.0f;
    f32 m_appliedAlpha = 0.0f;
    bool m_evacuating = false;
    bool m_respawnPending = false;
    bool m_deactivateAfterJump = false;
    bool m_cameraBound = false;
    bool m_toldNoGrid = false;
    TulvarGames::WindGridBinding m_forceGrid;
    std::vector<PoolHandle> m_particleSystems;
    std::vector<PoolHandle> m_spriteRenderers;
    std::vector<f32> m_baseAlphas;
    PoolHandle m_body;
    PoolHandle m_spawnInsideNode;
    V4f m_areaRect{0.0f, 0.0f, 1.0f, 1.0f};
    V4f m_bufferRect{0.0f, 0.0f, 1.0f, 1.0f};
    V4f m_chosenBoxRect{0.0f, 0.0f, 1.0f, 1.0f};
    std::vector<V4f> m_searchedBoxes;
};

} // namespace TUL
