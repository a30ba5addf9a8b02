#pragma once
// The text label of menus and the HUD: whatever text it is given (from its
// Def, its "text" property or code) is a key into the current language's
// table, and the label shows the entry. Only the translation is kept, so
// "text" and writeDef give the translation, not the key; a later change of
// language shows at the next time the text is set.
#include <string>
#include "components/rendering/BitmapFontLabel.h"

namespace TUL {

class LocalizedLabel : public BitmapFontLabel {
    TUL_COMPONENT(LocalizedLabel, BitmapFontLabel)
public:
    struct Def : BitmapFontLabel::Def {};

    LocalizedLabel() : BitmapFontLabel(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Looks the text up (formatted with no arguments, so "%%" shows one
    // '%') and hands the result to the bitmap-font label.
    void setText(const std::string& key) override;
    void update(u32 phase) override;

protected:
    explicit LocalizedLabel(const ComponentType* type) : BitmapFontLabel(type) {}
};

} // namespace TUL
