#pragma once
// Sounds whose loudness follows a number. A dynamic sound maps a value over
// its parameter range to a volume between its minimum and maximum and plays
// the sound event of the same instance name on its node at that volume (or,
// with "updateVolume", changes the volume of that sound while it plays):
//
//   <SoundEvent name="creak" sound="creak"/>
//   <DynamicSound name="creak" parameterRange="0 5" minVolume="0.2"/>
//
// The value is written to "parameter". A collision sound takes it from the
// strength of each impact that a collision-event component of its node
// reports; a property-based sound reads a float property by path, on its
// "trigger", when activated after the scene has started, and, with
// "continuous", in every fixed step.
//
// Values below the range's start play nothing (with "updateVolume" they
// turn the sound down to 0); the volume is clamped to the range's end.
#include "componentsystem/Component.h"
#include "components/logic/EventPropertyBase.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class CollisionEvent;
class SoundEvent;

class DynamicSound : public Component {
    TUL_COMPONENT(DynamicSound, Component)
public:
    struct Def : Component::Def {
        V2f parameterRange{10.0f, 100.0f};
        f32 minVolume = 0.1f;
        f32 maxVolume = 1.0f;
        bool updateVolume = false;
    };

    DynamicSound() : DynamicSound(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The setter of "parameter": maps the value to a volume and plays.
    void trigger(f32 value);
    void applyVolume(f32 volume);
    void stopIfPlaying();
    bool isLooping() const;
    // The sound event bound at stage 2 while it lives, or null.
    SoundEvent* soundEvent() const;

    V2f parameterRange{10.0f, 100.0f};
    f32 minVolume = 0.1f;
    f32 maxVolume = 1.0f;
    bool updateVolume = false;

protected:
    explicit DynamicSound(const ComponentType* type) : Component(type) {}
    void readOwnDef(const Def& def);
    void writeOwnDef(Def& def) const;

private:
    PoolHandle m_soundEvent;
};

class CollisionSound : public DynamicSound {
    TUL_COMPONENT(CollisionSound, DynamicSound)
public:
    struct Def : DynamicSound::Def {
        // Empty: the node's first collision event.
        Symbol collisionEventComponent;
    };

    CollisionSound() : DynamicSound(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    Symbol collisionEventComponent() const { return m_collisionEventComponent; }
    // From stage 2 on it binds and connects at once; an earlier connection
    // stays until release.
    void setCollisionEventComponent(Symbol name);
    // An impact: the payload's first float is its strength. Sends without a
    // payload are no impacts.
    void onCollision(void* payload);
    CollisionEvent* collisionEvent() const;

private:
    static void collisionThunk(void* listener, void* payload);

    Symbol m_collisionEventComponent;
    PoolHandle m_collisionEvent;
};

class PropertyBasedSound : public DynamicSound {
    TUL_COMPONENT(PropertyBasedSound, DynamicSound)
public:
    struct Def : DynamicSound::Def {
        Symbol path;
        bool continuous = false;
    };

    PropertyBasedSound() : DynamicSound(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 8: reads and triggers when continuous.
    void update(u32 phase);

    Symbol path() const { return m_path; }
    // From stage 3 on it resolves at once.
    void setPath(Symbol path);
    // Reads the property once and triggers with its value.
    using DynamicSound::trigger;
    void trigger();
    void resolvePath();
    // Whether the path resolved to a readable float property.
    bool hasUsableReference() const { return m_usable && m_reference.get(); }

    bool continuous = false;

private:
    Symbol m_path;
    HeldPropertyReference m_reference;
    bool m_usable = false;
};

} // namespace TUL
