#pragma once
// One entry of a List. It draws nothing itself: it recolours the first
// renderer of its node in answer to the events the list (or level data)
// sends on its node. A slider option takes its values from its label's text
// split at commas, shows the current one, and uses its children "left" and
// "right" as arrows that tell whether the value can still move and bump when
// it steps. Its actions run on real time, so they play while paused.
#include <string>
#include <vector>
#include "components/logic/EventConnections.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class List;
class LocalizedLabel;
class RenderBase2D;
namespace Actions {
class FiniteTimeAction;
}

class ListOption : public Component {
    TUL_COMPONENT(ListOption, Component)
public:
    struct Def : Component::Def {
        i32 id = -1;
        color4f highlightColor{1.0f, 1.0f, 1.0f, 1.0f};
        color4f selectedColor{1.0f, 1.0f, 1.0f, 1.0f};
        bool isSlider = false;
        bool wrap = false;
        i32 sliderValue = 0;
    };

    ListOption() : Component(&s_componentType) {}
    ~ListOption() override;

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    i32 setSliderValue(i32 value);
    void stepSlider(i32 value);
    i32 initSlider();
    void setEnabled(bool on);
    // Takes ownership of the action; drops it unless the option may animate.
    void runAction(Actions::FiniteTimeAction* action);
    void updateArrows();

    bool isEnabled() const { return enabled; }
    bool isAnimating() const { return animating; }
    const color4f& getNormalColor() const { return normalColor; }
    RenderBase2D* renderer() const;
    LocalizedLabel* label() const;
    List* list() const;
    Node* leftArrow() const;
    Node* rightArrow() const;

    i32 id = -1;
    color4f highlightColor{1.0f, 1.0f, 1.0f, 1.0f};
    color4f selectedColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool isSlider = false;
    bool wrap = false;
    i32 sliderValue = 0;
    // The slider's values, from the label's text.
    std::vector<std::string> values;

private:
    friend class OptionIdleTask;
    void bind();
    void restore();
    void dim();
    void fadeToHighlight();
    void fadeOut();
    void hideArrows();
    void bump(Node* arrow, V2f offset);
    void sendOn(Symbol event);

    EventConnections m_events;
    PoolHandle m_renderer;
    PoolHandle m_label;
    PoolHandle m_list;
    PoolHandle m_leftArrow;
    PoolHandle m_rightArrow;
    PoolHandle m_guarded;
    color4f normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool enabled = true;
    bool animating = false;
    f32 duration = 0.2f;
    Symbol sliderLeftEvent{FixedSymbol("sliderL")};
    Symbol sliderRightEvent{FixedSymbol("sliderR")};
};

} // namespace TUL
