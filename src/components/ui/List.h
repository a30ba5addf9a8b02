#pragma once
// STAND-IN for the list widgets until the UI widgets land (type and
// property names kept). A List is a vertical or horizontal list of
// ListOptions: it keeps the highlighted index and tells the menu around it
// what happens through node events on the topmost ancestor of its node
// ("highlighted" with a pointer to the new index, "selected"), and sends
// "sliderL"/"sliderR" on its own node when a slider moves. It takes input
// only between the events "activate" and "deactivate" of that ancestor.
//
// The stand-in reads no input: tests drive it through highlight, select
// and stepSlider, and it records the highlight calls it got. Its calls
// bear the widgets' names, so the menus keep working when the widgets
// replace it.
#include <string>
#include <vector>
#include "componentsystem/Component.h"

namespace TUL {

class ListOption;

class List : public Component {
    TUL_COMPONENT(List, Component)
public:
    struct Def : Component::Def {
        bool wrap = false;
    };

    List() : Component(&s_componentType) {}

    // Stage 3 connects "activate" and "deactivate" of the topmost ancestor.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The ListOptions of the list's parent's subtree, by their order there.
    std::vector<ListOption*> options() const;
    // Moves the highlight to the index (wrapped or clamped into the options;
    // kept as it is without options) and sends "highlighted".
    void setHighlighted(i32 index);
    i32 getHighlighted() const { return highlighted; }
    // The option whose id is the highlighted index, or null.
    ListOption* getHighlightedOption() const;
    // The highlighted option's slider value when it is a slider, else -1.
    i32 getHighlightedSliderValue() const;
    // What the player's confirm does: sends "selected" (only while the list
    // takes input); false when it was refused.
    bool select();
    void unselect() { selected = false; }
    // The player's left or right input: steps the highlighted option's
    // slider by the delta and sends "sliderR" (delta 0 or more) or
    // "sliderL" on the list's node; nothing without a highlighted option.
    void stepSlider(i32 delta);

    bool takesInput() const { return takingInput; }

    bool wrap = false;
    i32 highlighted = 0;
    bool selected = false;
    // Every index setHighlighted was called with.
    std::vector<i32> highlightCalls;

private:
    void onActivate(void* payload);
    void onDeactivate(void* payload);
    bool takingInput = false;
};

class ListOption : public Component {
    TUL_COMPONENT(ListOption, Component)
public:
    struct Def : Component::Def {
        i32 id = 0;
        bool isSlider = false;
        bool wrap = false;
        // The slider's values, comma separated.
        std::string values;
    };

    ListOption() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Clamps (or wraps) the value into the slider's range and returns it;
    // -1 for an option that is no slider.
    i32 setSliderValue(i32 value);
    // setSliderValue with feedback: when the value changed, sends "sliderL"
    // or "sliderR" on the option's own node.
    void stepSlider(i32 value);
    // Rebuilds the values from the text of the label on the option's node
    // (split at commas, trimmed, empty pieces dropped) and sets value 0;
    // returns the value (-1 for an option that is no slider).
    i32 initSlider();

    // The slider's values as one comma separated text (level data).
    const std::string& valuesText() const { return m_valuesText; }
    void setValuesText(const std::string& text);

    i32 id = 0;
    bool isSlider = false;
    bool wrap = false;
    i32 sliderValue = 0;
    std::vector<std::string> sliderValues;

private:
    std::string m_valuesText;
};

} // namespace TUL
