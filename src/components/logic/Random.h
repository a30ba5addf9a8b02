#pragma once
// A component that holds one random value for level logic: property links,
// event-driven setters and actions read "randomFloat" or "randomInt" and
// invoke "randomize" for a new draw. It draws once when its node reaches
// stage 3; changing "range" does not draw.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class Random : public Component {
    TUL_COMPONENT(Random, Component)
public:
    struct Def : Component::Def {
        // (minimum, maximum) of the drawn value.
        V2f range{0.0f, 1.0f};
    };

    Random() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // value = minimum + a draw from 0 to (maximum - minimum).
    void randomize();
    f32 randomFloat() const { return value; }
    // The value rounded down.
    i32 randomInt() const;

    V2f range{0.0f, 1.0f};
    f32 value = 0.0f;
};

} // namespace TUL
