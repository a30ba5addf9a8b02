#pragma once
// A label that shows the time left on the countdown Timer at the root of
// its node tree, as minutes and seconds ("01:01"), optionally with
// hundredths ("01:01:50"), every frame. Without a timer, with
// "getFromTimer" off, or once the timer is gone, it shows its own text,
// untranslated.
#include <string>
#include "components/rendering/BitmapFontLabel.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Timer;

class TimeLabel : public BitmapFontLabel {
    TUL_COMPONENT(TimeLabel, BitmapFontLabel)
public:
    struct Def : BitmapFontLabel::Def {
        bool showHundredths = false;
        bool getFromTimer = true;
    };

    TimeLabel() : BitmapFontLabel(&s_componentType) {}

    // Stage 0 forgets the timer of an earlier use; stage 2 binds the first
    // Timer (exactly that type) of the root node.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // With a live timer and getFromTimer: the timer's remaining time as the
    // text; then the label's drawing.
    void update(u32 phase) override;

    // "mm:ss" or "mm:ss:hh" of the seconds (fractions dropped, never
    // carried; minutes unbounded), set through the bitmap-font label's
    // setter. Negative or not-a-number times show as 0.
    void formatTime(f32 seconds);
    static std::string timeText(f32 seconds, bool hundredths);

    // The bound timer while it lives, else null.
    Timer* timer() const;

    bool showHundredths = false;
    bool getFromTimer = true;

private:
    // Held by handle: the timer can be removed (in the editor, or with its
    // node) while the label lives on.
    PoolHandle m_timer;
};

} // namespace TUL
