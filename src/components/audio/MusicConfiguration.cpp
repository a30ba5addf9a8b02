/*
 * Sends a level's tempo to the music clock and displays the dynamic music's charge as the width of
 * a node. The first component works on demand: its stored values reach the clock at init stage 1
 * with autoApply set, or through the apply callback. The second looks up its source and its target
 * at stage 3, keeps them as handles and rescales the target on each update. The two share no
 * state.
 */
#include "components/audio/MusicConfiguration.h"

#include <algorithm>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "components/logic/CapacitorBipole.h"
#include "core/MusicManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ConfigureMusicManager, UpdatePhase::None)
TUL_REGISTER_COMPONENT(DebugMusic, UpdatePhase::FrameRender)

// ---- ConfigureMusicManager -------------------------------------------------------

void ConfigureMusicManager::registerProperties() {
    using Self = ConfigureMusicManager;
    const PropertyRegistrar<Def> defs{"ConfigureMusicManager::Def"};
    defs.field<f32>(ValueType::F32, "bpm", "", &Def::bpm, 0.0f);
    defs.field<u32>(ValueType::U32, "beatsPerBar", "", &Def::beatsPerBar, 0u);
    defs.field<bool>(ValueType::Bool, "autoApply", "", &Def::autoApply, false);
    const PropertyRegistrar<Self> own{"ConfigureMusicManager"};
    own.field<f32>(ValueType::F32, "bpm", "", &Self::bpm, 0.0f);
    own.field<u32>(ValueType::U32, "beatsPerBar", "", &Self::beatsPerBar, 0u);
    own.field<bool>(ValueType::Bool, "autoApply", "", &Self::autoApply, false);
    PropertyManager::instance().registerProperty(
        new CallbackProperty<Self, &Self::apply>("ConfigureMusicManager", "apply", ""));
}

void ConfigureMusicManager::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // Stage 1 also runs on a reinit from readDef, so a changed definition with autoApply set
    // reaches the clock again.
    if (stage == 1 && autoApply) apply();
}

// The two values are independent: a bpm of 0 with 3 beats per bar changes the bar and keeps the
// tempo. A NaN written to the live field fails the comparison and is ignored too.
void ConfigureMusicManager::apply() {
    MusicManager& clock = MusicManager::instance();
    if (bpm > 0.0f) clock.setBpm(bpm);
    if (beatsPerBar != 0) clock.setBeatsPerBar(beatsPerBar);
}

void ConfigureMusicManager::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base gets false so that the reinit waits until the fields that stage 1 reads are stored.
    Component::readDef(def, false);
    const auto& own = *static_cast<const Def*>(def);
    // 0 or less leaves the clock's tempo; no number (or no end) does the
    // same, but is said.
    bpm = DataChecks::finite(this, "bpm", own.bpm, 0.0f);
    beatsPerBar = own.beatsPerBar;
    autoApply = own.autoApply;
    if (reinit) onInitStage(nullptr, 1);
}

void ConfigureMusicManager::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto& own = *static_cast<Def*>(def);
    own.bpm = bpm;
    own.beatsPerBar = beatsPerBar;
    own.autoApply = autoApply;
}

Component::Def* ConfigureMusicManager::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ConfigureMusicManager::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- DebugMusic ---------------------------------------------------------------------

void DebugMusic::registerProperties() {}

void DebugMusic::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_bipole = PoolHandle();
        m_intensityNode = PoolHandle();
    } else if (stage == 3) {
        // Cleared first, so a repeated stage 3 that finds no source doesn't keep the old one.
        m_bipole = PoolHandle();
        if (Node* music = Node::findNode(Symbol("dynamicMusic")))
            if (Component* found =
                    ComponentManager::findComponent(CapacitorBipole::s_componentType.id, music->components()))
                m_bipole = found->handle();
        Node* child = m_node ? m_node->findChild(Symbol("intensity"), false) : nullptr;
        m_intensityNode = child ? child->handle() : PoolHandle();
        // Only a missing source switches the component off; with a missing child, refresh just
        // returns early.
        if (m_bipole.isNull()) applyActive(false);
    }
}

CapacitorBipole* DebugMusic::bipole() const {
    return Actions::liveComponent<CapacitorBipole>(m_bipole);
}

Node* DebugMusic::intensityNode() const { return m_intensityNode.isNull() ? nullptr : Node::get(m_intensityNode); }

void DebugMusic::update(u32) { refresh(); }

void DebugMusic::refresh() {
    const CapacitorBipole* source = bipole();
    Node* intensity = intensityNode();
    if (!source || !intensity) return;
    const V2f limits = source->limits;
    f32 fraction = 1.0f;
    // Equal limits would divide by zero, so they keep the full width. With limits 20 and 100 a
    // charge of 40 gives 20 / 80 = 0.25, and 120 gives 1.25, cut to 1. Reversed limits work as
    // well: with 10 and 0 a charge of 10 gives 0.
    if (limits.x != limits.y) {
        fraction = (source->actualCharge() - limits.x) / (limits.y - limits.x);
        fraction = fraction < 0.0f ? 0.0f : std::min(1.0f, fraction);
    }
    // Only x is replaced, and it is not multiplied, so repeated updates don't add up.
    V2f scale = intensity->scale();
    scale.x = fraction;
    intensity->setScale(scale);
    intensity->invalidateTransform();
    intensity->markTransformChanged(true, true);
}

void DebugMusic::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    // This class does nothing of its own at stage 1, so the handles found at stage 3 are kept.
    if (reinit) onInitStage(nullptr, 1);
}

void DebugMusic::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
}

Component::Def* DebugMusic::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* DebugMusic::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
