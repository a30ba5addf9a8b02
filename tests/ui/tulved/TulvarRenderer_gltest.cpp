/*
 * Draws a small window tree through the real renderer into a GL window and judges the result by
 * the pixels read back. The scene is drawn twice, with its texts and then with them emptied, so
 * that a pixel that differs belongs to a text. The positions noted while the texts were drawn tell
 * where to look, and the decoded skin and font page images tell what should be there. The first
 * picture is also written to the build folder as a PNG.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "resources/TextureImage.h"
#include "support/DrawnTest.h"
#include "support/TestPaths.h"
#include "ui/tulved/window/TulvarRenderer.h"
#include "ui/tulved/window/TulvedSkin.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Controls/Label.h"
#include "ui/tulved/gwen/Controls/WindowControl.h"

namespace {

using KestraneTest::Pixels;
using KestraneTest::Problems;

// The real renderer, noting where each text was drawn (screen pixels).
class GuiGlRenderer : public Gwen::Renderer::Tulvar {
public:
    struct Text {
        std::string text;
        Gwen::Point at;
    };
    // Translate changes the coordinates it is given, so it works on a copy; the base class gets
    // the position as the caller passed it.
    void RenderText(Gwen::Font* font, Gwen::Point position, const std::string& text) override {
        Gwen::Point at = position;
        Translate(at.x, at.y);
        texts.push_back({text, at});
        Tulvar::RenderText(font, position, text);
    }
    // Matches the whole string, so "Inspector" does not find "Inspector Inspector". The pointer
    // leads into texts and is valid only until that vector grows or is cleared.
    const Text* find(const std::string& text) const {
        for (const Text& t : texts)
            if (t.text == text) return &t;
        return nullptr;
    }
    std::vector<Text> texts;
};

// A PNG of the RGBA rows (bottom row first, as GL reads them), written
// with stored deflate blocks: no compression library needed.
std::uint32_t guiGlCrc(const unsigned char* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu) {
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The final inversion is left to the caller.
    return crc;
}

// Builds the file in memory in three layers: the filtered rows, a zlib stream around them, and the
// PNG chunks around that. It returns false when the stream is in a failed state after the write,
// for example because the folder does not exist.
bool guiGlWritePng(const std::string& path, const Pixels& pixels) {
    std::vector<unsigned char> raw;
    // PNG wants the top row first, so the rows are taken from the last to the first.
    for (int row = pixels.height - 1; row >= 0; --row) {
        // Each PNG row starts with a filter byte, and 0 means unfiltered. A 1280 by 720 picture
        // thus takes 720 * (1 + 5120) = 3687120 bytes.
        raw.push_back(0);
        const unsigned char* line = pixels.rgba.data() + std::size_t(row) * std::size_t(pixels.width) * 4;
        raw.insert(raw.end(), line, line + std::size_t(pixels.width) * 4);
    }
    std::vector<unsigned char> z{0x78, 0x01};
    std::uint32_t a = 1, b = 0;
    // The Adler-32 sums: b has to add the a that was just updated. Both stay below 65521, so the
    // additions cannot overflow.
    for (unsigned char c : raw) a = (a + c) % 65521u, b = (b + a) % 65521u;
    // A stored block holds at most 65535 bytes because its length field has 16 bits. The 3687120
    // bytes of a 1280 by 720 picture give 56 full blocks and a last one of 17160. The test for at
    // == 0 lets empty data still produce the one final block that a stream needs.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        // The lowest bit marks the last block, and the zero bits above it say "stored".
        z.push_back(at + n >= raw.size() ? 1 : 0);
        // The length goes low byte first, followed by its complement: 17160 is 0x4308 and becomes
        // 08 43 F7 BC.
        z.push_back(n & 0xFF), z.push_back(n >> 8), z.push_back(~n & 0xFF), z.push_back((~n >> 8) & 0xFF);
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        if (at + n >= raw.size()) break;
    }
    const std::uint32_t adler = (b << 16) | a;
    // The checksum goes high byte first, unlike the block lengths.
    for (int s = 24; s >= 0; s -= 8) z.push_back((adler >> s) & 0xFF);

    std::vector<unsigned char> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length field counts the data alone, while the CRC covers the type and the data but not
    // the length. That is why type and data are joined in body first.
    auto chunk = [&out](const char* type, const std::vector<unsigned char>& data) {
        const std::uint32_t n = static_cast<std::uint32_t>(data.size());
        for (int s = 24; s >= 0; s -= 8) out.push_back((n >> s) & 0xFF);
        std::vector<unsigned char> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        const std::uint32_t crc = ~guiGlCrc(body.data(), body.size());
        for (int s = 24; s >= 0; s -= 8) out.push_back((crc >> s) & 0xFF);
    };
    std::vector<unsigned char> header;
    for (int v : {pixels.width, pixels.height})
        for (int s = 24; s >= 0; s -= 8) header.push_back((static_cast<std::uint32_t>(v) >> s) & 0xFF);
    // Eight bits per channel, colour type 6 (RGBA), then the standard compression and filter
    // methods and no interlacing.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", z);
    chunk("IEND", {});
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

class TulvarRendererGL : public KestraneTest::DrawnTest {
protected:
    TulvarRendererGL() {
        windowWidth = 1280;
        windowHeight = 720;
    }
    // Notes each failed load instead of stopping at the first, and reports success only when no
    // problem text was collected. The two decoded images are copies in main memory that the test
    // compares screen pixels with.
    bool openScene(Problems& problems) override {
        const std::string global = KestraneTest::sourceDir() + "/data/global/";
        auto load = [](const char* name, const std::string& path) {
            TUL::Texture::Definition definition;
            definition.path = TUL::FixedSymbol(path);
            return TUL::TextureManager::instance().create(TUL::FixedSymbol(name), definition);
        };
        problems.check(load("defaultSkin", global + "textures/editor/DarkSkin2.png") != nullptr, "no skin");
        problems.check(load("editorFont", global + "fonts/editor/editor.png") != nullptr, "no font page");
        TUL::Font::Definition font;
        font.path = TUL::FixedSymbol(global + "fonts/editor/editor.fnt");
        editorFont = TUL::FontManager::instance().create(TUL::FixedSymbol("editorFont"), font);
        problems.check(editorFont && editorFont->lineHeight > 0, "no editor font");
        problems.check(TUL::TextureImage::decode((global + "textures/editor/DarkSkin2.png").c_str(), skinImage),
                       "skin image unreadable");
        problems.check(TUL::TextureImage::decode((global + "fonts/editor/editor.png").c_str(), pageImage),
                       "font page unreadable");
        addCamera();
        camera->viewportRect = glm::ivec4(0, 0, windowWidth, windowHeight);
        return problems.text.empty();
    }

    // The screen with the canvas drawn over black.
    Pixels draw(Gwen::Controls::Canvas& canvas) {
        TUL::RenderTarget::bindScreen(TUL::RenderTarget::Rect{0, 0, windowWidth, windowHeight});
        TUL::RenderTarget::clear(TUL::color4f(0.0f, 0.0f, 0.0f, 1.0f));
        canvas.RenderCanvas();
        return KestraneTest::readScreen(windowWidth, windowHeight);
    }
    // The pixel at (x, y) counted from the window's top.
    const unsigned char* at(const Pixels& p, int x, int y) const {
        // The rows were read bottom first, so the row is flipped: y 260 in a window 720 high is
        // row 459.
        return p.rgba.data() + (std::size_t(windowHeight - 1 - y) * std::size_t(windowWidth) + std::size_t(x)) * 4;
    }
    // The largest difference in red, green or blue. Alpha is not read, so three bytes are enough
    // for a reference colour. (10, 20, 30) against (12, 20, 25) gives 5.
    static int difference(const unsigned char* a, const unsigned char* b) {
        int most = 0;
        for (int i = 0; i < 3; ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
        return most;
    }

    TUL::Font* editorFont = nullptr;
    TUL::TextureImage::Image skinImage, pageImage;
};

TEST_F(TulvarRendererGL, ASkinnedWindowShowsItsColoursItsClippedChildAndTheGlyphsOfItsTexts) {
    run([this](Problems& problems) {
        // The renderer is declared before the skin and the skin before the canvas, so they are
        // destroyed in the opposite order and neither goes while its user still exists.
        GuiGlRenderer renderer;
        Gwen::Skin::TulvedSkin skin;
        skin.SetRender(&renderer);
        skin.Init("defaultSkin");
        skin.SetDefaultFont("editorFont", 10.0f);
        Gwen::Controls::Canvas canvas(&skin);
        canvas.SetSize(windowWidth, windowHeight);
        // Without a background the cleared black stays wherever no control draws, and the checks
        // outside the window rely on that.
        canvas.SetDrawBackground(false);

        auto* window = new Gwen::Controls::WindowControl(&canvas, "inspector");
        window->SetTitle("Inspector");
        window->SetBounds(100, 100, 300, 200);
        auto* save = new Gwen::Controls::Button(window, "save");
        save->SetText("Save");
        save->SetBounds(10, 10, 80, 24);
        // Reaches far past the window's right edge.
        auto* wide = new Gwen::Controls::Button(window, "wide");
        wide->SetText("");
        // Starting at 150 in a window 300 wide, at most 150 of its 600 pixels may show.
        wide->SetBounds(150, 60, 600, 30);

        // A long text in a narrow panel.
        auto* narrow = new Gwen::Controls::Base(window, "narrow");
        narrow->SetBounds(10, 120, 40, 20);
        auto* clipped = new Gwen::Controls::Label(narrow, "clipped");
        clipped->SetText("Inspector Inspector");
        clipped->SetBounds(0, 0, 200, 20);

        const Pixels withText = draw(canvas);
        const std::string folder = KestraneTest::buildDir() + "/tests/gui-drawing";
        std::filesystem::create_directories(folder);
        const std::string picture = folder + "/inspector.png";
        problems.check(guiGlWritePng(picture, withText), "picture not written");
        std::printf("GUI picture: %s\n", picture.c_str());

        const GuiGlRenderer::Text* title = renderer.find("Inspector");
        const GuiGlRenderer::Text* label = renderer.find("Save");
        problems.check(title && label, "a text was not drawn");
        // Both pointers are read next, so the test body ends here when either is null.
        if (!title || !label) return;
        // Copied by value, because clearing renderer.texts below leaves title and label dangling.
        const Gwen::Point titleAt = title->at, labelAt = label->at;

        const GuiGlRenderer::Text* longText = renderer.find("Inspector Inspector");
        problems.check(longText != nullptr, "the clipped text was not drawn");
        const Gwen::Point narrowAt = narrow->LocalPosToCanvas();

        // The controls keep their places and only the texts go, which makes the second picture the
        // reference for the first.
        window->SetTitle("");
        save->SetText("");
        clipped->SetText("");
        renderer.texts.clear();
        const Pixels empty = draw(canvas);

        // The window's body shows the skin's window centre colour.
        const unsigned char* body = at(empty, 250, 260);
        // Two places in row 30 of the skin image are tried, and matching either within 3 per
        // channel is enough.
        bool skinColour = false;
        for (int x : {16, 48}) {
            const unsigned char* source = skinImage.pixels.data() + (std::size_t(30) * skinImage.width + std::size_t(x)) * 4;
            skinColour = skinColour || difference(body, source) <= 3;
        }
        problems.check(skinColour, "the window body is not the skin's window colour");
        const unsigned char black[3] = {0, 0, 0};
        problems.check(difference(at(empty, 50, 50), black) == 0, "drawn outside the window");
        // Nothing of the wide child beyond its parent's right edge.
        for (int y = 100; y < 300; y += 5)
            for (int x : {405, 500, 700})
                problems.check(difference(at(empty, x, y), black) == 0,
                               "drawn outside the window at " + std::to_string(x) + ", " + std::to_string(y));

        // Every glyph of the title: opaque page pixels lit, clear ones not.
        int pen = 0, previous = -1, lit = 0, missed = 0, stray = 0;
        // Follows the pen through the title as the text should be laid out. The start value -1 for
        // previous stands for no character, so the first letter gets no kerning, and a character
        // the font lacks moves nothing.
        for (char c : std::string("Inspector")) {
            const TUL::Font::Glyph* glyph = editorFont->glyph(c);
            if (!glyph) continue;
            auto kern = glyph->kerning.find(previous);
            if (kern != glyph->kerning.end()) pen += kern->second;
            const int x0 = titleAt.x + pen + glyph->xoffset, y0 = titleAt.y + glyph->yoffset;
            for (int gy = 0; gy < static_cast<int>(glyph->height); ++gy)
                for (int gx = 0; gx < static_cast<int>(glyph->width); ++gx) {
                    // Finds the glyph's pixel in the font page and takes its last channel as
                    // alpha: offset 3 in a page of four channels, 0 in a page of one.
                    const std::size_t source = (std::size_t(glyph->y + gy) * pageImage.width + std::size_t(glyph->x + gx)) *
                                                   pageImage.channels + (pageImage.channels - 1);
                    const int alpha = pageImage.pixels[source];
                    const int change = difference(at(withText, x0 + gx, y0 + gy), at(empty, x0 + gx, y0 + gy));
                    // An almost opaque page pixel must change the screen by more than 60, and a
                    // fully clear one by no more than 2. Alphas from 1 to 200 are not judged,
                    // since blending makes their change hard to predict.
                    if (alpha > 200) (change > 60 ? lit : missed) += 1;
                    else if (alpha == 0 && change > 2) ++stray;
                }
            pen += glyph->xadvance;
            previous = c;
        }
        // Without this minimum the two checks below would also pass if no glyph had been found at
        // all.
        problems.check(lit > 20, "too few glyph pixels: " + std::to_string(lit));
        problems.check(missed == 0, std::to_string(missed) + " opaque glyph pixels of the title not drawn");
        problems.check(stray == 0, std::to_string(stray) + " title pixels drawn where the page is clear");
        // The button's label changed pixels within its text rectangle.
        int changed = 0;
        // Only the first 30 pixels of the label's line are searched, because it is enough to see
        // that something was drawn there.
        for (int y = labelAt.y; y < labelAt.y + editorFont->lineHeight; ++y)
            for (int x = labelAt.x; x < labelAt.x + 30; ++x) changed += difference(at(withText, x, y), at(empty, x, y)) > 60;
        problems.check(changed > 10, "the button's text is not drawn");

        // The clipped text shows inside its narrow parent and nowhere right of it.
        int inside = 0, beyond = 0;
        // The scan is as wide as the label, 200 pixels, and splits at the parent's 40: a changed
        // pixel at offset 39 counts as inside, one at offset 40 as beyond.
        for (int y = narrowAt.y; y < narrowAt.y + 20; ++y)
            for (int x = narrowAt.x; x < narrowAt.x + 200; ++x)
                if (difference(at(withText, x, y), at(empty, x, y)) > 2) ++(x < narrowAt.x + 40 ? inside : beyond);
        // Shows that the text was drawn at all; otherwise finding nothing beyond the parent would
        // prove nothing.
        problems.check(inside > 10, "the clipped text is not drawn inside its parent");
        problems.check(beyond == 0, std::to_string(beyond) + " pixels of the clipped text beyond its parent");
    });
}

} // namespace
