#include "ui/tulved/values/PropertySound.h"

#include "platform/FMod/SoundManager.h"
#include "ui/tulved/widgets/ImageButton.h"

namespace Gwen::Controls::Property {

SoundProperty::SoundProperty(Controls::Base* parent, const std::string& name)
    : ResourceProperty(parent, name, false, "Sounds"), m_PreviewChannel(std::make_unique<TUL::SoundChannel>()) {
    m_PlayButton = new ImageButton(m_TextBox);
    m_PlayButton->SetImageIndex(6);
    m_PlayButton->SetSize(13, 13);
    m_PlayButton->Dock(Pos::Right | Pos::KeepWidth | Pos::KeepHeight);
    m_PlayButton->onDown.Add(this, &SoundProperty::togglePreview);
    // Subscribed after the browser's closing, so the preview stops last.
    onDelete.Add(this, &SoundProperty::stopPreview);
}

// No sound (not even the manager's default) stops the preview and plays
// nothing.
void SoundProperty::togglePreview(Controls::Base*) {
    const TUL::FixedSymbol name(m_TextBox->GetText().c_str());
    TUL::Sound* sound = TUL::SoundManager::instance().get(name);
    if (sound && m_PreviewChannel->isPlaying() && m_PreviewChannel->soundName() == sound->name()) {
        m_PreviewChannel->stop();
        return;
    }
    m_PreviewChannel->stop();
    if (sound) sound->play(*m_PreviewChannel, false);
}

void SoundProperty::stopPreview(Controls::Base*) { m_PreviewChannel->stop(); }

} // namespace Gwen::Controls::Property
