#pragma once
// Ties a daw to its territory. The level's territory nodes are the instances
// of the node template "dawTriggers", each with a trigger "attackTrigger"
// and a fixture "attackFixture". At set-up, and whenever the daw is spawned
// or detached, the nearest territory is picked and the daw's observer, its
// go-home behaviour, its two camera-mask setters and its "accomplished"
// way-point behaviour are pointed at it.
#include <string>
#include "componentsystem/Component.h"

namespace TulvarGames {

class PickDawTrigger : public TUL::Component {
    TUL_COMPONENT(PickDawTrigger, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    PickDawTrigger() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void pickTrigger();
    void onRewire(void* payload);

    // The paths written for a territory, built whole (names of any length).
    static std::string triggerPath(const char* territory);
    static std::string fixtureMaskPath(const char* territory);
};

} // namespace TulvarGames
