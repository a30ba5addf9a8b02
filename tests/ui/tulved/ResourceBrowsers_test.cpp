// The sound, texture and material browsers over the real resource managers
// (the sound manager on its silent device): rows in byte order with long
// names shortened, selection by whole cell texts, filtering, the two
// events, the sound preview on the play buttons and the pop-up's place at
// the canvas's edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "platform/FMod/Sound.h"
#include "platform/FMod/SoundManager.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/Material.h"
#include "resources/MaterialManager.h"
#include "resources/Texture.h"
#include "resources/TextureManager.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"
#include "ui/tulved/widgets/CachedListBox.h"
#include "ui/tulved/widgets/CachedTable.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/browsers/MaterialBrowserController.h"
#include "ui/tulved/browsers/MaterialViewer.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/browsers/SoundBrowserController.h"
#include "ui/tulved/browsers/TextureBrowserController.h"
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace TulvedBrowserTests {

using namespace TulvedKitTest;
using namespace Gwen::Controls;
using Gwen::Controllers::MaterialBrowserController;
using Gwen::Controllers::SoundBrowserController;
using Gwen::Controllers::TextureBrowserController;
using TUL::FixedSymbol;
using Lines = std::vector<std::string>;

// Twenty characters is the longest name shown whole. One more and the cell shows the first ten and
// the last ten around " ... ", so here only the "k" is left out.
constexpr const char* browserName20 = "abcdefghijklmnopqrst";
constexpr const char* browserName21 = "abcdefghijklmnopqrstu";

// Records the material each swatch is drawn with.
class KitMaterialSkin : public KitPlainSkin {
public:
    // Null is recorded like any other pointer and none is dereferenced, so a test can also look
    // for a swatch drawn without a material.
    void DrawMaterialPreview(Gwen::Controls::Base*, void* material) override { drawn.push_back(material); }
    std::vector<void*> drawn;
};

// The sound, texture and material managers are singletons that outlive a test. The sound manager
// is therefore emptied before and after each test, while textures and materials made here are
// noted by name and unloaded one by one.
class TulvedResourceBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        // The device is set before init() brings the manager up, so the tests need no audio
        // hardware.
        TUL::SoundManager::setDevice(TUL::AudioMixer::Device::SilentManual);
        testing::internal::CaptureStdout();
        // Starting with no sounds matters: sound() numbers its files by the count, and the tests
        // expect only their own sounds in the list.
        sounds().clear();
        sounds().init();
        testing::internal::GetCapturedStdout();
        skin.SetRender(&renderer);
        canvas = std::make_unique<Canvas>(&skin);
        canvas->SetSize(1280, 720);
        canvas->SetDrawBackground(false);
        // The canvas is the parent and deletes the text box with itself; the pointer held here
        // does not own it.
        opener = new TextBox(canvas.get(), "opener");
        opener->SetBounds(100, 100, 120, 20);
    }
    void TearDown() override {
        // The controls go first, while the skin, the renderer and the resources they show still
        // exist.
        canvas.reset();
        testing::internal::CaptureStdout();
        sounds().clear();
        sounds().init();
        testing::internal::GetCapturedStdout();
        // A name can be one the test has already unloaded itself, as "swatch" is, so unload() may
        // get it a second time.
        for (const std::string& name : madeTextures) TUL::TextureManager::instance().unload(FixedSymbol(name));
        for (const std::string& name : madeMaterials) TUL::MaterialManager::instance().unload(FixedSymbol(name));
    }
    static TUL::SoundManager& sounds() { return TUL::SoundManager::instance(); }

    // The file is named by the number of sounds so far (0.wav, 1.wav), so the sound's name need
    // not suit a file system. A failed ASSERT in these helpers leaves only the helper, and the
    // test body runs on.
    void sound(const std::string& name) {
        const std::string path = dir.file(std::to_string(sounds().resources().size()) + ".wav");
        ASSERT_TRUE(KestraneTest::writeToneWav(path, 440.0, 1.0, 22050));
        TUL::Sound::Definition definition;
        definition.path = FixedSymbol(path.c_str());
        ASSERT_NE(sounds().create(FixedSymbol(name), definition), nullptr);
    }
    void texture(const std::string& name) {
        TUL::Texture::Definition definition;
        definition.width = 8;
        definition.height = 8;
        ASSERT_NE(TUL::TextureManager::instance().create(FixedSymbol(name), definition), nullptr);
        // Noted only once create() has worked, so TearDown() unloads nothing that was never made.
        madeTextures.push_back(name);
    }
    void material(const std::string& name) {
        ASSERT_NE(TUL::MaterialManager::instance().create(FixedSymbol(name), TUL::Material::Def()), nullptr);
        madeMaterials.push_back(name);
    }
    // Rendering also lays the controls out. A test needs a frame after showing a pop-up and before
    // clickAt(), which works from the positions.
    void frame() { canvas->RenderCanvas(); }
    // The click goes through the canvas to whatever lies at the control's middle, so the control
    // must be shown and laid out. Press and release happen at the same point.
    void clickAt(Base* control) {
        const Gwen::Point at = control->LocalPosToCanvas(Gwen::Point(control->Width() / 2, control->Height() / 2));
        canvas->InputMouseMoved(at.x, at.y, 0, 0);
        canvas->InputMouseButton(0, true);
        canvas->InputMouseButton(0, false);
    }
    // The rows of the browser's list by their first cell, in table order,
    // only those of the names given when asked.
    static Lines labels(CachedListBox* list, const Lines& only = {}) {
        Lines out;
        for (int i = 0; i < list->GetTable()->RowCount(); ++i) {
            auto* row = list->GetTable()->GetRow(i);
            // The filter compares the row's name, which is the full one, while the line returned
            // is the cell's text, perhaps shortened.
            if (only.empty() || std::find(only.begin(), only.end(), row->GetName()) != only.end())
                out.push_back(row->GetText(0));
        }
        return out;
    }
    // Takes the full name, not the text shown. Gives null when there is no such row.
    static Layout::TableRow* rowNamed(CachedListBox* list, const std::string& name) {
        for (int i = 0; i < list->GetTable()->RowCount(); ++i) {
            if (list->GetTable()->GetRow(i)->GetName() == name) return list->GetTable()->GetRow(i);
        }
        return nullptr;
    }
    static ImageButton* playButton(CachedListBox* list, const std::string& name) {
        Layout::TableRow* row = rowNamed(list, name);
        if (!row || !row->GetCellContents(1)) return nullptr;
        for (Base* child : row->GetCellContents(1)->GetChildren()) {
            if (auto* button = dynamic_cast<ImageButton*>(child)) return button;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the canvas goes before the skin, the renderer and
    // the backend declared above it.
    TUL::GL::RecordingBackend gl;
    KitRecordingRenderer renderer;
    KitMaterialSkin skin;
    std::unique_ptr<Canvas> canvas;
    TextBox* opener = nullptr;
    KestraneTest::TempDir dir;
    Lines madeTextures;
    Lines madeMaterials;
};

TEST_F(TulvedResourceBrowser, SoundsAndMaterialsAreListedInByteOrderWithLongNamesShortened) {
    const Lines names{"alpha", browserName21, "Zap", browserName20};
    // Capitals come before small letters in byte order, so "Zap" leads. The full names are what is
    // sorted: by the shown texts the shortened one would come before the 20-letter name, since its
    // space is lower than "k".
    const Lines listed{"Zap", browserName20, "abcdefghij ... lmnopqrstu", "alpha"};
    for (const std::string& name : names) {
        sound(name);
        material(name);
    }
    SoundBrowserController soundBrowser(opener);
    soundBrowser.fill();
    EXPECT_EQ(labels(soundBrowser.getList()), listed);
    // Four rows of 22 pixels, so the table has no row beyond the four sounds.
    EXPECT_EQ(soundBrowser.getList()->GetTable()->Height(), 4 * 22);
    ASSERT_NE(playButton(soundBrowser.getList(), browserName21), nullptr);
    EXPECT_EQ(playButton(soundBrowser.getList(), browserName21)->GetImageIndex(), 6);

    MaterialBrowserController materialBrowser(opener);
    materialBrowser.fill();
    // Only the names made here are compared, as the material manager is not emptied in SetUp() and
    // may hold others.
    EXPECT_EQ(labels(materialBrowser.getList(), names), listed);
    // The row keeps the full name, which the filter searches.
    materialBrowser.filterList("tu");
    EXPECT_EQ(rowNamed(materialBrowser.getList(), browserName21)->Hidden(), false);
    EXPECT_EQ(rowNamed(materialBrowser.getList(), browserName20)->Hidden(), true);
}

TEST_F(TulvedResourceBrowser, TexturesAreListedWholeWithThumbnails) {
    // 34 characters, well over the 20 at which the other two browsers start to shorten.
    const std::string longName = std::string("textures/") + browserName21 + ".png";
    texture(longName);
    texture("Big");
    TextureBrowserController browser(opener);
    browser.fill();
    EXPECT_EQ(labels(browser.getList(), {longName, "Big"}), (Lines{"Big", longName}));
    Base* cell = rowNamed(browser.getList(), longName)->GetCellContents(1);
    ASSERT_EQ(cell->GetChildren().size(), 1u);
    auto* image = dynamic_cast<ImagePanel*>(cell->GetChildren().front());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetImageName(), longName);
    // The thumbnail's width is fixed and does not follow the texture, which is 8 pixels wide.
    EXPECT_EQ(image->Width(), 40);
    EXPECT_EQ(cell->Width(), 40);
    EXPECT_TRUE(browser.getList()->GetTable()->GetSizeToContents());
}

