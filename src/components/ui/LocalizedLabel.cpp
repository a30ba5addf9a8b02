#include "components/ui/LocalizedLabel.h"

#include "componentsystem/ComponentManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(LocalizedLabel, UpdatePhase::FrameRender)

// The label's "text" and the rest are the bitmap-font label's properties.
void LocalizedLabel::registerProperties() {}

} // namespace TUL
