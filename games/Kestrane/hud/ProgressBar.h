#pragma once
// A HUD bar showing a current value against a maximum, both f32 properties
// named by paths from the bar's node. Below the node: "background",
// "middleground" and "foreground" (each with a render component; the fills
// are the background's width at scale 1, centred on it) and "indicator"
// with a child "particles" carrying a particle system, placed at the fill's
// end.
//
// A rise (increaseEvent, or refresh) makes the middleground jump to the new
// length and the foreground grow after it over 0.5 s; a fall (decreaseEvent)
// fades the bar in, drops the foreground at once and shrinks the
// middleground after a 0.5 s delay. hide fades the bar out, show back to
// the alphas found at set-up. Missing children or a missing particle system
// skip their part; a property that is not an f32 counts as no value, and
// an empty bar is drawn for 0 of 0.
#include <utility>
#include <vector>
#include "componentsystem/Component.h"
#include "components/logic/EventPropertyBase.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
class PropertyReference;
class RenderBase2D;
} // namespace TUL

namespace TulvarGames {

class ProgressBar : public TUL::Component {
    TUL_COMPONENT(ProgressBar, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::Symbol currentValuePath;
        TUL::Symbol maxValuePath;
        TUL::Symbol increaseEvent;
        TUL::Symbol decreaseEvent;
    };

    static constexpr TUL::f32 fillDuration = 0.5f;
    static constexpr TUL::f32 shrinkDelay = 0.5f;
    static constexpr TUL::f32 showDuration = 0.1f;
    static constexpr TUL::f32 interruptedShowDuration = 0.3f;
    static constexpr TUL::f32 hideDuration = 0.5f;

    ProgressBar() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Cancels and frees the two tasks; running actions are left to end.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    TUL::Symbol currentValuePath() const { return m_currentValuePath; }
    TUL::Symbol maxValuePath() const { return m_maxValuePath; }
    // Stores the path; from stage 3 on a non-empty one is resolved at once.
    void setCurrentValuePath(TUL::Symbol path);
    void setMaxValuePath(TUL::Symbol path);

    void refresh();
    void onDecrease();
    // The foreground to the current length at once, a running growth
    // dropped: a menu over the paused game shows the value as it stands.
    void settleForeground();
    void show();
    void hide();
    // current / maximum within [0, 1]; 0 without both values.
    TUL::f32 fillRatio() const;

    bool isFilling() const { return !m_refreshAction.isNull(); }
    bool isFading() const { return !m_fadeAction.isNull(); }

    TUL::Symbol increaseEvent;
    TUL::Symbol decreaseEvent;

private:
    struct Placement {
        TUL::f32 ratio, width, x;
    };
    bool placement(Placement& out);
    void placeIndicator(const Placement& at);
    void clearRefresh() { m_refreshAction = TUL::PoolHandle(); }
    void clearFade() { m_fadeAction = TUL::PoolHandle(); }
    TUL::RenderBase2D* layer(TUL::PoolHandle handle) const;
    TUL::Node* layerNode(TUL::PoolHandle handle) const;
    static bool readF32(const TUL::PropertyReference* reference, TUL::f32& out);

    TUL::Symbol m_currentValuePath;
    TUL::Symbol m_maxValuePath;
    TUL::HeldPropertyReference m_currentValue;
    TUL::HeldPropertyReference m_maxValue;
    std::vector<std::pair<TUL::PoolHandle, TUL::f32>> m_recordedAlphas;
    TUL::PoolHandle m_background, m_middleground, m_foreground;
    TUL::PoolHandle m_indicator, m_particles;
    TUL::PoolHandle m_refreshAction;
    TUL::PoolHandle m_clearFadeTask, m_clearRefreshTask;
    TUL::PoolHandle m_fadeAction;
};

} // namespace TulvarGames
