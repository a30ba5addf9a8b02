#pragma once
// A canvas on the plain test skin and the recording renderer, sized
// 400 x 300, with a clock the test sets; and a handler that writes each
// event it hears as "<control name>.<event>" into a list.
#include <memory>
#include <string>
#include <vector>
#include "ui/tulved/KitPlainSkin.h"
#include "ui/tulved/KitRecordingRenderer.h"
#include "ui/tulved/gwen/Controls/Canvas.h"

namespace TulvedKitTest {

struct KitCanvasFixture {
    KitCanvasFixture() {
        skin.SetRender(&renderer);
        canvas = std::make_unique<Gwen::Controls::Canvas>(&skin);
        canvas->SetSize(400, 300);
        canvas->SetDrawBackground(false);
        canvas->SetClock([this] { return clock; });
    }

    // One frame, recorded afresh.
    void frame() {
        renderer.calls.clear();
        skin.ops.clear();
        canvas->RenderCanvas();
    }
    // The pointer moved to the canvas point; deltas from the last one.
    void moveTo(int x, int y) {
        canvas->InputMouseMoved(x, y, x - lastX, y - lastY);
        lastX = x;
        lastY = y;
    }
    void click(int x, int y, int button = 0) {
        moveTo(x, y);
        canvas->InputMouseButton(button, true);
        canvas->InputMouseButton(button, false);
    }

    KitRecordingRenderer renderer;
    KitPlainSkin skin;
    std::unique_ptr<Gwen::Controls::Canvas> canvas;
    double clock = 100.0;
    int lastX = 0;
    int lastY = 0;
};

class KitEventLog : public Gwen::Event::Handler {
public:
    void press(Gwen::Controls::Base* c) { add(c, "press"); }
    void down(Gwen::Controls::Base* c) { add(c, "down"); }
    void up(Gwen::Controls::Base* c) { add(c, "up"); }
    void deleted(Gwen::Controls::Base* c) { add(c, "delete"); }
    void hoverEnter(Gwen::Controls::Base* c) { add(c, "enter"); }
    void hoverLeave(Gwen::Controls::Base* c) { add(c, "leave"); }
    void textChanged(Gwen::Controls::Base* c) { add(c, "text"); }
    void layoutDone(Gwen::Controls::Base* c) { add(c, "layout"); }
    void accelerated(Gwen::Controls::Base* c) { add(c, "accelerator"); }

    void add(Gwen::Controls::Base* c, const std::string& what) {
        lines.push_back((c ? c->GetName() : std::string("?")) + "." + what);
    }

    std::vector<std::string> lines;
};

} // namespace TulvedKitTest
