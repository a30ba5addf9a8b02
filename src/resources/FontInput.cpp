// STAND-IN until the mapping manager lands: no action is mapped and no pad
// is connected, so a placeholder shows its action's own name.
#include "resources/Font.h"

namespace TUL {

Font::InputBinding Font::bindingOf(const std::string& /*action*/) { return InputBinding{}; }

} // namespace TUL
