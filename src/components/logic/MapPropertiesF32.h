#pragma once
// A float link that maps the source value from the range `from` onto the
// range `to` on the way, optionally clamped to the output range. All of it
// in 32-bit floats: t = (v - a) / (b - a), or 1 when a equals b; clamp
// limits t to [0, 1] (a NaN t stays NaN); the result is (d - c) * t + c.
#include "components/logic/LinkProperties.h"

namespace TUL {

class MapPropertiesF32 : public LinkPropertiesF32 {
    TUL_COMPONENT(MapPropertiesF32, LinkPropertiesF32)
public:
    struct Def : LinkPropertiesF32::Def {
        V2f from{0.0f, 1.0f};
        V2f to{0.0f, 1.0f};
        bool clamp = true;
    };

    MapPropertiesF32() : LinkPropertiesF32(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    std::optional<f32> sourceValue() const override;
    void update(u32 phase) override;

    // The mapping of one source value.
    f32 map(f32 v) const;

    V2f from{0.0f, 0.0f};
    V2f to{0.0f, 0.0f};
    bool clamp = true;
};

} // namespace TUL
