/*
 * Blinks the prompt as a four-step cycle held in m_phase: 0 raises the alpha, 1 holds it, 2 lowers
 * it and 3 waits, with m_phaseStart marking when the current step began. The update drives the
 * cycle, while flaps come in separately through the event connection and are counted both here and
 * in the shared progress. Either count can set m_done, and from then on the update only holds the
 * alpha at zero. The sprite has to be found at stage 3 before any of this runs.
 */
#include "Kestrane/hud/FlapButtonHUD.h"

#include "Kestrane/GameState.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "componentsystem/ComponentManager.h"
#include "components/rendering/RenderBase2D.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Node.h"
#include "components/motion/MotionSupport.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(FlapButtonHUD, UpdatePhase::FixedLogic)

namespace {
// m_phaseStart and the time it is compared with must both come from this clock, or the step
// lengths mean nothing.
f32 engineTime() { return MotionClock::engine().currentTime(); }

// Every renderer on the node and below it takes the alpha, in the order a
// recursive component listing gives them; walked in place, as the prompt
// does this every frame of its blinking.
void setRendererAlpha(const Node* node, f32 alpha) {
    // A component qualifies when its type is RenderBase2D itself or derives from it; this test is
    // what makes the cast below valid.
    const u32 rendererId = RenderBase2D::s_componentType.id;
    for (Component* component : node->components()) {
        const ComponentType* type = component->getType();
        if (type && (type->id == rendererId || ComponentManager::isSubtypeOf(type->id, rendererId, true)))
            static_cast<RenderBase2D*>(component)->setAlpha(alpha);
    }
    for (const Node* child : node->children()) setRendererAlpha(child, alpha);
}
} // namespace

// The definition and the component register the same names, ranges and defaults, and the defaults
// repeat the initialisers in the header. A changed default has to be changed in all of these
// places.
void FlapButtonHUD::registerProperties() {
    const PropertyRegistrar<Def> defs{"FlapButtonHUD::Def"};
    defs.field<f32>(ValueType::F32, "pauseDuration", "step=0.1 min=0 max=10", &Def::pauseDuration, 0.2f);
    defs.field<f32>(ValueType::F32, "fadeDuration", "step=0.1 min=0 max=10", &Def::fadeDuration, 0.1f);
    defs.field<f32>(ValueType::F32, "stayDuration", "step=0.1 min=0 max=10", &Def::stayDuration, 0.3f);
    defs.field<u16>(ValueType::U16, "playerFlapsNeeded", "step=1 min=0 max=100", &Def::playerFlapsNeeded, 10);
    defs.field<Symbol>(ValueType::ObjectName, "dawName", "", &Def::dawName, Symbol("daw_001"));

    using Self = FlapButtonHUD;
    const PropertyRegistrar<Self> own{"FlapButtonHUD"};
    own.field<f32>(ValueType::F32, "pauseDuration", "step=0.1 min=0 max=10", &Self::pauseDuration, 0.2f);
    own.field<f32>(ValueType::F32, "fadeDuration", "step=0.1 min=0 max=10", &Self::fadeDuration, 0.1f);
    own.field<f32>(ValueType::F32, "stayDuration", "step=0.1 min=0 max=10", &Self::stayDuration, 0.3f);
    own.field<u16>(ValueType::U16, "playerFlapsNeeded", "step=1 min=0 max=100", &Self::playerFlapsNeeded, 10);
    own.field<Symbol>(ValueType::ObjectName, "dawName", "", &Self::dawName, Symbol("daw_001"));
}

// Stage 0 resets the run state, stage 3 looks up the sprite, and stage 4 restarts the step clock
// so that time spent on initialisation does not eat into the first fade.
void FlapButtonHUD::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_phase = 0;
        m_flapCount = 0;
        m_done = false;
        m_phaseStart = 0.0f;
        m_sprite = PoolHandle();
        m_connections.forget();
    } else if (stage == 3) {
        const auto* found = m_node ? m_node->getComponent<SpriteRenderer>() : nullptr;
        m_sprite = found ? found->handle() : PoolHandle();
        // A prompt that was never inactive is not activated and would
        // otherwise never count.
        if (isActive()) subscribe();
    } else if (stage == 4) {
        m_phaseStart = engineTime();
        // A second try, for a character that was not there at stage 3. If that stage already
        // connected, subscribe returns without doing anything.
        if (isActive()) subscribe();
    }
}

void FlapButtonHUD::release() {
    Component::release();
    m_connections.forget();
}

u32 FlapButtonHUD::applyActive(bool active) {
    // Only the change from inactive to active restarts the blink, from invisible. The base is
    // called last, so isActive() still tells the old state here.
    if (active && !isActive()) {
        setAlpha(0.0f);
        m_phaseStart = engineTime();
        m_phase = 0;
        subscribe();
    } else if (!active) {
        unsubscribe();
    }
    return Component::applyActive(active);
}

