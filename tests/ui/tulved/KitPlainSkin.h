#pragma once
// A plain skin for the GUI kit's tests: each drawing operation the kit's
// core controls call is recorded by name with its control, and the
// control's bounds are filled in a colour of the operation's own, so the
// recording renderer sees where each control was drawn.
#include <string>
#include <utility>
#include <vector>
#include "ui/tulved/gwen/Controls/Base.h"
#include "ui/tulved/gwen/Renderer.h"
#include "ui/tulved/gwen/Skin.h"

namespace TulvedKitTest {

class KitPlainSkin : public Gwen::Skin::Base {
public:
    static constexpr Gwen::Color buttonColor{10, 20, 30, 255};
    static constexpr Gwen::Color windowColor{40, 50, 60, 255};
    static constexpr Gwen::Color modalColor{0, 0, 0, 128};
    static constexpr Gwen::Color toolTipColor{255, 255, 200, 255};
    static constexpr Gwen::Color highlightColor{255, 128, 0, 255};

    void DrawButton(Gwen::Controls::Base* control, bool depressed, bool hovered) override {
        note(std::string("button") + (depressed ? " depressed" : "") + (hovered ? " hovered" : ""), control);
        fill(control, buttonColor);
    }
    void DrawWindow(Gwen::Controls::Base* control, int, bool inFocus) override {
        note(inFocus ? "window focused" : "window", control);
        fill(control, windowColor);
    }
    void DrawWindowCloseButton(Gwen::Controls::Base* control, bool, bool, bool) override {
        note("close", control);
        fill(control, buttonColor);
    }
    void DrawModalControl(Gwen::Controls::Base* control) override {
        note("modal", control);
        if (control->ShouldDrawBackground()) fill(control, modalColor);
    }
    void DrawToolTip(Gwen::Controls::Base* control) override {
        note("tooltip", control);
        fill(control, toolTipColor);
    }
    void DrawKeyboardHighlight(Gwen::Controls::Base* control, const Gwen::Rect& rect, int) override {
        note("highlight", control);
        GetRender()->SetDrawColor(highlightColor);
        GetRender()->DrawLinedRect(rect);
    }

    // The names of the operations drawn for the control, in order.
    std::vector<std::string> opsOf(const Gwen::Controls::Base* control) const {
        std::vector<std::string> out;
        for (const auto& [op, c] : ops) {
            if (c == control) out.push_back(op);
        }
        return out;
    }

    std::vector<std::pair<std::string, const Gwen::Controls::Base*>> ops;

private:
    void note(const std::string& op, const Gwen::Controls::Base* control) { ops.emplace_back(op, control); }
    void fill(Gwen::Controls::Base* control, Gwen::Color color) {
        GetRender()->SetDrawColor(color);
        GetRender()->DrawFilledRect(control->GetRenderBounds());
    }
};

} // namespace TulvedKitTest
