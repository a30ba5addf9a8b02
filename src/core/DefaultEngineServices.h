#pragma once
// The engine's manager calls as the program makes them: each operation of
// EngineServices calls its manager (tests replace the whole set).
#include "core/EngineServices.h"

namespace TUL {

class DefaultEngineServices : public EngineServices {
public:
    static DefaultEngineServices& instance();

#define TUL_DECLARE_ENGINE_STEP(name) void name() override;
    TUL_ENGINE_SERVICE_STEPS(TUL_DECLARE_ENGINE_STEP)
#undef TUL_DECLARE_ENGINE_STEP

    void bindEngineSettings(Tulvar& engine) override;
    void initTasks(Tulvar& engine) override;
    void connectWindowClosed(Tulvar& engine) override;
    void initActions(Tulvar& engine) override;
    void updateInput(f64 frameTime) override;
    void updatePhase(u32 phase) override;
    void stepPhysics(f32 dt) override;
    void updateActions(f32 scaledDelta, f32 frameDelta) override;
    bool isSavingDisabled() override;

private:
    DefaultEngineServices() = default;
};

} // namespace TUL
