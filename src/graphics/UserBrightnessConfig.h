#pragma once
// The player's own brightness: an exposure factor, an offset and a gamma,
// kept apart from the colour grade that levels set. They are options of
// the section "brightness" of "Options.xml", properties of the owner
// "UserBrightnessConfig", and, while the post-processing material
// "pp_colorandlight" is bound, its uniforms "userExposure", "userOffset"
// and "userGamma".
//
// The binding follows the levels: the render manager binds the material
// each time it builds the post-processing chain (at the first frame of
// every level, and whenever a post-processing setting changes), and the
// unload of a level forgets it before the level's materials go. In between
// a set only stores the value.
//
//   UserBrightnessConfig::instance().setGamma(2.2f);
//
// One instance for the process, made on first use and never deleted. Main
// thread only.
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class Material;

class UserBrightnessConfig {
public:
    static UserBrightnessConfig& instance();

    // Engine start, after "Options.xml" is loaded: no material, the
    // parameter names, the properties (once per process), the values 1, 1
    // and 0, then the options, which apply what the file holds.
    void init();

    f32 exposure() const { return m_exposure; }
    f32 offset() const { return m_offset; }
    f32 gamma() const { return m_gamma; }
    // Store; then write the bound material's parameter, if any.
    void setExposure(f32 value);
    void setOffset(f32 value);
    void setGamma(f32 value);

    // Binds "pp_colorandlight" (the material manager's default when there
    // is none of that name) and writes all three values into it. A level
    // unload forgets it again.
    void bindMaterial();
    void clearMaterial();
    Material* boundMaterial() const { return m_material; }

    // The properties of the owner "UserBrightnessConfig"; safe to call
    // again.
    static void registerProperties();

private:
    UserBrightnessConfig() = default;
    void onUnloadLevel(void* payload);

    f32 m_exposure = 1.0f;
    f32 m_gamma = 1.0f;
    f32 m_offset = 0.0f;
    Material* m_material = nullptr;
    FixedSymbol m_exposureName;
    FixedSymbol m_offsetName;
    FixedSymbol m_gammaName;
};

} // namespace TUL
