/*
 * Holds the defaults and editing operations of an animation and publishes its keyframe fields to
 * the property system. A static object builds the default definition during static initialization
 * and queues registerProperties as an init callback; that call sets up the enumeration and the
 * animator table before it registers a property. applyDefinition copies a definition into the live
 * fields, and insertKeyframe and removeKeyframe then edit the live list alone. The default
 * definition and keyframe are shared constants, there to be copied from or compared with.
 */
#include "resources/Animation.h"

#include <algorithm>
#include <cmath>
#include "componentsystem/StartupCallbacks.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {
namespace {

struct AnimationRegisterAtStartup {
    AnimationRegisterAtStartup() {
        Animation::defaultDefinition();
        addInitCallback(&Animation::registerProperties);
    }
} animationRegisterAtStartup;

// A function-local static exists from its first use, so callers need not care in which order the
// statics of different sources are built. Until registerTypes runs, it holds four
// default-constructed symbols.
std::array<FixedSymbol, animationTypeCount>& animatorTable() {
    static std::array<FixedSymbol, animationTypeCount> table;
    return table;
}

// Clamping comes first so that the cast can't wrap: 1.7 is held to 1 and gives 255, -0.2 gives 0.
// In between, 0.5 x 255 = 127.5 rounds to 128.
u8 toByte(f32 channel) {
    const f32 held = std::clamp(channel, 0.0f, 1.0f);
    return static_cast<u8>(std::lround(held * 255.0f));
}

} // namespace

// The rounding of setBlendColor shows here: a channel set to 0.5 is stored as 128 and reads back
// as 128 / 255, about 0.502.
color4f Animation::Keyframe::blendColor() const {
    return color4f(m_blend[0] / 255.0f, m_blend[1] / 255.0f, m_blend[2] / 255.0f, m_blend[3] / 255.0f);
}

void Animation::Keyframe::setBlendColor(const color4f& value) {
    m_blend = {toByte(value.r), toByte(value.g), toByte(value.b), toByte(value.a)};
}

// Parsing starts from this object and saving leaves out what equals it. Changing a default
// therefore changes what a file means wherever the attribute is absent.
const Animation::Definition& Animation::defaultDefinition() {
    static const Definition definition;
    return definition;
}

const Animation::Keyframe& Animation::defaultKeyframe(u32 /*type*/) {
    // Every type's defaults live in its own part of the keyframe, so one
    // default keyframe serves all four rows.
    static const Keyframe keyframe;
    return keyframe;
}

FixedSymbol Animation::animatorTypeName(u32 type) {
    return type < animationTypeCount ? animatorTable()[type] : FixedSymbol();
}

// The bound includes Any, so 4 still falls within the five names. The text must match the names in
// registerTypes: writeAnimation saves it and parseDefinition looks it up there.
const char* Animation::typeName(u32 type) {
    static const char* const names[] = {"Transformation", "Physics", "Sprite", "Property", "Any"};
    return type <= AnimationType::Any ? names[type] : "";
}

// The counter is shared by all animations and raised before use, so the first object gets 1.
Animation::Animation() {
    static u64 lastSerial = 0;
    m_serial = ++lastSerial;
}

// Later edits of the live fields don't reach definitionCopy, and childTransformationOffset is kept
// only there. The entries and bundleUnreadable are left as they are; loadBundle sets them.
void Animation::applyDefinition(const Definition& definition) {
    frameRate = definition.frameRate;
    loopAt = definition.loopAt;
    type = definition.type;
    keyframes = definition.keyframes;
    bundle = definition.bundle;
    state = definition.state;
    lastState = definition.lastState;
    nodeName = definition.nodeName;
    animatorName = definition.animatorName;
    definitionCopy = definition;
}

Animation::Keyframe& Animation::insertKeyframe(u32 position, i32 index) {
    // A position past the end is held to the count: 5 in a list of 3 becomes 3, copies the
    // keyframe at 2 and appends.
    const std::size_t at = std::min<std::size_t>(position, keyframes.size());
    // Taken by value, because the insertion may move the elements. The reference returned below
    // likewise holds only until the list next changes.
    Keyframe keyframe = keyframes.empty() ? defaultKeyframe(type) : keyframes[at == 0 ? 0 : at - 1];
    keyframe.index = index;
    return *keyframes.insert(keyframes.begin() + static_cast<std::ptrdiff_t>(at), keyframe);
}

