/*
 * Keeps one burning flag and turns it into a sprite tint, four particle effects, two node events
 * and the permission to light other nodes. Apart from the reset in stage 0, the flag changes
 * through setIsBurning, which the def, the property and the node's own ignition and extinction
 * events all reach. Stage 2 looks up the trigger and the sprite and keeps pool handles, so later
 * uses ask for the live component and cope with one that has gone. The per-frame update only shows
 * the flag; spreading the fire is driven by trigger events. Cresset adds a step after a successful
 * lighting that puts out its own node.
 */
#include "Kestrane/fire/Torch.h"

#include "Kestrane/fire/Burnable.h"
#include "Kestrane/fire/FireSupport.h"
#include "components/ai/LiveComponent.h"
#include "components/logic/Trigger.h"
#include "components/rendering/SpriteRenderer.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Torch, UpdatePhase::FrameRender)
TUL_REGISTER_COMPONENT(Cresset, UpdatePhase::FrameRender)

namespace {

// The bounds 0 and 1 are the two levels that updateEffects compares the thresholds with.
const char* const thresholdHint = "step=0.1 min=0 max=1";

} // namespace

// ---- Torch -------------------------------------------------------------------------

void Torch::registerProperties() {
    // The defaults stand here for the Def and below for the component, and again as member
    // initialisers in the header; a changed default has to be changed in all of them.
    const PropertyRegistrar<Def> defs{"Torch::Def"};
    defs.field<bool>(ValueType::Bool, "isBurning", "", &Def::isBurning, false, false);
    defs.field<V4f>(ValueType::Vec4f, "burnedBlendColor", "", &Def::burnedBlendColor, V4f(0.0f, 0.0f, 0.0f, 1.0f));
    defs.field<f32>(ValueType::F32, "startSmokeFX", thresholdHint, &Def::startSmokeFX, 0.7f);
    defs.field<f32>(ValueType::F32, "startFireFX", thresholdHint, &Def::startFireFX, 1.0f);
    defs.field<f32>(ValueType::F32, "startGlowFX", thresholdHint, &Def::startGlowFX, 0.9f);
    defs.field<f32>(ValueType::F32, "startStartUpFX", thresholdHint, &Def::startStartUpFX, 0.5f);
    const PropertyRegistrar<Torch> own{"Torch"};
    // This one goes through the setter, so that a property write also sends the start or stop
    // event. The others are plain fields that the next updateEffects reads.
    own.rw<bool, &Torch::isBurning, &Torch::setIsBurning>(ValueType::Bool, "isBurning", "", false, false);
    own.field<V4f>(ValueType::Vec4f, "burnedBlendColor", "", &Torch::burnedBlendColor, V4f(0.0f, 0.0f, 0.0f, 1.0f));
    own.field<f32>(ValueType::F32, "startSmokeFX", thresholdHint, &Torch::startSmokeFX, 0.7f);
    own.field<f32>(ValueType::F32, "startFireFX", thresholdHint, &Torch::startFireFX, 1.0f);
    own.field<f32>(ValueType::F32, "startGlowFX", thresholdHint, &Torch::startGlowFX, 0.9f);
    own.field<f32>(ValueType::F32, "startStartUpFX", thresholdHint, &Torch::startStartUpFX, 0.5f);
}

void Torch::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // Written directly, not by setIsBurning: a reset sends no "onFireStop". The emptied keys
        // below make the setter bind again if it runs before stage 2.
        m_isBurning = false;
        m_trigger = m_sprite = PoolHandle();
        m_unburntColor = color4f(0.0f, 0.0f, 0.0f, 0.0f);
        m_fireStartKey = m_fireStopKey = Symbol();
        return;
    }
    if (stage != 2 || !m_node) return;
    Component* trigger =
        m_node->findComponent(static_cast<u16>(Trigger::s_componentType.id), true, Symbol(), true, false);
    m_trigger = trigger ? trigger->handle() : PoolHandle();

    // The handlers get the torch as a bare pointer and cast the payload to Node, so the sender
    // must pass a node or null. igniteNode is virtual: on a cresset this call reaches the
    // override.
    joinNodeEvent(this, m_node, "fireTrigger_onStay", [](void* self, void* payload) {
        static_cast<Torch*>(self)->igniteNode(static_cast<Node*>(payload));
    });
    joinNodeEvent(this, m_node, "fireTrigger_onExit", [](void* self, void* payload) {
        static_cast<Torch*>(self)->extinguishOutOfFire(static_cast<Node*>(payload));
    });
    joinNodeEvent(this, m_node, "onIgnition", [](void* self, void*) { static_cast<Torch*>(self)->setIsBurning(true); });
    joinNodeEvent(this, m_node, "onExtinction",
                  [](void* self, void*) { static_cast<Torch*>(self)->setIsBurning(false); });
    bindEvents();

    auto* sprite = m_node->getComponent<SpriteRenderer>();
    m_sprite = sprite ? sprite->handle() : PoolHandle();
    // From here on updateEffects writes this colour in every frame without fire, so a tint set on
    // the sprite elsewhere lasts only until the next update.
    if (sprite) m_unburntColor = sprite->blendColor();
}

void Torch::bindEvents() {
    m_fireStartKey = Fire::nodeEventKey(m_node, "onFireStart");
    m_fireStopKey = Fire::nodeEventKey(m_node, "onFireStop");
}

