/*
 * Fills the shared list with the sound manager's names and gives each row a preview button. The
 * button carries its sound's name as user data, and togglePreview looks the sound up again by that
 * name at each press. One channel serves all rows, so at most one preview plays at a time.
 */
#include "ui/tulved/browsers/SoundBrowserController.h"

#include "platform/FMod/Sound.h"
#include "platform/FMod/SoundManager.h"
#include "ui/tulved/widgets/CachedListBox.h"
#include "ui/tulved/widgets/ImageButton.h"

namespace Gwen::Controllers {

SoundBrowserController::SoundBrowserController(Controls::Base* parent)
    : ResourceBrowserController(parent, 220, 300), m_PreviewChannel(std::make_unique<TUL::SoundChannel>()) {
    m_List->SetKeyboardInputEnabled(false);
}

SoundBrowserController::~SoundBrowserController() { m_PreviewChannel->stop(); }

void SoundBrowserController::fill() {
    std::vector<std::string> names;
    for (const auto& [name, sound] : TUL::SoundManager::instance().resources()) names.emplace_back(name.c_str());
    // Only the row's label is shortened; the function receives the whole name, which the lookup in
    // togglePreview needs.
    fillRows(names, true, [this](Controls::Base* cell, const std::string& name) {
        auto* button = new Controls::ImageButton(cell);
        button->SetImageIndex(6);
        button->SizeToContents();
        button->Dock(Pos::Right | Pos::KeepWidth | Pos::KeepHeight);
        // The manager's key: a fixed symbol, whose text lives for the run.
        button->SetUserData(const_cast<char*>(TUL::FixedSymbol(name).c_str()));
        button->onDown.Add(this, &SoundBrowserController::togglePreview);
        cell->Dock(Pos::Fill);
        return button;
    });
    fitListHeight();
}

// The base method is not virtual, so the preview stops only when the call is made through this
// type; the same holds for close.
void SoundBrowserController::setPopUpHidden(bool hidden) {
    ResourceBrowserController::setPopUpHidden(hidden);
    if (hidden) m_PreviewChannel->stop();
}

void SoundBrowserController::close() {
    ResourceBrowserController::close();
    m_PreviewChannel->stop();
}

void SoundBrowserController::togglePreview(Controls::Base* button) {
    const auto* name = static_cast<const char*>(button->GetUserData());
    TUL::Sound* sound = TUL::SoundManager::instance().get(TUL::FixedSymbol(name ? name : ""));
    if (sound && m_PreviewChannel->isPlaying() && m_PreviewChannel->soundName() == sound->name()) {
        m_PreviewChannel->stop();
        return;
    }
    // Reached for a different sound, an idle channel or a name that finds no sound; in the last
    // case the old preview just ends.
    m_PreviewChannel->stop();
    if (sound) sound->play(*m_PreviewChannel, false);
}

} // namespace Gwen::Controllers
