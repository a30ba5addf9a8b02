#pragma once
// The browser of the loaded sounds. Each row has a play button that
// previews its sound on the browser's own channel: pressing the button of
// the sound that plays stops it, any other starts that sound instead. The
// preview stops when the pop-up is hidden through the browser, when the
// browser closes and when it is destroyed. The list never takes the
// keyboard focus, so the opener's text box keeps it while rows are chosen.
#include <memory>
#include "ui/tulved/browsers/ResourceBrowserController.h"

namespace TUL {
class SoundChannel;
}

namespace Gwen::Controllers {

class SoundBrowserController : public ResourceBrowserController {
public:
    explicit SoundBrowserController(Controls::Base* parent);
    ~SoundBrowserController() override;

    void fill();
    void setPopUpHidden(bool hidden);
    void close();
    // A row's play button was pressed.
    void togglePreview(Controls::Base* button);

    const TUL::SoundChannel& previewChannel() const { return *m_PreviewChannel; }

private:
    std::unique_ptr<TUL::SoundChannel> m_PreviewChannel;
};

} // namespace Gwen::Controllers
