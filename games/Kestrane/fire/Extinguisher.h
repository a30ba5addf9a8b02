#pragma once
// Puts fires out: on "onEnter" of its node's trigger the Burnable of the
// entering node's parent (the object whose fixture sits on that child) is
// put out at once, whatever its settings or activation.
#include "componentsystem/Component.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class Extinguisher : public TUL::Component {
    TUL_COMPONENT(Extinguisher, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        // Offered to levels and the editor; nothing depends on it.
        TUL::f32 extinguishSpeed = 20.0f;
    };

    Extinguisher() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void onEnter(TUL::Node* node);

    TUL::f32 extinguishSpeed = 20.0f;
};

} // namespace TulvarGames
