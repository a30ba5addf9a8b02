#pragma once
// stand-in: the game's creature observer, until its own rules for choosing
// intruders land. It watches its triggers exactly as the engine's observer.
#include "components/ai/Observer.h"

namespace TulvarGames {

class CreaturesObserver : public TUL::Observer {
    TUL_COMPONENT(CreaturesObserver, TUL::Observer)
public:
    CreaturesObserver() : TUL::Observer(&s_componentType) {}
};

} // namespace TulvarGames
