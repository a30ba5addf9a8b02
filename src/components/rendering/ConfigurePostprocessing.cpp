/*
 * Passes one value, the post-processing path, between the component system and the render manager
 * without keeping a copy. Properties and definitions use the same getter and setter, so several
 * components of this type would share a single value, and the last write holds.
 */
#include "components/rendering/ConfigurePostprocessing.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/properties/ValueType.h"
#include "graphics/RenderManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ConfigurePostprocessing, 0)

namespace {
using ConfigurePostprocessingP = ConfigurePostprocessing;
const PropertyRegistrar<ConfigurePostprocessingP::Def> configurePostprocessingDefs{"ConfigurePostprocessing::Def"};
const PropertyRegistrar<ConfigurePostprocessingP> configurePostprocessingProps{"ConfigurePostprocessing"};
} // namespace

void ConfigurePostprocessing::registerProperties() {
    configurePostprocessingDefs.field<u32>(ValueType::U32, "postProcessingPath", "", &Def::postProcessingPath, 0u);
    configurePostprocessingProps.rw<u32, &ConfigurePostprocessingP::postProcessingPath, &ConfigurePostprocessingP::setPostProcessingPath>(ValueType::U32, "postProcessingPath", "", 0u);
}

u32 ConfigurePostprocessing::postProcessingPath() const { return RenderManager::instance().postProcessingPath(); }

void ConfigurePostprocessing::setPostProcessingPath(u32 path) {
    RenderManager::instance().setPostProcessingPath(path);
}

// The path is set before the optional restart, so the stages already run with the new one. A null
// definition changes nothing.
void ConfigurePostprocessing::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    setPostProcessingPath(static_cast<const Def*>(def)->postProcessingPath);
    if (reinit)
        onInitStage(nullptr, 1);
}

void ConfigurePostprocessing::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    // Saves the path in effect at this moment, even if something other than this component set it.
    static_cast<Def*>(def)->postProcessingPath = postProcessingPath();
}

Component::Def* ConfigurePostprocessing::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ConfigurePostprocessing::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
