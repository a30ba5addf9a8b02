#pragma once
// A tester's tool, alive only while the setting "cheatsEnabled" of section
// "game" is "true": a chord on the first game pad turns its right stick
// into a game-speed control, and while one of the action chords is held on
// a pad, its buttons fire debug actions on the player (damage, or spawn a
// shard, coin orbs, health or slivers at it).
//
// The chords, the speed axis and the action table are the constants below.
#include <array>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class Cheats : public Component {
    TUL_COMPONENT(Cheats, Component)
public:
    struct Def : Component::Def {
        V2f timeScaleRange = V2f(0.1f, 5.0f);
    };

    // Engine pad buttons.
    static constexpr u32 buttonSelect = 0, buttonStart = 3, buttonL2 = 8, buttonR2 = 9, buttonL1 = 10,
                         buttonR1 = 11;
    // Select + Start on the first pad: the right stick's x sets the speed.
    static constexpr std::array<u32, 2> timeScaleChord = {buttonSelect, buttonStart};
    static constexpr u32 timeScaleAxis = 2;
    // Either chord held on a pad unlocks that pad's action buttons.
    static constexpr std::array<u32, 4> actionChord = {buttonL1, buttonR1, buttonL2, buttonR2};
    static constexpr std::array<u32, 2> alternativeActionChord = {buttonSelect, buttonL1};
    // The action of each pad button: a callback property path from the
    // component's node; empty slots do nothing.
    static constexpr std::array<const char*, 16> actions = {
        ".thePlayer:DamageDirector/damage", "", "", "", "", "", "", "", "", "", "", "",
        ".thePlayer:SpawnOnEvent(spawnShardDebug)/spawn",
        ".thePlayer:SpawnOnEvent(spawnCoinOrbsDebug)/spawn",
        ".thePlayer:SpawnOnEvent(spawnHealthDebug)/spawn",
        ".thePlayer:SpawnOnEvent(spawnSliversDebug)/spawn",
    };

    Cheats() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    // Leaves the pad button listeners too.
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Every frame: the speed control.
    void update(u32 phase);
    // Every pad button press.
    void onButtonPressed(u32 controller, u32 button);

    // The speed factor of an axis value: -1 .. -0.1 slows down from
    // range.x, -0.1 .. 0.1 is normal speed, 0.1 .. 1 speeds up to range.y.
    static f32 factorForAxis(f32 axis, V2f range);

    bool enabled() const { return m_enabled; }
    f32 factor() const { return m_factor; }

    V2f timeScaleRange = V2f(0.1f, 5.0f);

private:
    bool m_enabled = false;
    f32 m_factor = 1.0f;
};

} // namespace TUL
