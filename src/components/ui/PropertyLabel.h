#pragma once
// Labels that show values without a value component beside them.
//
// PropertyLabel treats its text as a template: the n-th '%' is replaced by
// the text form of the n-th property of its "properties" list (paths
// relative to the label's node). It formats when the template or the list
// changes and when its callback "update" is invoked (an event-driven
// property callback, for instance), never by itself: a changed value shows
// at the next "update". "text" reads the template; the label draws the
// formatted text. A '%' without a property, or whose path did not
// resolve, shows nothing ("%%" shows two values; there is no escape).
//
// IntLabel shows its int "value" in decimal; every write of "value"
// rewrites the text, and a "value" in the Def replaces the Def's text.
#include <string>
#include <vector>
#include "components/logic/EventPropertyBase.h"
#include "components/rendering/BitmapFontLabel.h"
#include "core/properties/ValueType.h"

namespace TUL {

class PropertyLabel : public BitmapFontLabel {
    TUL_COMPONENT(PropertyLabel, BitmapFontLabel)
public:
    struct Def : BitmapFontLabel::Def {
        SymbolArray properties;
    };

    PropertyLabel() : BitmapFontLabel(&s_componentType) {}

    // Stage 0 forgets the paths, references and text of an earlier use;
    // stage 3 resolves the paths and formats.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    // The bitmap-font label's fields (the text formats at once), then the
    // Def's paths.
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    const std::string& drawnText() const override { return m_formatted; }
    // Stores the template, then formats with the current references.
    void setText(const std::string& text) override;
    void update(u32 phase) override;

    SymbolArray properties() const { return m_properties; }
    // Stores the paths; from stage 3 on resolves each (an unresolved one is
    // reported to the editor as a warning) and formats.
    void setProperties(const SymbolArray& paths);
    // Formats again: the target of the callback property "update".
    void update();
    // Fills the template's '%' places from the references; the glyphs are
    // laid out at the next per-frame update.
    void formatText();

    const std::string& formattedText() const { return m_formatted; }

private:
    SymbolArray m_properties;
    std::string m_formatted;
    // One per path from stage 3 on, in order; an unresolved path's is empty.
    std::vector<HeldPropertyReference> m_references;
};

class IntLabel : public BitmapFontLabel {
    TUL_COMPONENT(IntLabel, BitmapFontLabel)
public:
    struct Def : BitmapFontLabel::Def {
        i32 value = 0;
    };

    IntLabel() : BitmapFontLabel(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    // The bitmap-font label's fields, then the Def's value, whose number
    // replaces the Def's text.
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void update(u32 phase) override;

    i32 value() const { return m_value; }
    // Stores the number and sets its "%d" text through setText, at every
    // call.
    void setValue(i32 value);

private:
    i32 m_value = 0;
};

} // namespace TUL
