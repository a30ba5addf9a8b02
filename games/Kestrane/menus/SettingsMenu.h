#pragma once
// The settings menu: full screen, mouse control, post-processing and the
// music and effect volumes on the sliders of its list. The volumes change
// while their sliders move; the switches are applied and every setting is
// stored in "Options.xml" only when the player leaves through the last
// entry. A changed full-screen choice re-creates the window and restarts
// the level one frame later.
#include "Kestrane/menus/ListMenu.h"

namespace TulvarGames {

class SettingsMenu : public ListMenu {
public:
    // The list's entries.
    enum Entry : TUL::u32 { FullscreenEntry, MouseEntry, PostProcessingEntry, MusicEntry, SfxEntry, BackEntry };

    SettingsMenu();

    // Reads the settings into the fields and sets the sliders.
    void readSettings();
    // "sliderL"/"sliderR" of the list: the highlighted slider's value.
    void onSliderMoved() override;
    // Applies the choices and stores every setting.
    void applySettings();

    bool fullscreenOnEntry = false;
    bool fullscreen = false;
    bool mouseControls = false;
    bool postProcessing = false;
    // Volumes in tenths (the sliders' values).
    TUL::i32 musicVolume = 0;
    TUL::i32 sfxVolume = 0;

protected:
    void prepare() override;
    void onSelected(void* payload) override;
};

} // namespace TulvarGames
