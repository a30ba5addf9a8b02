/*
 * Gives the colour and light effects their common stage and definition handling, with a material
 * pointer that stays null from stage 0 until stage 3 looks it up.
 */
#include "components/rendering/ColorAndLightShader.h"

#include "componentsystem/ComponentManager.h"
#include "resources/MaterialManager.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(ColorAndLightShader)

void ColorAndLightShader::registerProperties() {}

void ColorAndLightShader::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        material = nullptr;
    } else if (stage == 3) {
        material = MaterialManager::instance().get(FixedSymbol("pp_colorandlight"));
    }
}

// There are no fields to copy at this level; the base gets false so that the restart from stage 1
// is made once, here.
void ColorAndLightShader::readDef(const Component::Def* def, bool reinit) {
    Component::readDef(def, false);
    if (reinit) {
        onInitStage(nullptr, 1);
    }
}

Component::Def* ColorAndLightShader::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ColorAndLightShader::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
