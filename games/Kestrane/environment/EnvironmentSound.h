#pragma once
// Muffles the whole mix while its node is in water: "waterEntered" fades
// the cutoff of the "master" group's low-pass down to 500 Hz, and once the
// node has left all water "waterLeft" fades it back to 22000 Hz and then
// switches the filter off. Every instance shares one count of entries and
// one running fade, so the mix stays muffled while any of them counts an
// entry; allocating an instance (a new level) starts the count afresh.
//
//   <EnvironmentSound/>
#include "componentsystem/Component.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class EnvironmentSound : public TUL::Component {
    TUL_COMPONENT(EnvironmentSound, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    static constexpr TUL::f32 mutedCutoff = 500.0f;
    static constexpr TUL::f32 openCutoff = 22000.0f;
    static constexpr TUL::f32 muffleSeconds = 0.5f;
    static constexpr TUL::f32 restoreSeconds = 0.75f;
    static constexpr TUL::f32 easeRate = 2.0f;

    EnvironmentSound() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Leaves the mix unfiltered while the engine runs on.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void onWaterEntered();
    void onWaterLeft();

    // Entries minus exits of every instance.
    static TUL::i32 muffleCount() { return s_muffleCount; }
    static TUL::PoolHandle fadeAction() { return s_fadeAction; }

private:
    static void fade(bool entering);

    static TUL::i32 s_muffleCount;
    static TUL::PoolHandle s_fadeAction;
};

} // namespace TulvarGames
