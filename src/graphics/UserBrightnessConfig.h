#pragma once
// STAND-IN for the user brightness configuration until the rendering
// pipeline lands: engine start-up initialises it; no settings yet.
namespace TUL {

class UserBrightnessConfig {
public:
    static UserBrightnessConfig& instance() {
        static UserBrightnessConfig config;
        return config;
    }
    void init() {}

private:
    UserBrightnessConfig() = default;
};

} // namespace TUL
