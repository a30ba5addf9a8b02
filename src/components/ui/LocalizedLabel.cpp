/*
 * Puts a translation step in front of the bitmap-font label. setText exchanges the key for its
 * entry in the current language before the base stores it; the stage, Def and update overrides
 * hand straight on to the base.
 */
#include "components/ui/LocalizedLabel.h"

#include "componentsystem/ComponentManager.h"
#include "resources/LanguageManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(LocalizedLabel, UpdatePhase::FrameRender)

// The label's "text" and the rest are the bitmap-font label's properties.
void LocalizedLabel::registerProperties() {}

void LocalizedLabel::onInitStage(const Component::Def* def, u32 stage) { BitmapFontLabel::onInitStage(def, stage); }

void LocalizedLabel::release() { BitmapFontLabel::release(); }

void LocalizedLabel::readDef(const Component::Def* def, bool reinit) { BitmapFontLabel::readDef(def, reinit); }

void LocalizedLabel::writeDef(Component::Def* def) const { BitmapFontLabel::writeDef(def); }

Component::Def* LocalizedLabel::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* LocalizedLabel::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// The key is gone after this call. Passing text that is already translated looks that text up as a
// key again.
void LocalizedLabel::setText(const std::string& key) { BitmapFontLabel::setText(LanguageManager::localize(key)); }

void LocalizedLabel::update(u32 phase) { BitmapFontLabel::update(phase); }

} // namespace TUL
