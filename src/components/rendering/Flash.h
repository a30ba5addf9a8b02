#pragma once
// Flashes the Show's renderers: at `flash` their draw colour becomes
// `color` (the alpha stays with keepAlpha) and the node's scale `scale`
// (absolute, not a factor), then both return over `duration` seconds of
// real time to the saved colours and the node's saved scale. A flash during
// a flash starts over and keeps the scale of the first one to return to.
// Any deactivation (the end of the flash among them) puts the saved colours
// and scale back.
//
// Inactive after loading; it flashes at the scene's start with autoStart
// and whenever it is activated with flashOnActivate.
#include "components/rendering/Show.h"
#include "core/MathTypes.h"

namespace TUL {

class Flash : public Show {
    TUL_COMPONENT(Flash, Show)
public:
    struct Def : Show::Def {
        color4f color{1.0f, 1.0f, 1.0f, 1.0f};
        V2f scale{1.0f, 1.0f};
        f32 duration = 0.1f;
        bool keepAlpha = false;
        bool autoStart = false;
        bool flashOnActivate = false;
    };

    Flash() : Show(&s_componentType) {}

    // Stage 2: the node's scale kept, the subtree blendable, the component
    // inactive. Stage 4: a flash with autoStart.
    void onInitStage(const Component::Def* def, u32 stage) override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void update(u32 phase);

    void flash();
    V2f savedScale() const { return m_savedScale; }

    color4f color{1.0f, 1.0f, 1.0f, 1.0f};
    V2f scale{1.0f, 1.0f};
    f32 duration = 0.1f;
    bool keepAlpha = false;
    bool autoStart = false;
    bool flashOnActivate = false;

private:
    // Real time at which the current flash began (a double: only
    // differences go to single precision).
    f64 m_startTime = 0.0;
    V2f m_savedScale{1.0f, 1.0f};
};

} // namespace TUL