void Animation::removeKeyframe(u32 position) {
    if (position < keyframes.size()) {
        keyframes.erase(keyframes.begin() + position);
    }
}

// The table rows follow the numbers of the enumeration, so a type indexes its animator directly.
// Any has a name but no row.
void Animation::registerTypes() {
    EnumDescriptor::define("AnimationType", ValueType::AnimationType,
                           {{"Transformation", 0}, {"Physics", 1}, {"Sprite", 2}, {"Property", 3}, {"Any", 4}});
    animatorTable() = {FixedSymbol("TransformationAnimator"), FixedSymbol("PhysicsAnimator"),
                       FixedSymbol("SpriteAnimator"), FixedSymbol("PropertyAnimator")};
}

void Animation::registerProperties() {
    // The types are defined on every call, the properties once: maxTorqueFactor is the first one
    // registered and marks that the work was done.
    registerTypes();
    PropertyManager& pm = PropertyManager::instance();
    if (pm.findProperty("Animation::Keyframe", "maxTorqueFactor")) {
        return;
    }
    using K = Keyframe;
    const char* owner = "Animation::Keyframe";
    pm.registerProperty(new RwProperty<K, f32, &K::maxTorqueFactor, &K::setMaxTorqueFactor>(
        ValueType::F32, owner, "maxTorqueFactor", "precision=5", true, 15.0f));
    pm.registerProperty(new RwProperty<K, f32, &K::maxVelocityFactor, &K::setMaxVelocityFactor>(
        ValueType::F32, owner, "maxVelocityFactor", "", true, 15.0f));
    pm.registerProperty(new RwProperty<K, f32, &K::accelerationFactor, &K::setAccelerationFactor>(
        ValueType::F32, owner, "accelerationFactor", "", true, 15.0f));
    pm.registerProperty(
        new RwProperty<K, f32, &K::target, &K::setTarget>(ValueType::F32, owner, "target", "", true, 15.0f));
    pm.registerProperty(new RwProperty<K, FixedSymbol, &K::texture, &K::setTexture>(
        ValueType::FixedSymbolName, owner, "texture", "", true, FixedSymbol()));
    pm.registerProperty(new RwProperty<K, FixedSymbol, &K::propertyPath, &K::setPropertyPath>(
        ValueType::FixedSymbolName, owner, "propertyPath", "", true, FixedSymbol()));
    pm.registerProperty(new RwProperty<K, FixedSymbol, &K::propertyValue, &K::setPropertyValue>(
        ValueType::FixedSymbolName, owner, "propertyValue", "", true, FixedSymbol()));
    pm.registerProperty(
        new RwProperty<K, i16, &K::frame, &K::setFrame>(ValueType::I16, owner, "frame", "", true, i16(0)));
    pm.registerProperty(new RwProperty<K, bool, &K::useBlendColor, &K::setUseBlendColor>(
        ValueType::Bool, owner, "useBlendColor", "", true, false));
    pm.registerProperty(new RwProperty<K, color4f, &K::blendColor, &K::setBlendColor>(
        ValueType::Color4f, owner, "blendColor", "", true, color4f(1.0f, 1.0f, 1.0f, 1.0f)));
    pm.registerProperty(new RwProperty<K, V2f, &K::position, &K::setPosition>(ValueType::Vec2f, owner, "position",
                                                                              "", true, V2f(0.0f, 0.0f)));
    pm.registerProperty(
        new RwProperty<K, V2f, &K::scale, &K::setScale>(ValueType::Vec2f, owner, "scale", "", true, V2f(0.0f, 0.0f)));
    pm.registerProperty(
        new RwProperty<K, V2f, &K::shear, &K::setShear>(ValueType::Vec2f, owner, "shear", "", true, V2f(0.0f, 0.0f)));
    pm.registerProperty(
        new RwProperty<K, f32, &K::rotation, &K::setRotation>(ValueType::F32, owner, "rotation", "", true, 0.0f));
    pm.registerProperty(
        new RwProperty<K, Symbol, &K::event, &K::setEvent>(ValueType::SymbolName, owner, "event", "", true, Symbol()));
}

} // namespace TUL
