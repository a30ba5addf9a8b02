#pragma once
// An animation: keyframes of one type, played at a frame rate by the node
// animator of that type. A bundle is an animation that names a bundle file
// instead: for every state of an animation state machine and every node
// below the controller's node, it lists the entry animations the node's
// animators play in that state. The animation manager owns every animation,
// entries included (under their composed names).
#include <array>
#include <map>
#include <vector>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"
#include "resources/Resource.h"

namespace TUL {

// Values of the "AnimationType" enumeration, stored as u32.
struct AnimationType {
    enum : u32 {
        Transformation = 0,
        Physics = 1,
        Sprite = 2,
        Property = 3,
        // A wildcard of lookups; no stored animation has it.
        Any = 4,
    };
};
constexpr u32 animationTypeCount = 4;

class Animation : public Resource {
public:
    // One point of the timeline. Each type reads its own part: the
    // transform (Transformation), the motor targets (Physics), the sprite's
    // texture, frame, visibility and blend colour (Sprite), a property value
    // and an event (Property).
    class Keyframe {
    public:
        i32 index = 0;

        const V2f& position() const { return m_position; }
        void setPosition(const V2f& value) { m_position = value; }
        const V2f& scale() const { return m_scale; }
        void setScale(const V2f& value) { m_scale = value; }
        const V2f& shear() const { return m_shear; }
        void setShear(const V2f& value) { m_shear = value; }
        f32 rotation() const { return m_rotation; }
        void setRotation(f32 value) { m_rotation = value; }

        f32 target() const { return m_target; }
        void setTarget(f32 value) { m_target = value; }
        void setTargetValue(f32 value) { m_target = value; }
        f32 maxVelocityFactor() const { return m_maxVelocityFactor; }
        void setMaxVelocityFactor(f32 value) { m_maxVelocityFactor = value; }
        f32 maxTorqueFactor() const { return m_maxTorqueFactor; }
        void setMaxTorqueFactor(f32 value) { m_maxTorqueFactor = value; }
        f32 accelerationFactor() const { return m_accelerationFactor; }
        void setAccelerationFactor(f32 value) { m_accelerationFactor = value; }

        FixedSymbol texture() const { return m_texture; }
        void setTexture(FixedSymbol value) { m_texture = value; }
        i16 frame() const { return m_frame; }
        void setFrame(i16 value) { m_frame = value; }
        bool visible() const { return m_visible; }
        void setVisible(bool value) { m_visible = value; }
        bool useBlendColor() const { return m_useBlendColor; }
        void setUseBlendColor(bool value) { m_useBlendColor = value; }
        // Each stored byte over 255.
        color4f blendColor() const;
        // Each channel to the nearest byte of channel x 255 (ties away from
        // zero); channels outside 0 to 1 are held to it.
        void setBlendColor(const color4f& value);
        const std::array<u8, 4>& blendBytes() const { return m_blend; }
        void setBlendBytes(const std::array<u8, 4>& bytes) { m_blend = bytes; }

        FixedSymbol propertyPath() const { return m_propertyPath; }
        void setPropertyPath(FixedSymbol value) { m_propertyPath = value; }
        FixedSymbol propertyValue() const { return m_propertyValue; }
        void setPropertyValue(FixedSymbol value) { m_propertyValue = value; }
        Symbol event() const { return m_event; }
        void setEvent(Symbol value) { m_event = value; }

    private:
        V2f m_position{0.0f, 0.0f};
        V2f m_scale{1.0f, 1.0f};
        V2f m_shear{0.0f, 0.0f};
        f32 m_rotation = 0.0f;
        f32 m_target = 0.0f;
        f32 m_maxVelocityFactor = 1.0f;
        f32 m_maxTorqueFactor = 1.0f;
        f32 m_accelerationFactor = 1.0f;
        FixedSymbol m_texture;
        i16 m_frame = -1;
        bool m_visible = true;
        bool m_useBlendColor = false;
        std::array<u8, 4> m_blend{255, 255, 255, 255};
        FixedSymbol m_propertyPath;
        FixedSymbol m_propertyValue;
        Symbol m_event;
    };

    struct Definition : Resource::Definition {
        u32 type = AnimationType::Transformation;
        i32 loopAt = -1;
        f32 frameRate = 30.0f;
        // Non-empty: the animation is a bundle of this file.
        FixedSymbol bundle;
        // Of a bundle entry: the state it plays in, the previous state it
        // belongs to ("any" for none), the animated node's path below the
        // controller's node, and the animator that plays it.
        FixedSymbol state;
        FixedSymbol lastState{"any"};
        FixedSymbol nodeName;
        FixedSymbol animatorName;
        std::vector<Keyframe> keyframes;
        // Added to the keyframe positions of the bundle's Transformation
        // entries of direct children.
        V2f childTransformationOffset{0.0f, 0.0f};
    };

    // Per node: one list of entries per type 0 to 3.
    using EntryLists = std::array<std::vector<Animation*>, animationTypeCount>;
    using NodeEntries = std::map<FixedSymbol, EntryLists>;

    // What a definition holds when nothing was said.
    static const Definition& defaultDefinition();
    // The keyframe a new keyframe of the type starts as.
    static const Keyframe& defaultKeyframe(u32 type);
    // The component type names of the animators, by type 0 to 3.
    static FixedSymbol animatorTypeName(u32 type);
    // The name of a type ("Transformation" ...); empty for others.
    static const char* typeName(u32 type);

    Animation();

    void applyDefinition(const Definition& definition);
    Definition* definition() override { return &definitionCopy; }

    // A copy of the keyframe before the position (the first one at 0, the
    // type's default in an empty list) with the index, inserted at the
    // position (appended at the count). The position must not exceed the
    // count.
    Keyframe& insertKeyframe(u32 position, i32 index);
    // The position must be below the count.
    void removeKeyframe(u32 position);
    // loopAt is below the keyframe count.
    bool canLoop() const { return loopAt < static_cast<i32>(keyframes.size()); }

    // The "AnimationType" enumeration and the animator table, then the
    // keyframe properties.
    static void registerProperties();
    // The enumeration and the animator table alone.
    static void registerTypes();

    u32 type = AnimationType::Transformation;
    i32 loopAt = -1;
    f32 frameRate = 30.0f;
    std::vector<Keyframe> keyframes;
    FixedSymbol lastState{"any"};
    FixedSymbol state;
    FixedSymbol nodeName;
    FixedSymbol animatorName;
    FixedSymbol bundle;
    // Of a bundle: entries by state, then node. Not owned.
    std::map<FixedSymbol, NodeEntries> entries;
    // The bundle file exists but couldn't be read: it must not be written
    // over from the (missing) entries.
    bool bundleUnreadable = false;

    // Unique to this object within the process: an animation loaded again
    // (every level load refreshes the bundles and their entries) is a new
    // object with a new serial, where its address may be reused.
    u64 serial() const { return m_serial; }

private:
    Definition definitionCopy;
    u64 m_serial;
};

} // namespace TUL
