#include "components/ui/AchievementLabel.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "resources/LanguageManager.h"
#include "stats/StatisticsManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(AchievementLabel, UpdatePhase::FrameRender)

namespace {
// Resolved as the senders resolve it (the statistics manager and the
// achievement components send this path without a node), so both meet on
// the same global record.
constexpr const char* changedPath = ".achievementChanged";

Event* changedEvent() { return EventManager::instance().getNodeEvent(nullptr, changedPath); }
} // namespace

// The label's "text" and the rest are the bitmap-font label's properties.
void AchievementLabel::registerProperties() {}

void AchievementLabel::onInitStage(const Component::Def* def, u32 stage) {
    BitmapFontLabel::onInitStage(def, stage);
    if (stage != 4)
        return;
    if (Event* changed = changedEvent(); changed && !changed->isConnected(this)) {
        changed->connect(this, [](void* listener, void*) { static_cast<AchievementLabel*>(listener)->refresh(); });
        // The base release disconnects what is recorded here.
        EventManager::instance().addListener(this, changed);
    }
    refresh();
}

// The bitmap-font label's teardown, whose component release also drops the
// connection.
void AchievementLabel::release() { BitmapFontLabel::release(); }

void AchievementLabel::readDef(const Component::Def* def, bool reinit) { BitmapFontLabel::readDef(def, reinit); }

void AchievementLabel::writeDef(Component::Def* def) const { BitmapFontLabel::writeDef(def); }

Component::Def* AchievementLabel::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* AchievementLabel::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void AchievementLabel::setText(const std::string& key) { BitmapFontLabel::setText(LanguageManager::localize(key)); }

void AchievementLabel::update(u32 phase) { BitmapFontLabel::update(phase); }

void AchievementLabel::refresh() { setText(StatisticsManager::instance().progressText()); }

bool AchievementLabel::isListening() const {
    const Event* changed = EventManager::instance().findEvent(EventManager::eventKey(nullptr, changedPath));
    return changed && changed->isConnected(this);
}

} // namespace TUL
