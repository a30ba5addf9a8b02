#pragma once
// Lets a level choose the render manager's post-processing path. Its one
// property is the render manager's: reading gives the path in effect,
// writing sets it (and marks the frame buffers for rebuilding). Applying
// the Def sets it, active or not; releasing the component leaves it.
#include "componentsystem/Component.h"

namespace TUL {

class ConfigurePostprocessing : public Component {
    TUL_COMPONENT(ConfigurePostprocessing, Component)
public:
    struct Def : Component::Def {
        u32 postProcessingPath = 0;
    };

    ConfigurePostprocessing() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    u32 postProcessingPath() const;
    // Passed on unchecked: a path that names no material is the render
    // manager's concern.
    void setPostProcessingPath(u32 path);
};

} // namespace TUL
