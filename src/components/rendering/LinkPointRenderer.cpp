#include "components/rendering/LinkPointRenderer.h"

#include "componentsystem/ComponentManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(LinkPointRenderer, UpdatePhase::None)

void LinkPointRenderer::registerProperties() {}

} // namespace TUL
