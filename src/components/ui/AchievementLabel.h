#pragma once
// A label that lists the progress of the lasting achievements (scope above
// 1), one line each, as the statistics manager words it, and builds the
// list again whenever an achievement's value changes (the global event
// ".achievementChanged"). Its text is translated like a localized label's.
#include <string>
#include "components/rendering/BitmapFontLabel.h"

namespace TUL {

class AchievementLabel : public BitmapFontLabel {
    TUL_COMPONENT(AchievementLabel, BitmapFontLabel)
public:
    struct Def : BitmapFontLabel::Def {};

    AchievementLabel() : BitmapFontLabel(&s_componentType) {}

    // Stage 4: joins ".achievementChanged" (once) and shows the list.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Translates the text as a key, then the bitmap-font label's setter.
    void setText(const std::string& key) override;
    void update(u32 phase) override;

    // The statistics manager's progress text, through setText.
    void refresh();
    // Whether the label listens to the achievement changes.
    bool isListening() const;
};

} // namespace TUL
