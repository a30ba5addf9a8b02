#pragma once
// Shows and hides one sprite of its node on two named events (paths from
// the node), for HUD hints that appear on cue. While a show event is set
// the sprite starts hidden; a deactivated switch hides the sprite and
// hears neither event until it is activated again.
#include "componentsystem/Component.h"
#include "components/logic/EventConnections.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class SpriteRenderer;
}

namespace TulvarGames {

class ShowSprite : public TUL::Component {
    TUL_COMPONENT(ShowSprite, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::Symbol spriteName;
        TUL::Symbol showEventName;
        TUL::Symbol hideEventName;
    };

    ShowSprite() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    TUL::Symbol showEventName() const { return m_showEventName; }
    TUL::Symbol hideEventName() const { return m_hideEventName; }
    void setShowEventName(TUL::Symbol name);
    void setHideEventName(TUL::Symbol name);

    void onShow();
    void onHide();

    // The bound sprite while it lives, else null.
    TUL::SpriteRenderer* sprite() const;

    TUL::Symbol spriteName;

private:
    enum : TUL::EventConnections::Tag { showTag = 1, hideTag = 2 };
    void setSpriteVisible(bool visible);
    void subscribeShow();
    void subscribeHide();

    TUL::Symbol m_showEventName;
    TUL::Symbol m_hideEventName;
    TUL::PoolHandle m_sprite;
    TUL::EventConnections m_connections;
};

} // namespace TulvarGames