void FlapButtonHUD::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    pauseDuration = own->pauseDuration;
    fadeDuration = own->fadeDuration;
    stayDuration = own->stayDuration;
    playerFlapsNeeded = own->playerFlapsNeeded;
    dawName = own->dawName;
    // Stage 1 has no branch in onInitStage above, so reading a definition again keeps the flap
    // count, the sprite and the current step.
    if (reinit) onInitStage(nullptr, 1);
}

void FlapButtonHUD::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->pauseDuration = pauseDuration;
    own->fadeDuration = fadeDuration;
    own->stayDuration = stayDuration;
    own->playerFlapsNeeded = playerFlapsNeeded;
    own->dawName = dawName;
}

Component::Def* FlapButtonHUD::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FlapButtonHUD::defaultDef() const {
    // Made on the first call and kept from then on; every caller shares this one object.
    static const Def* defaults = new Def();
    return defaults;
}

SpriteRenderer* FlapButtonHUD::sprite() const {
    return Actions::liveComponent<SpriteRenderer>(m_sprite);
}

// On the prompt's own node only the found sprite is changed; other renderers beside it keep their
// alpha. Below the node every renderer follows.
void FlapButtonHUD::setAlpha(f32 alpha) {
    SpriteRenderer* own = sprite();
    if (!own) return;
    own->setAlpha(alpha);
    // What the prompt says lies on its sprite, on the nodes below: it comes
    // and goes with it, so neither shows without the other.
    if (!m_node) return;
    for (const Node* child : m_node->children()) setRendererAlpha(child, alpha);
}

void FlapButtonHUD::subscribe() {
    PlayableCharacter* character = playerInSlot(0);
    Node* node = character ? character->getNode() : nullptr;
    // Initialisation and activation can both come here for the same character; without the
    // connection test one flap could be counted more than once.
    if (!node || m_connections.isConnected(0, this)) return;
    m_connections.connect(0, node, Symbol("flapStarted"), this,
                          [](void* self, void*) { static_cast<FlapButtonHUD*>(self)->onFlapStarted(); });
}

void FlapButtonHUD::unsubscribe() { m_connections.disconnect(0, this); }

void FlapButtonHUD::onFlapStarted() {
    // With 10 flaps needed, the tenth makes the test 10 >= 10 and ends the prompt. The local count
    // starts over at stage 0, while this class never lowers the shared one.
    ++m_flapCount;
    ++progress.promptFlaps;
    if (m_flapCount >= playerFlapsNeeded) m_done = true;
}

void FlapButtonHUD::update(u32) {
    if (!sprite()) return;
    const f32 now = engineTime();
    // The player flapped as often as the prompt asks before this level (or
    // this life in it) began.
    if (playerFlapsNeeded > 0 && progress.promptFlaps >= playerFlapsNeeded) m_done = true;
    if (m_done) {
        setAlpha(0.0f);
        return;
    }
    // The share of the fade that has passed: 0.025 s into a 0.1 s fade gives 0.25, so alpha 0.25
    // when fading in and 0.75 when fading out. A zero duration skips the division, and both fades
    // handle that case themselves.
    const f32 r = fadeDuration != 0.0f ? (now - m_phaseStart) / fadeDuration : 0.0f;
    switch (m_phase) {
    case 0:
        // A late frame can overshoot the fade, so anything past 1 is set to exactly 1. A zero
        // duration shows the sprite in a single update.
        if (fadeDuration == 0.0f || r > 1.0f) {
            setAlpha(1.0f);
            m_phaseStart = now;
            m_phase = 1;
        } else if (r < 0.0f) {
            setAlpha(0.0f);
        } else {
            setAlpha(r);
            if (r >= 1.0f) {
                m_phaseStart = now;
                m_phase = 1;
            }
        }
        break;
    // Each step starts at the time of the update that ended the last one, so overshoot is not made
    // up. With the defaults a cycle takes at least 0.1 + 0.3 + 0.1 + 0.2 = 0.7 s.
    case 1:
        if (now - m_phaseStart > stayDuration) {
            m_phaseStart = now;
            m_phase = 2;
        }
        break;
    case 2: {
        // Stays 0 for a zero duration, which hides the sprite at once and ends the step below.
        f32 a = 0.0f;
        if (fadeDuration != 0.0f) a = r < 0.0f ? 1.0f : (r > 1.0f ? 0.0f : 1.0f - r);
        setAlpha(a);
        if (a < 1e-6f) {
            m_phaseStart = now;
            m_phase = 3;
        }
        break;
    }
    // Step 3, the invisible pause before the next fade in.
    default:
        if (now - m_phaseStart > pauseDuration) {
            m_phaseStart = now;
            m_phase = 0;
        }
        break;
    }
}

} // namespace TulvarGames