Trigger* Torch::trigger() const {
    return static_cast<Trigger*>(liveComponent(Trigger::s_componentType.id, m_trigger));
}

// The trigger is switched along with the torch, and before it. If the torch already has the wanted
// state, the trigger is left as it is, even when it differs.
u32 Torch::applyActive(bool active) {
    if (isActive() == active) return m_state;
    if (Trigger* own = trigger()) own->applyActive(active);
    return Component::applyActive(active);
}

void Torch::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    // The base gets false, so that stage 1 runs once at the end, when the torch's own fields are
    // filled too.
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    // A def that changes the flag sends its event here, before the colour and the thresholds below
    // are copied.
    setIsBurning(def->isBurning);
    burnedBlendColor = def->burnedBlendColor;
    startSmokeFX = def->startSmokeFX;
    startFireFX = def->startFireFX;
    startGlowFX = def->startGlowFX;
    startStartUpFX = def->startStartUpFX;
    // A virtual call: on a cresset stage 1 puts the fire out again, so isBurning from the def
    // doesn't outlast a re-initialisation.
    if (reinit) onInitStage(nullptr, 1);
}

void Torch::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->isBurning = m_isBurning;
    def->burnedBlendColor = burnedBlendColor;
    def->startSmokeFX = startSmokeFX;
    def->startFireFX = startFireFX;
    def->startGlowFX = startGlowFX;
    def->startStartUpFX = startStartUpFX;
}

Component::Def* Torch::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Torch::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Torch::setIsBurning(bool burning) {
    // Setting the same value again sends nothing. The flag is stored before the event goes out, so
    // listeners that ask isBurning get the new value.
    if (burning == m_isBurning) return;
    m_isBurning = burning;
    // A Def that lights the torch before it is bound still reaches the
    // listeners.
    if (m_fireStartKey.empty() && m_node) bindEvents();
    Fire::sendKey(burning ? m_fireStartKey : m_fireStopKey, m_node);
}

bool Torch::igniteNode(Node* node) {
    if (!m_isBurning || !node) return false;
    auto* fire = node->getComponent<Burnable>();
    // State 1 is required, so a Burnable in any other state is passed over. The result true says
    // that ignite was called, which happens again for each event while the node stays.
    if (!fire || fire->state() != 1) return false;
    fire->ignite(this);
    return true;
}

void Torch::extinguishOutOfFire(Node* leaving) {
    // The Burnable is sought on the parent, not on the leaving node itself; a null payload or a
    // node without a parent changes nothing.
    Node* parent = leaving ? leaving->parent() : nullptr;
    if (!parent) return;
    auto* fire = parent->getComponent<Burnable>();
    if (fire && fire->extinguishOutOfFire) fire->extinguish();
}

void Torch::update(u32) { updateEffects(); }

void Torch::updateEffects() {
    if (!m_node) return;
    if (auto* sprite = static_cast<SpriteRenderer*>(liveComponent(SpriteRenderer::s_componentType.id, m_sprite)))
        sprite->setBlendColor(m_isBurning ? burnedBlendColor : m_unburntColor);
    // The level is either 0 or 1. With a threshold of 0.7 the effect runs at 1 and stops at 0; a
    // threshold of 0 keeps it running without fire too, since 0 >= 0.
    const f32 level = m_isBurning ? 1.0f : 0.0f;
    const struct {
        const char* child;
        f32 threshold;
    } effects[] = {{"startUpEffect", startStartUpFX},
                   {"smokeEffect", startSmokeFX},
                   {"glowEffect", startGlowFX},
                   {"fireEffect", startFireFX}};
    for (const auto& effect : effects) {
        Node* child = m_node->findChild(Symbol(effect.child), false);
        if (!child) continue;
        const bool wanted = level >= effect.threshold;
        bool running = !wanted;
        // Written only on a change, so that a running emitter is not
        // restarted every frame.
        if (child->getComponentProperty("ParticleSystem", "enabled", &running) && running != wanted)
            child->setComponentProperty("ParticleSystem", "enabled", &wanted);
    }
}

// ---- Cresset -----------------------------------------------------------------------

void Cresset::registerProperties() {}

void Cresset::onInitStage(const Component::Def* def, u32 stage) {
    // The base goes first: in stage 2 it binds the sprite and reads its colour, which
    // updateEffects needs at once. In stage 1 the setter is used, so a lit cresset announces
    // "onFireStop".
    Torch::onInitStage(def, stage);
    if (stage == 1)
        setIsBurning(false);
    else if (stage == 2)
        updateEffects();
}

Component::Def* Cresset::createDef() const {
    // Overridden to allocate the cresset's own Def type; the inherited writeDef fills it, as that
    // type adds no fields.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Cresset::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

bool Cresset::igniteNode(Node* node) {
    if (!Torch::igniteNode(node)) return false;
    // Putting its own fire out may burn the cresset away with its node: no
    // member is touched after this.
    Node* own = m_node;
    // Only the Burnable is switched off here. The cresset's own flag falls when "onExtinction"
    // comes back from its node, and from then on Torch::igniteNode refuses.
    const bool off = false;
    if (own) own->setComponentProperty("Burnable", "isBurning", &off);
    return true;
}

} // namespace TulvarGames
