// What a placeholder's action is bound to: the mapping manager's mapping of
// controller 0 and whether a pad sits in slot 0. Kept apart from the layout
// so that the font code itself needs no input manager.
#include "platform/InputManager.h"
#include "platform/MappingManager.h"
#include "resources/Font.h"

namespace TUL {

Font::InputBinding Font::bindingOf(const std::string& action) {
    const MappingManager::Mapping mapping = MappingManager::instance().getMapping(action.c_str(), 0);
    InputBinding binding;
    binding.button = mapping.button;
    binding.mouseButton = mapping.mouseButton;
    binding.keyCode = mapping.keyCode;
    binding.padConnected = InputManager::instance().isControllerConnected(0);
    return binding;
}

} // namespace TUL
