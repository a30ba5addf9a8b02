/*
 * Keeps the user's exposure, offset and gamma and passes them on to the parameters of a
 * post-processing material. init has to run first, since it sets the parameter names the setters
 * write with. bindMaterial then looks the material up and sends the stored values, and the
 * unloadLevel event drops the pointer again, so it must be called anew for each level.
 */
#include "graphics/UserBrightnessConfig.h"

#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/properties/ValueType.h"
#include "graphics/PostProcessingChain.h"
#include "resources/MaterialManager.h"

namespace TUL {

UserBrightnessConfig& UserBrightnessConfig::instance() {
    static UserBrightnessConfig config;
    return config;
}

void UserBrightnessConfig::registerProperties() {
    // Tests and a restarted engine come here again; the first registration
    // stays.
    if (PropertyManager::instance().findProperty("UserBrightnessConfig", "exposure"))
        return;
    using U = UserBrightnessConfig;
    const PropertyRegistrar<U> props{"UserBrightnessConfig"};
    props.rw<f32, &U::offset, &U::setOffset>(ValueType::F32, "offset", "step=0.01 min=-0.5 max=0.5", 0.0f);
    props.rw<f32, &U::gamma, &U::setGamma>(ValueType::F32, "gamma", "step=0.05 min=0 max=10", 1.0f);
    props.rw<f32, &U::exposure, &U::setExposure>(ValueType::F32, "exposure", "step=0.05 min=0 max=20000", 1.0f);
}

void UserBrightnessConfig::init() {
    // Drops the material and event connections of an earlier init before the state is set up
    // again.
    clearMaterial();
    m_exposureName = FixedSymbol("userExposure");
    m_offsetName = FixedSymbol("userOffset");
    m_gammaName = FixedSymbol("userGamma");
    registerProperties();
    // Sets the fields directly, to the same defaults the properties are registered with; no
    // material is bound at this point.
    m_exposure = 1.0f;
    m_gamma = 1.0f;
    m_offset = 0.0f;
    ConfigurationManager& config = ConfigurationManager::instance();
    // The second argument names a property by its path, so registerProperties has to come first.
    config.registerProperty("gamma", "UserBrightnessConfig.gamma", this, "brightness", true, true);
    config.registerProperty("exposure", "UserBrightnessConfig.exposure", this, "brightness", true, true);
    config.registerProperty("offset", "UserBrightnessConfig.offset", this, "brightness", true, true);
}

// The field outlives the material: whatever is set here is sent again by the next bindMaterial.
void UserBrightnessConfig::setExposure(f32 value) {
    m_exposure = value;
    PostProcessingChain::writeParameter(m_material, m_exposureName, value);
}

void UserBrightnessConfig::setOffset(f32 value) {
    m_offset = value;
    PostProcessingChain::writeParameter(m_material, m_offsetName, value);
}

void UserBrightnessConfig::setGamma(f32 value) {
    m_gamma = value;
    PostProcessingChain::writeParameter(m_material, m_gammaName, value);
}

void UserBrightnessConfig::bindMaterial() {
    m_material = MaterialManager::instance().get(FixedSymbol("pp_colorandlight"));
    if (m_material) {
        // The level's materials are made anew by the next load: forget this
        // one when the level goes. The unload clears every event right
        // after, so each binding connects again.
        EventManager& events = EventManager::instance();
        if (Event* unload = events.getEvent(Symbol("unloadLevel"))) {
            // Keeps a second bind within the same level from connecting the handler twice.
            if (!unload->isConnected(this)) {
                unload->connect<UserBrightnessConfig, &UserBrightnessConfig::onUnloadLevel>(this);
                events.addListener(this, unload);
            }
        }
    }
    // Runs the setters with their own stored values, which changes no field but writes all three
    // to the new material.
    setExposure(m_exposure);
    setOffset(m_offset);
    setGamma(m_gamma);
}

// Disconnects this object from every event, not only from unloadLevel.
void UserBrightnessConfig::clearMaterial() {
    m_material = nullptr;
    EventManager::instance().disconnectAll(this);
}

void UserBrightnessConfig::onUnloadLevel(void* /*payload*/) { clearMaterial(); }

} // namespace TUL
