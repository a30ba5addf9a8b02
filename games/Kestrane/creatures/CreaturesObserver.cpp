#include "Kestrane/creatures/CreaturesObserver.h"

#include "componentsystem/ComponentManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(CreaturesObserver, UpdatePhase::FrameLogic)

void CreaturesObserver::registerProperties() {}

} // namespace TulvarGames
