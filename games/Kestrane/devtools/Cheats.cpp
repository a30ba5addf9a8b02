#include "Kestrane/devtools/Cheats.h"

#include <algorithm>
#include <string>
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/Tulvar.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/InputManager.h"
#include "platform/InputSignal.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Cheats, UpdatePhase::FrameLogic)

namespace {

template <std::size_t N> bool chordHeld(u32 controller, const std::array<u32, N>& chord) {
    const InputManager& input = InputManager::instance();
    if (!input.isControllerConnected(controller)) return false;
    return std::all_of(chord.begin(), chord.end(), [&](u32 button) { return input.isButtonDown(controller, button); });
}

} // namespace

void Cheats::registerProperties() {
    const PropertyRegistrar<Def> defs{"Cheats::Def"};
    defs.field<V2f>(ValueType::Vec2f, "timeScaleRange", "", &Def::timeScaleRange, V2f(0.1f, 5.0f));
    const PropertyRegistrar<Cheats> own{"Cheats"};
    own.field<V2f>(ValueType::Vec2f, "timeScaleRange", "", &Cheats::timeScaleRange, V2f(0.1f, 5.0f));
}

void Cheats::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_factor = 1.0f;
        m_enabled = false;
    } else if (stage == 3) {
        // A second connect of the same listener is refused by the signal.
        InputSignals::onPadButtonPressed.connect(this,
                                                 [this](u32 controller, u32 button) { onButtonPressed(controller, button); });
    } else if (stage == 4) {
        ConfigurationManager& config = ConfigurationManager::instance();
        const ConfigurationValue* entry = config.findValue("cheatsEnabled", "game");
        m_enabled = entry && config.getValueText(entry) == "true";
    }
}

void Cheats::release() {
    Component::release();
    InputSignals::onPadButtonPressed.disconnect(this);
}

void Cheats::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    timeScaleRange = static_cast<const Def*>(def)->timeScaleRange;
    if (reinit) onInitStage(nullptr, 1);
}

void Cheats::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->timeScaleRange = timeScaleRange;
}

Component::Def* Cheats::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Cheats::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

f32 Cheats::factorForAxis(f32 a, V2f range) {
    if (a < 0.0f) {
        const f32 t = std::clamp((a + 1.0f) / 0.9f, 0.0f, 1.0f);
        return range.x + t * (1.0f - range.x);
    }
    const f32 t = std::clamp((a - 0.1f) / 0.9f, 0.0f, 1.0f);
    return 1.0f + t * (range.y - 1.0f);
}

void Cheats::update(u32) {
    if (!m_enabled) return;
    if (chordHeld(0, timeScaleChord))
        m_factor = factorForAxis(InputManager::instance().getAxis(0, timeScaleAxis), timeScaleRange);
    // The chosen speed holds until the chord is held again at neutral.
    if (m_factor != 1.0f) Tulvar::instance().limitFrameTimeScale(m_factor);
}

void Cheats::onButtonPressed(u32 controller, u32 button) {
    if (!m_enabled) return;
    if (!chordHeld(controller, actionChord) && !chordHeld(controller, alternativeActionChord)) return;
    if (button >= actions.size() || actions[button][0] == '\0') return;
    PropertyReference* action = PropertyReferenceManager::instance().getReference(m_node, actions[button]);
    if (void* object = action ? action->liveObject() : nullptr) action->property->invoke(object);
}

} // namespace TUL