TEST_F(TulvedResourceBrowser, SelectByTextComparesWholeCellTexts) {
    for (const char* name : {"alpha", browserName21, "beta"}) sound(name);
    SoundBrowserController browser(opener);
    browser.fill();
    CachedListBox* list = browser.getList();
    struct Case {
        std::string text;
        std::string selected;
    };
    // The cases run in order on one list, each starting from the selection the last one left. The
    // full 21-letter name clears "beta" because no cell shows it whole; the shortened text finds
    // its row; an empty text keeps that row; "bet" is only part of a cell's text and clears it.
    const Case cases[] = {
        {"beta", "beta"},
        {browserName21, ""},
        {"abcdefghij ... lmnopqrstu", browserName21},
        {"", browserName21},
        {"bet", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        browser.selectByText(c.text);
        EXPECT_EQ(list->GetSelectedRowName(), c.selected);
        EXPECT_LE(list->GetSelectedRows().size(), 1u);
    }
}

class KitChoiceLog : public KitEventLog {
public:
    // The selection is read while the event runs, so the logged name shows that the row was
    // already selected when the event fired.
    void chosen(Base* list) { add(list, "chosen " + static_cast<ListBox*>(list)->GetSelectedRowName()); }
    void closed(Base* popUp) { add(popUp, "closed"); }
};

TEST_F(TulvedResourceBrowser, ChoosingARowFiresOnChosenAndTheSoundListLeavesTheFocusWithTheOpener) {
    sound("one");
    sound("two");
    SoundBrowserController browser(opener);
    browser.setPopUpName("soundPopUp");
    browser.getList()->SetName("soundList");
    browser.fill();
    KitChoiceLog log;
    browser.onChosen.Add(&log, &KitChoiceLog::chosen);
    // The opener has the focus before the pop-up opens, so the checks below notice if opening it
    // or clicking in it takes the focus away.
    opener->Focus();
    browser.setPopUpHidden(false);
    frame();
    clickAt(rowNamed(browser.getList(), "two")->GetCellContents(0));
    EXPECT_EQ(log.lines, (Lines{"soundList.chosen two"}));
    EXPECT_EQ(canvas->GetKeyboardFocus(), opener);
    clickAt(playButton(browser.getList(), "one"));
    EXPECT_EQ(canvas->GetKeyboardFocus(), opener);
    EXPECT_EQ(browser.previewChannel().soundName(), TUL::Symbol("one"));
}

TEST_F(TulvedResourceBrowser, ClosingThePopUpFiresOnBrowserClosedAndDeletesTheList) {
    material("m");
    MaterialBrowserController browser(opener);
    browser.setPopUpName("materialPopUp");
    browser.fill();
    KitChoiceLog log;
    browser.onBrowserClosed.Add(&log, &KitChoiceLog::closed);
    PopUpWindow* popUp = browser.getPopUp();
    popUp->SetDeleteOnClose(true);
    browser.setPopUpHidden(false);
    frame();
    clickAt(reinterpret_cast<Base*>(popUp->GetCloseButton()));
    EXPECT_EQ(log.lines, (Lines{"materialPopUp.closed"}));
    // Closing only queues the pop-up for deletion; it goes here, and the controller's pointer to
    // it must then be null.
    canvas->ProcessDelayedDeletes();
    EXPECT_EQ(browser.getPopUp(), nullptr);
    // close() has to cope with a pop-up that is already gone.
    browser.close();
}

TEST_F(TulvedResourceBrowser, ThePreviewTogglesSwitchesAndStopsOnHideCloseAndDestruction) {
    sound("A");
    sound("B");
    auto browser = std::make_unique<SoundBrowserController>(opener);
    browser->fill();
    browser->setPopUpHidden(false);
    frame();
    // The reference is to the controller's own channel, so it is good only while that controller
    // lives.
    const TUL::SoundChannel& channel = browser->previewChannel();
    auto press = [&](const char* name) { clickAt(playButton(browser->getList(), name)); };
    // An empty string stands for silence, so one comparison checks both whether a sound plays and
    // which.
    auto playing = [&] { return channel.isPlaying() ? std::string(channel.soundName().c_str()) : std::string(); };

    press("A");
    EXPECT_EQ(playing(), "A");
    press("A");
    EXPECT_EQ(playing(), "");
    press("A");
    EXPECT_EQ(playing(), "A");
    press("B");
    EXPECT_EQ(playing(), "B");

    browser->setPopUpHidden(true);
    EXPECT_EQ(playing(), "");
    // Showing the pop-up again does not resume the sound that hiding it stopped.
    browser->setPopUpHidden(false);
    EXPECT_EQ(playing(), "");

    frame();
    press("A");
    EXPECT_EQ(playing(), "A");
    browser->close();
    EXPECT_EQ(playing(), "");

    auto second = std::make_unique<SoundBrowserController>(opener);
    second->fill();
    second->setPopUpHidden(false);
    frame();
    clickAt(playButton(second->getList(), "B"));
    // The id is copied because the channel goes with its controller; after the reset only the
    // mixer can still be asked.
    const TUL::AudioMixer::ChannelId id = second->previewChannel().channelId();
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(sounds().mixer().isPlaying(id));
    second.reset();
    EXPECT_FALSE(sounds().mixer().isPlaying(id));
}

TEST_F(TulvedResourceBrowser, MaterialSwatchesLookTheMaterialUpByNameEachFrame) {
    material("swatch");
    MaterialBrowserController browser(opener);
    browser.fill();
    browser.setPopUpHidden(false);
    frame();
    TUL::Material* made = TUL::MaterialManager::instance().getUnchecked(FixedSymbol("swatch"));
    ASSERT_FALSE(skin.drawn.empty());
    EXPECT_NE(std::find(skin.drawn.begin(), skin.drawn.end(), made), skin.drawn.end());
    TUL::MaterialManager::instance().unload(FixedSymbol("swatch"));
    // Cleared so that the null looked for below can only come from the frame drawn after the
    // unload.
    skin.drawn.clear();
    frame();
    EXPECT_NE(std::find(skin.drawn.begin(), skin.drawn.end(), nullptr), skin.drawn.end());
}

TEST_F(TulvedResourceBrowser, ABrowserOpenedAtTheCanvasEdgeLiesInsideIt) {
    struct Case {
        const char* what;
        int x, y;
    };
    // Each opener leaves too little room: a 300 pixel pop-up starting at x 1200 would end at 1500
    // on a canvas 1280 wide, and an opener at y 700 with height 20 ends on the bottom edge at 720.
    for (const Case& c : {Case{"right edge", 1200, 100}, Case{"bottom edge", 600, 700},
                          Case{"bottom right corner", 1200, 700}}) {
        SCOPED_TRACE(c.what);
        opener->SetBounds(c.x, c.y, 80, 20);
        TextureBrowserController browser(opener);
        browser.fill();
        browser.setPopUpHidden(false);
        frame();
        const PopUpWindow* popUp = browser.getPopUp();
        EXPECT_EQ(popUp->Width(), 300);
        EXPECT_GE(popUp->X(), 0);
        EXPECT_GE(popUp->Y(), 0);
        EXPECT_LE(popUp->X() + popUp->Width(), 1280);
        EXPECT_LE(popUp->Y() + popUp->Height(), 720);
        browser.close();
        // The closed pop-up is really deleted before the next case opens one on the same canvas.
        canvas->ProcessDelayedDeletes();
    }
}

} // namespace TulvedBrowserTests
