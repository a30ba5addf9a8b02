#include "platform/InputManager.h"

#include "platform/SFML/RenderContext.h"
#include "platform/SFML/WindowEventPump.h"

namespace TUL {

InputManager& InputManager::instance() {
    static InputManager* manager = new InputManager();
    return *manager;
}

InputManager::InputManager() : inputState(std::make_unique<BasicInputState>()) {}

void InputManager::init() {
    pump.reset();
    inputState = std::make_unique<BasicInputState>();
}

void InputManager::setEngineQueries(std::function<bool()> isRunning, std::function<bool()> isFrozen) {
    runningQuery = std::move(isRunning);
    frozenQuery = std::move(isFrozen);
    pump.reset();
}

void InputManager::update(f64 /*frameTime*/) {
    RenderContext& context = RenderContext::instance();
    if (!context.isWindowOpen()) return;
    if (!pump) {
        pump = std::make_unique<WindowEventPump>(context, *inputState);
        if (runningQuery) pump->setRunningQuery(runningQuery);
        if (frozenQuery) pump->setFrozenQuery(frozenQuery);
    }
    inputState->clearMouseMotion();
    pump->pump();
}

void InputManager::shutdown() {
    pump.reset();
}

} // namespace TUL
