#pragma once
// The level state of levels with player characters: on entry it files the
// level's playable characters in the player slots, lets the one in player
// 0's slot take part (and place itself at its start position) and
// deactivates the others, finds the two game cameras, and starts the
// looping wind sounds whose volumes and filter follow the wind at the
// players and their speed, every frame.
#include <set>
#include <vector>
#include "Kestrane/levels/GameLevel.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"
#include "platform/FMod/Sound.h"

namespace TUL {
class Camera2D;
class Node;
} // namespace TUL

namespace TulvarGames {

class PlayableCharacter;

class CirrelanLevel : public GameLevel {
public:
    struct WindSounds {
        // The players whose wind and speed are measured, by handle.
        std::set<TUL::PoolHandle> tracked;
        TUL::SoundChannel ambient;
        TUL::SoundChannel flight;
        TUL::FixedSymbol group;
        TUL::f32 ambientVolume = 0.0f;
        TUL::f32 flightVolume = 0.0f;
        TUL::f32 speedFactor = 0.0f;
    };

    // How fast the volumes and the speed factor may follow their targets
    // (per second).
    static constexpr TUL::f32 volumeRate = 2.0f / 3.0f;
    static constexpr TUL::f32 speedFactorRate = 0.5f;

    explicit CirrelanLevel(const std::vector<TUL::FixedSymbol>& environments);
    ~CirrelanLevel() override;

    void onEnter() override;
    void onExit() override;
    // The level state's update, then the wind sounds with the frame time.
    void update() override;

    // 0..1: how far the box around the taking-part players and the extra
    // nodes lies between the camera's smallest and largest view; 0 with
    // neither.
    virtual TUL::f32 zoomFactor(TUL::Camera2D* camera, const std::vector<PlayableCharacter*>& players,
                                const std::vector<TUL::Node*>& extraNodes, TUL::f32 zoomScale);
    // Puts "cameraDrc" at (0, (h - 480) / 2), h the main camera's viewport
    // height, and refits its projection.
    virtual void alignDrcCamera();
    // A hook and two constant queries for the players' levels still to come
    // (nothing here calls them).
    virtual void levelHook() {}
    virtual TUL::f32 primaryFactor() const { return 1.5f; }
    virtual TUL::f32 secondaryFactor() const { return 1.0f; }
    // Seconds before a dead character comes back; a negative answer refuses
    // the respawn. These levels answer the first constant whatever the
    // character.
    virtual TUL::f32 respawnDelay(TUL::u32 characterId, TUL::f32 defaultDelay) const {
        (void)characterId, (void)defaultDelay;
        return primaryFactor();
    }
    // The node where the character starts: "player<n>startPosition<kind>",
    // else "player<n>startPosition", n the input device of player 0 when the
    // character's slot is player 0's, else -1; null when neither exists.
    virtual TUL::Node* findStartPosition(PlayableCharacter* character);

    // One wind-sound step of dt seconds.
    void updateWindSounds(TUL::f32 dt);
    const WindSounds& windSounds() const { return wind; }

    // The players in player order, as filed at entry (null for an empty
    // slot and for a character destroyed since); none outside entry and exit.
    std::vector<PlayableCharacter*> players() const;
    // No states in this game; emptied by the single-player level on exit.
    TUL::StateMachine subStates;
    // "camera1" and "cameraDrc" between entry and exit, null when the level
    // has none. Looked up by name at each call: the render manager owns the
    // cameras and may set them up anew while the level runs.
    TUL::Camera2D* mainCamera() const;
    TUL::Camera2D* drcCamera() const;

private:
    void startWindSounds(const char* groupName);
    void stopWindSounds();
    void onSaveOptions(void* payload);

    WindSounds wind;
    // The players' components by handle: a character can go before the
    // level's exit.
    std::vector<TUL::PoolHandle> m_players;
    bool m_entered = false;
};

// Carrying a shard scales the carrier's movement from its saved values;
// the reset restores them. A carrier without one of the movement
// components is left unchanged there.
void applyShardCarrierFactors(TUL::Node* carrier, TUL::f32 maxVelocityFactor, TUL::f32 maxGlideVelocityFactor,
                              TUL::f32 impulseFactor, TUL::f32 dropFactor);
void resetShardCarrierFactors(TUL::Node* carrier);

} // namespace TulvarGames
