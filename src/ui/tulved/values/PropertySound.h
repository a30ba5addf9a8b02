#pragma once
// A sound name, picked from the loaded sounds; the play button inside the
// text box previews the named sound and stops it when pressed again for
// the same name. The preview ends with the editor's delayed delete.
#include <memory>
#include "platform/FMod/Sound.h"
#include "ui/tulved/values/PropertyResource.h"
#include "ui/tulved/browsers/SoundBrowserController.h"

namespace Gwen::Controls {
class ImageButton;
}

namespace Gwen::Controls::Property {

class SoundProperty : public ResourceProperty<Controllers::SoundBrowserController> {
public:
    explicit SoundProperty(Controls::Base* parent, const std::string& name = "");

    ImageButton* GetPlayButton() const { return m_PlayButton; }
    const TUL::SoundChannel& GetPreviewChannel() const { return *m_PreviewChannel; }

protected:
    void togglePreview(Controls::Base* button);
    void stopPreview(Controls::Base* control);

    ImageButton* m_PlayButton;
    std::unique_ptr<TUL::SoundChannel> m_PreviewChannel;
};

} // namespace Gwen::Controls::Property
