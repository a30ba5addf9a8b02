#pragma once
// Blinks the Show's renderers: hidden for interval.y seconds, shown for
// interval.x, until its duration has passed, and always ends shown. The
// first update after a start switches at once (a blink that starts shown
// begins hidden); each next switch is reckoned from the update that
// switched. Scaled time, or real time with `realtime`.
//
// Inactive after loading; `start` (or a write of "blink") begins it, `stop`
// ends it and shows the renderers again.
#include "components/rendering/Show.h"
#include "core/MathTypes.h"

namespace TUL {

class Blink : public Show {
    TUL_COMPONENT(Blink, Show)
public:
    struct Def : Show::Def {
        V2f interval{0.1f, 0.1f};
        f32 duration = -1.0f;
        bool realtime = false;
    };

    Blink() : Show(&s_componentType) {}

    // Stage 2: the Show's work, then inactive.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void update(u32 phase);

    // Blinks for d seconds; below -1e-6 without end.
    void start(f32 d);
    void start() { start(duration); }
    void stop();

    V2f interval{0.1f, 0.1f};
    f32 duration = -1.0f;
    bool realtime = false;

private:
    f64 now() const { return realtime ? realTime() : scaledTime(); }

    // Doubles, so long sessions keep the pace; 0 right after a start.
    f64 m_nextToggleTime = 0.0;
    f64 m_endTime = 0.0;
};

} // namespace TUL
