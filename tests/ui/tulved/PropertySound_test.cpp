/*
 * Checks the sound editor's preview button and its browser pop-up on a silent audio device. The
 * fixture registers two generated sounds, puts one editor on a kit canvas and clicks its button at
 * canvas coordinates; the tests then read the preview channel or the canvas's children. The sound
 * manager is a singleton, so it is reset before and after each fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include "platform/FMod/Sound.h"
#include "platform/FMod/SoundManager.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/values/PropertySound.h"

namespace TulvedPropertySoundTests {

using namespace TulvedKitTest;
using namespace Gwen::Controls;
using TUL::FixedSymbol;

// Two loaded sounds on the silent device and a sound editor.
struct PropSoundFixture : KitCanvasFixture {
    PropSoundFixture() {
        // Chosen before resetSounds, whose init is where the manager starts up again.
        TUL::SoundManager::setDevice(TUL::AudioMixer::Device::SilentManual);
        resetSounds();
        for (const char* name : {"propSndA", "propSndB"}) {
            const std::string path = dir.file(std::string(name) + ".wav");
            EXPECT_TRUE(KestraneTest::writeToneWav(path, 440.0, 1.0, 22050));
            TUL::Sound::Definition definition;
            definition.path = FixedSymbol(path.c_str());
            EXPECT_NE(TUL::SoundManager::instance().create(FixedSymbol(name), definition), nullptr);
        }
        canvas->SetSize(1280, 720);
        // Held as a plain pointer: the canvas is its parent and deletes it.
        editor = new Property::SoundProperty(canvas.get(), "ed");
        editor->SetBounds(10, 10, 120, 17);
        canvas->LayoutNow();
    }
    ~PropSoundFixture() {
        // The canvas goes first, taking the editor and its preview channel with it before the
        // sounds are cleared.
        canvas.reset();
        resetSounds();
    }
    static void resetSounds() {
        // Keeps the manager's output out of the test log. The capture must be ended by
        // GetCapturedStdout before another can start.
        testing::internal::CaptureStdout();
        TUL::SoundManager::instance().clear();
        TUL::SoundManager::instance().init();
        testing::internal::GetCapturedStdout();
    }
    void pressPlay() {
        ImageButton* b = editor->GetPlayButton();
        const Gwen::Point p = b->LocalPosToCanvas(Gwen::Point(b->Width() / 2, b->Height() / 2));
        click(p.x, p.y);
    }
    bool playing(const char* name) const {
        return editor->GetPreviewChannel().isPlaying() && editor->GetPreviewChannel().soundName() == FixedSymbol(name);
    }
    KestraneTest::TempDir dir;
    Property::SoundProperty* editor;
};

TEST(TulvedPropertySound, ThePlayButtonStartsStopsAndSwitchesThePreview) {
    PropSoundFixture f;
    f.editor->SetPropertyValue("propSndA", false);
    f.frame();
    f.pressPlay();
    EXPECT_TRUE(f.playing("propSndA"));
    f.pressPlay();
    EXPECT_FALSE(f.editor->GetPreviewChannel().isPlaying());
    f.pressPlay();
    // The first sound still plays, so one press must switch to the second instead of just
    // stopping.
    f.editor->SetPropertyValue("propSndB", false);
    f.pressPlay();
    EXPECT_TRUE(f.playing("propSndB"));
    // The delayed delete ends the preview.
    f.editor->DelayedDelete();
    EXPECT_FALSE(f.editor->GetPreviewChannel().isPlaying());
}

TEST(TulvedPropertySound, TheBrowserIsNamedSoundsAndGoesWithTheEditor) {
    PropSoundFixture f;
    f.editor->Focus();
    ASSERT_NE(f.editor->GetBrowser(), nullptr);
    EXPECT_EQ(f.editor->GetBrowser()->getPopUp()->GetName(), "Sounds");
    f.editor->DelayedDelete();
    // Delayed deletes are carried out with a frame, so the pop-ups are counted after one.
    f.frame();
    int shown = 0;
    for (Gwen::Controls::Base* c : f.canvas->GetChildren())
        if (dynamic_cast<PopUpWindow*>(c) && !c->Hidden()) ++shown;
    EXPECT_EQ(shown, 0);
}

} // namespace TulvedPropertySoundTests
