#pragma once
// The tutorial prompt that blinks the sprite on its node (fade in, stay,
// fade out, pause, again) until the player has flapped playerFlapsNeeded
// times, then keeps it invisible. What is drawn on the nodes below (the
// prompt's text) takes the sprite's alpha, so box and text blink together.
// Flaps are counted on "flapStarted" of the character in player slot 0,
// subscribed whenever the prompt is active: at activation and, for a
// prompt active from its creation on, at stages 3 and 4. The count survives deactivation; 0 flaps needed ends the prompt
// at the first flap. The flaps are also counted for the game (the
// progress's promptFlaps): a prompt made again at a level start or a
// respawn is done at once when the game has seen the flaps it asks for.
// Without a sprite the prompt is inert.
#include "componentsystem/Component.h"
#include "components/logic/EventConnections.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class SpriteRenderer;
}

namespace TulvarGames {

class FlapButtonHUD : public TUL::Component {
    TUL_COMPONENT(FlapButtonHUD, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 pauseDuration = 0.2f;
        TUL::f32 fadeDuration = 0.1f;
        TUL::f32 stayDuration = 0.3f;
        TUL::u16 playerFlapsNeeded = 10;
        TUL::Symbol dawName = TUL::FixedSymbol("daw_001");
    };

    FlapButtonHUD() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void update(TUL::u32 phase);
    void onFlapStarted();

    TUL::u32 phase() const { return m_phase; }
    TUL::u32 flapCount() const { return m_flapCount; }
    bool done() const { return m_done; }

    TUL::f32 pauseDuration = 0.2f;
    TUL::f32 fadeDuration = 0.1f;
    TUL::f32 stayDuration = 0.3f;
    TUL::u16 playerFlapsNeeded = 10;
    // Kept and saved for the level's scripts; the prompt does not use it.
    TUL::Symbol dawName = TUL::FixedSymbol("daw_001");

private:
    TUL::SpriteRenderer* sprite() const;
    void setAlpha(TUL::f32 alpha);
    // Joins slot 0's character's "flapStarted", once; nothing without one.
    void subscribe();
    void unsubscribe();

    TUL::f32 m_phaseStart = 0.0f;
    TUL::u32 m_phase = 0;
    TUL::u32 m_flapCount = 0;
    bool m_done = false;
    TUL::PoolHandle m_sprite;
    TUL::EventConnections m_connections;
};

} // namespace TulvarGames
