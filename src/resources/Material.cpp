#include "resources/Material.h"

#include <typeinfo>

#include "graphics/RenderManager.h"
#include "core/Tulvar.h"
#include "resources/ShaderManager.h"

namespace TUL {

const Material::Def& Material::defaultDef() {
    static const Def defaults;
    return defaults;
}

void Material::attachShader(FixedSymbol name) {
    shaderResource = ShaderManager::instance().get(name);
    attachedShaderName = shaderResource ? shaderResource->name() : FixedSymbol();
    if (!shaderResource) {
        return;
    }
    for (const auto& [uniform, parameter] : shaderResource->parameters()) {
        if (params.count(uniform) != 0) {
            continue;
        }
        Shader::ParameterBase* copy = parameter->clone();
        params.emplace(uniform, std::unique_ptr<Shader::ParameterBase>(copy));
        remember(uniform, copy);
    }
}

void Material::remember(FixedSymbol uniform, Shader::ParameterBase* parameter) {
    static const FixedSymbol timeName("time"), dtName("dt"), screenSizeName("u_screensize"),
        blendColorName("u_blendcolor");
    if (uniform == timeName) time = parameter;
    else if (uniform == dtName) dt = parameter;
    else if (uniform == screenSizeName) screenSize = parameter;
    else if (uniform == blendColorName) blendColor = parameter;
}

bool Material::renewShader() {
    if (!shaderResource || ShaderManager::instance().find(attachedShaderName) == shaderResource) {
        return false;
    }
    std::map<FixedSymbol, std::unique_ptr<Shader::ParameterBase>> old;
    old.swap(params);
    time = dt = screenSize = blendColor = nullptr;
    attachShader(own.shader);
    for (auto& [uniform, parameter] : params) {
        auto kept = old.find(uniform);
        if (kept == old.end() || typeid(*kept->second) != typeid(*parameter)) {
            continue;
        }
        // The value stays; the place is the new program's.
        kept->second->location = parameter->location;
        parameter = std::move(kept->second);
        remember(uniform, parameter.get());
    }
    return true;
}

void Material::setRenderState(const Def& d) {
    state.enableBlending = d.enableBlending;
    state.srcBlendFactor = d.srcBlendFactor;
    state.dstBlendFactor = d.dstBlendFactor;
    state.textureScale = d.textureScale;
    state.wrapMode = static_cast<i32>(d.wrapMode);
    state.lineWidth = d.lineWidth;
    state.rtt = d.rtt;
    pointSize = d.pointSize;
}

void Material::setRenderStateFrom(const Material& source) {
    state = source.state;
    pointSize = source.pointSize;
}

void Material::bindState() const {
    GL::applyMaterialState(state);
}

void Material::applyParameters(const Camera2D& camera) {
    // A shader may declare these names with another type; only the kinds
    // the engine fills are written.
    if (auto* value = dynamic_cast<Shader::Parameter<f32>*>(time)) {
        value->value = static_cast<f32>(Tulvar::instance().gameTime());
    }
    if (auto* value = dynamic_cast<Shader::Parameter<f32>*>(dt)) {
        value->value = static_cast<f32>(Tulvar::instance().frameDelta());
    }
    if (auto* value = dynamic_cast<Shader::Parameter<V2f>*>(screenSize)) {
        value->value = V2f(static_cast<f32>(camera.resolution.x), static_cast<f32>(camera.resolution.y));
    }
    for (const auto& [uniform, parameter] : params) {
        parameter->upload();
    }
}

Shader::ParameterBase* Material::parameter(FixedSymbol uniform) const {
    auto found = params.find(uniform);
    return found == params.end() ? nullptr : found->second.get();
}

} // namespace TUL
