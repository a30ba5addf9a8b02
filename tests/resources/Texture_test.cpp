/*
 * Checks image decoding, pixel processing and the texture manager, from single decoded bytes up to
 * the GL calls of an upload. Images are written to a temporary folder or built in memory, then run
 * through the decoders or the manager. The results are compared with values worked out by hand,
 * with SOIL's own output or with a slower reference search. A recording backend keeps the GL calls
 * as a list, so a test can compare their order and arguments exactly. The texture manager outlives
 * a single test, so the fixture clears it on teardown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <png.h>
#include <SOIL/SOIL.h>
#include <tinyxml.h>

#include "platform/OpenGL/RecordingBackend.h"
#include "platform/System.h"
#include "resources/ImageDecoder.h"
#include "resources/TextureImage.h"
#include "resources/TextureManager.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/XmlText.h"

using TUL::FixedSymbol;
using TUL::Texture;
using TUL::TextureManager;
using TUL::GL::Call;
using TUL::GL::Calls;
namespace Image = TUL::TextureImage;

namespace {

class TextureTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so GL calls made while clearing still reach the
    // recorder.
    void TearDown() override { TextureManager::instance().clear(); }

    // Writes a w x h image of the given channels (pixel bytes row by row).
    std::string writeImage(const char* name, int w, int h, int channels, const std::vector<unsigned char>& pixels) {
        const std::string path = dir.file(name);
        // The cast comes first so that the whole product is computed as size_t. A mismatch is a
        // mistake in the calling test, as SOIL would then read a different number of bytes than
        // the vector holds.
        EXPECT_EQ(std::size_t(w) * h * channels, pixels.size());
        EXPECT_NE(0, SOIL_save_image(path.c_str(), SOIL_SAVE_TYPE_TGA, w, h, channels, pixels.data()));
        return path;
    }
    // SOIL writes grey images as RGB, so grey images are written here: an
    // uncompressed grey TGA with its origin at the top left.
    std::string writeGreyImage(const char* name, int w, int h, const std::vector<unsigned char>& pixels) {
        // The TGA header is 18 bytes, and the fields not set below stay 0: no id text, no colour
        // map, origin 0,0. Width and height are stored low byte first, so a width of 300 becomes
        // 44 and 1 (1 * 256 + 44).
        std::string bytes(18, '\0');
        bytes[2] = 3;
        bytes[12] = static_cast<char>(w & 0xFF);
        bytes[13] = static_cast<char>(w >> 8);
        bytes[14] = static_cast<char>(h & 0xFF);
        bytes[15] = static_cast<char>(h >> 8);
        bytes[16] = 8;
        // Bit 5 says the first row in the file is the top one. Without it the rows would count
        // from the bottom, and the decoded image would come out upside down.
        bytes[17] = 0x20;
        bytes.append(pixels.begin(), pixels.end());
        KestraneTest::writeAll(dir.file(name), bytes);
        return dir.file(name);
    }
    // Sets the path alone; the remaining fields keep their defaults, and a test changes just those
    // it is about.
    static Texture::Definition defOf(const std::string& path) {
        Texture::Definition definition;
        definition.path = FixedSymbol(path);
        return definition;
    }

    KestraneTest::TempDir dir;
    TUL::GL::RecordingBackend gl;
};

// Decoding keeps the file's channel count and rows; odd widths included.
TEST_F(TextureTest, DecodeKeepsChannelsAndPixelsOfEveryChannelCount) {
    // Two channels are left to the TGA reader test, which has a grey and alpha case.
    for (int channels : {1, 3, 4}) {
        SCOPED_TRACE(channels);
        std::vector<unsigned char> pixels;
        // The values rise by 7 and end at 10 + 23 * 7 = 171 for four channels, so no two bytes are
        // alike and a swapped row or channel shows up. With width 3, rows of 3 or 9 bytes also
        // expose a reader that expects padding to 4.
        for (int i = 0; i < 3 * 2 * channels; ++i) pixels.push_back(static_cast<unsigned char>(10 + i * 7));
        const std::string name = "c" + std::to_string(channels) + ".tga";
        const std::string path = channels == 1 ? writeGreyImage(name.c_str(), 3, 2, pixels)
                                               : writeImage(name.c_str(), 3, 2, channels, pixels);
        Image::Image image;
        ASSERT_TRUE(Image::decode(path.c_str(), image));
        EXPECT_EQ(3u, image.width);
        EXPECT_EQ(2u, image.height);
        EXPECT_EQ(channels, image.channels);
        EXPECT_EQ(pixels, image.pixels);
    }
    // A failed decode must leave the image as it was constructed, with width 0.
    Image::Image untouched;
    EXPECT_FALSE(Image::decode(dir.file("missing.png").c_str(), untouched));
    EXPECT_EQ(0u, untouched.width);
}

// The TGA reader: run-length packets across rows, colour maps with a first
// entry, both origins; damage is reported, never read past.
TEST_F(TextureTest, TgaReaderDecodesEveryLayoutAndReportsDamage) {
    // Builds an 18-byte TGA header. Just the low byte of the two-byte fields is written, so sizes
    // and map values must stay below 256. A map length above 0 also sets the byte that announces a
    // colour map.
    auto header = [](int type, int w, int h, int bits, int descriptor, int mapFirst = 0, int mapLength = 0,
                     int mapBits = 0) {
        std::string bytes(18, '\0');
        bytes[1] = static_cast<char>(mapLength > 0 ? 1 : 0);
        bytes[2] = static_cast<char>(type);
        bytes[3] = static_cast<char>(mapFirst);
        bytes[5] = static_cast<char>(mapLength);
        bytes[7] = static_cast<char>(mapBits);
        bytes[12] = static_cast<char>(w);
        bytes[14] = static_cast<char>(h);
        bytes[16] = static_cast<char>(bits);
        bytes[17] = static_cast<char>(descriptor);
        return bytes;
    };
    // For a refused case channels is not looked at; 0 is a filler.
    struct Case {
        const char* what;
        std::string file;
        TUL::u16 channels;
        std::vector<unsigned char> pixels;  // empty: refused
    };
    // In the first case 0x82 has the high bit set, so it is a run of (0x82 & 0x7F) + 1 = 3 pixels,
    // and 0x02 opens a raw packet of 2 + 1 = 3. Colours are stored blue first, so 1, 2, 3 decodes
    // to 3, 2, 1. In the colour map case index 3 means entry 3 - 2 = 1, which is 6, 5, 4, and
    // index 2 means entry 0, which is 3, 2, 1. Descriptor 0x10 reverses the row, so index 2 comes
    // out first.
    const Case cases[] = {
        // 3 x 2 from the top: a run of three blue-green-red pixels, then a
        // raw packet of three.
        {"run-length true colour", header(10, 3, 2, 24, 0x20) + std::string("\x82\x01\x02\x03\x02", 5) +
                                       std::string("\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 9),
         3, {3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        // 2 x 1 colour indices 3 and 2 of a map starting at entry 2, stored
        // right to left.
        {"colour map", header(1, 2, 1, 8, 0x10, 2, 2, 24) + std::string("\x01\x02\x03\x04\x05\x06\x03\x02", 8),
         3, {3, 2, 1, 6, 5, 4}},
        // 1 x 2 grey and alpha from the bottom.
        {"grey and alpha", header(3, 1, 2, 16, 0) + std::string("\x10\x11\x20\x21", 4), 2, {0x20, 0x21, 0x10, 0x11}},
        {"index outside the map", header(1, 1, 1, 8, 0, 2, 1, 24) + std::string("\x01\x02\x03\x07", 4), 0, {}},
        {"raw packet past the data", header(10, 4, 1, 24, 0) + std::string("\x03\x01\x02\x03", 4), 0, {}},
        {"ends after a packet", header(10, 2, 1, 24, 0) + std::string("\x80\x01\x02\x03", 4), 0, {}},
        {"15-bit true colour", header(2, 1, 1, 16, 0) + std::string(2, '\0'), 0, {}},
    };
    // The damaged cases break one rule apiece. Index 7 lies outside a map that holds entry 2
    // alone. Packet byte 0x03 promises four raw pixels, 12 bytes, but 3 follow. Packet byte 0x80
    // is a run of one pixel where the image needs two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so a result left from the case before can't satisfy the checks.
        Image::Image image;
        std::string problem;
        const bool decoded = TUL::ImageDecoder::decodeTga(reinterpret_cast<const TUL::u8*>(c.file.data()),
                                                          c.file.size(), image, problem);
        EXPECT_EQ(!c.pixels.empty(), decoded) << problem;
        if (!decoded) {
            // A refusal has to give a reason and must not leave partly decoded pixels behind.
            EXPECT_FALSE(problem.empty());
            EXPECT_TRUE(image.pixels.empty());
            continue;
        }
        EXPECT_EQ(c.channels, image.channels);
        EXPECT_EQ(c.pixels, image.pixels);
    }
}

// PNG keeps the channels the file has: a palette with transparency gives
// RGBA, 16-bit grey gives 8-bit grey (the high byte).
TEST_F(TextureTest, PngChannelsFollowTheFile) {
    // libpng reads size as the room in the buffer and sets it to the bytes written, hence the
    // resize afterwards. The first 0 keeps 16-bit samples from being reduced to 8 bits, and the
    // second means tightly packed rows.
    auto encode = [](png_image& description, const void* pixels, const void* colormap) {
        std::vector<unsigned char> bytes(4096);
        png_alloc_size_t size = bytes.size();
        EXPECT_NE(0, png_image_write_to_memory(&description, bytes.data(), &size, 0, pixels, 0, colormap))
            << description.message;
        bytes.resize(size);
        return bytes;
    };
    png_image grey{};
    grey.version = PNG_IMAGE_VERSION;
    grey.width = 2;
    grey.height = 1;
    // This format takes 16-bit samples, so the file really holds 16-bit grey and the decoder has
    // to do the reduction: 0x1234 becomes 0x12 and 0xABCD becomes 0xAB.
    grey.format = PNG_FORMAT_LINEAR_Y;
    const TUL::u16 greyPixels[2] = {0x1234, 0xABCD};
    const std::vector<unsigned char> greyFile = encode(grey, greyPixels, nullptr);

    png_image mapped{};
    mapped.version = PNG_IMAGE_VERSION;
    mapped.width = 2;
    mapped.height = 1;
    mapped.format = PNG_FORMAT_RGBA_COLORMAP;
    mapped.colormap_entries = 2;
    const unsigned char colours[8] = {10, 20, 30, 255, 40, 50, 60, 0};
    // The indices run backwards, so the second palette colour comes first. A decoder that copied
    // the palette instead of following the indices would give the wrong order.
    const unsigned char indices[2] = {1, 0};
    const std::vector<unsigned char> mappedFile = encode(mapped, indices, colours);

    Image::Image image;
    std::string problem;
    ASSERT_TRUE(TUL::ImageDecoder::decodePng(greyFile.data(), greyFile.size(), image, problem)) << problem;
    EXPECT_EQ(1, image.channels);
    EXPECT_EQ((std::vector<unsigned char>{0x12, 0xAB}), image.pixels);
    // decode gets only bytes and no file name, so it must recognise PNG from the content. The
    // image still holds the grey result, which has to be replaced completely.
    ASSERT_TRUE(TUL::ImageDecoder::decode(mappedFile.data(), mappedFile.size(), image, problem)) << problem;
    EXPECT_EQ(4, image.channels);
    EXPECT_EQ((std::vector<unsigned char>{40, 50, 60, 0, 10, 20, 30, 255}), image.pixels);
}

// The game's own images decode to the very pixels and channels that SOIL
// gave them before the checked decoders took over.
TEST_F(TextureTest, TheGamesImagesDecodeAsBefore) {
    int images = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KestraneTest::sourceDir() + "/data")) {
        const std::string path = entry.path().string();
        // The length test must come before compare: for a shorter path size() - 4 would wrap
        // around to a huge position and compare would throw.
        if (!entry.is_regular_file() || path.size() < 4 || path.compare(path.size() - 4, 4, ".png") != 0) continue;
        SCOPED_TRACE(path);
        ++images;
        int w = 0, h = 0, channels = 0;
        // SOIL_LOAD_AUTO keeps the file's own channel count, which makes the channel comparison
        // meaningful. The returned buffer belongs to the caller and is freed at the end of the
        // loop body.
        unsigned char* expected = SOIL_load_image(path.c_str(), &w, &h, &channels, SOIL_LOAD_AUTO);
        ASSERT_NE(nullptr, expected);
        Image::Image image;
        std::string problem;
        EXPECT_TRUE(Image::decode(path.c_str(), image, &problem)) << problem;
        EXPECT_EQ(TUL::u32(w), image.width);
        EXPECT_EQ(TUL::u32(h), image.height);
        EXPECT_EQ(channels, image.channels);
        EXPECT_TRUE(image.pixels == std::vector<unsigned char>(expected, expected + std::size_t(w) * h * channels));
        SOIL_free_image_data(expected);
    }
    // Guards against passing without comparing anything, for example when the folder holds no
    // images.
    EXPECT_GE(images, 9);
}

// (c * a + 128) / 256 on 4 channels only.
TEST_F(TextureTest, PremultiplyRoundsAndTouchesOnlyFourChannels) {
    // With alpha 128 the first pixel gives (255 * 128 + 128) / 256 = 128, (128 * 128 + 128) / 256
    // = 64 after cutting off the half, and (1 * 128 + 128) / 256 = 1. Alpha itself stays as it is.
    // With alpha 0 the sum is 128 and the result is 0 for any colour.
    Image::Image rgba{2, 1, 4, {255, 128, 1, 128, 200, 100, 50, 0}};
    Image::premultiplyAlpha(rgba);
    EXPECT_EQ((std::vector<unsigned char>{128, 64, 1, 128, 0, 0, 0, 0}), rgba.pixels);
    Image::Image rgb{1, 1, 3, {255, 128, 1}};
    Image::premultiplyAlpha(rgb);
    EXPECT_EQ((std::vector<unsigned char>{255, 128, 1}), rgb.pixels);
    // Grey with alpha does have an alpha channel, but it is left alone all the same; the channel
    // count decides.
    Image::Image greyAlpha{1, 1, 2, {200, 10}};
    Image::premultiplyAlpha(greyAlpha);
    EXPECT_EQ((std::vector<unsigned char>{200, 10}), greyAlpha.pixels);
}

// The columns are the channel code, the format GL stores and the format the pixels are handed over
// in. For codes 1 to 4 the two formats are the same; in the other rows they differ, so mixing them
// up would show there. Different codes may share a pair, as 32 and 437 do.
TEST_F(TextureTest, FormatTable) {
    struct Row {
        unsigned code;
        int internalFormat;
        unsigned pixelFormat;
    } rows[] = {
        {1, GL_LUMINANCE, GL_LUMINANCE}, {2, GL_RG, GL_RG},          {3, GL_RGB, GL_RGB},
        {4, GL_RGBA, GL_RGBA},           {16, GL_RGBA16, GL_RGBA},   {18, GL_R8, GL_RED},
        {32, GL_RGBA32F, GL_RGBA},       {437, GL_RGBA32F, GL_RGBA}, {117, GL_R16F, GL_RED},
        {217, GL_RG16F, GL_RG},          {337, GL_RGB32F, GL_RGB},   {5, GL_RGBA8, GL_RGBA},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(row.internalFormat, Image::formatsFor(row.code).internalFormat);
        EXPECT_EQ(row.pixelFormat, Image::formatsFor(row.code).pixelFormat);
    }
}

// Three sprites on one row separated by a key colour: found left to right,
// and each frame is one pixel inside its sprite.
TEST_F(TextureTest, KeyColourSheetGivesOneFramePerSpriteInsideItsArea) {
    // 11 x 5, key colour 0 everywhere except sprites at x 1-3, 5-6, 8-9 on
    // rows 1-3.
    const int w = 11, h = 5;
    // The top left pixel stays 0 and so sets the key colour of the sheet.
    std::vector<unsigned char> pixels(std::size_t(w) * h * 3, 0);
    // Both ends are included: paint(5, 6) fills columns 5 and 6. A pixel's bytes start at (y * w +
    // x) * 3.
    auto paint = [&](int x0, int x1) {
        for (int y = 1; y <= 3; ++y)
            for (int x = x0; x <= x1; ++x)
                for (int c = 0; c < 3; ++c) pixels[(std::size_t(y) * w + x) * 3 + c] = 200;
    };
    paint(1, 3);
    paint(5, 6);
    paint(8, 9);
    Image::Image image{w, h, 3, pixels};
    const std::vector<Image::PixelRect> rects = Image::findKeyColorRects(image);
    // x1 and y1 lie one past the sprite: columns 1 to 3 and rows 1 to 3 give {1, 1, 4, 4}.
    EXPECT_EQ((std::vector<Image::PixelRect>{{1, 1, 4, 4}, {5, 1, 7, 4}, {8, 1, 10, 4}}), rects);

    Texture::Definition definition = defOf(writeImage("sheet.tga", w, h, 3, pixels));
    definition.useKeyColor = true;
    Texture* texture = TextureManager::instance().create(FixedSymbol("txSheet"), definition);
    ASSERT_NE(nullptr, texture);
    ASSERT_EQ(3u, texture->frameCount());
    const Image::FrameRect& first = texture->frameRect(0);
    // The rectangle {1, 1, 4, 4} shrinks by one pixel on each side to 2 to 3 in both directions,
    // so u runs from 2/11 to 3/11 and v from 2/5 to 3/5. Corners 0 and 2 have the left and right
    // u, corners 1 and 0 the smaller and larger v.
    EXPECT_FLOAT_EQ(2.0f / w, first.u(0));
    EXPECT_FLOAT_EQ(3.0f / w, first.u(2));
    EXPECT_FLOAT_EQ(2.0f / h, first.v(1));
    EXPECT_FLOAT_EQ(3.0f / h, first.v(0));
    EXPECT_LT(texture->frameRect(0).u(2), texture->frameRect(1).u(0));
    EXPECT_LT(texture->frameRect(1).u(2), texture->frameRect(2).u(0));
    // The key colour search needs the pixels, but they are not kept on the texture unless
    // keepBitmapData is set.
    EXPECT_FALSE(texture->hasPixels());
}

// The one-pass search finds what searching every sprite found for every
// pixel finds, also where sprites overlap, on sheets of random pixels.
TEST_F(TextureTest, KeyColourSearchMatchesTheSpriteBySpriteSearch) {
    // The reference search goes through the pixels row by row. A pixel that is not the key colour
    // either lies in a rectangle already found, which is then jumped over, or starts a new one
    // that is measured to the right and then down. It is slow but simple, and the order of the
    // rectangles counts as part of the result.
    auto bySprite = [](const Image::Image& image) {
        std::vector<Image::PixelRect> found;
        const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
        // The key is the value of the image's first pixel. One byte is compared per pixel, so this
        // works for one-channel images only.
        auto isKey = [&](int x, int y) { return image.pixels[std::size_t(y) * image.width + x] == image.pixels[0]; };
        for (int y = 0; y < h; ++y) {
            int x = 0;
            while (x < w) {
                if (isKey(x, y)) {
                    ++x;
                    continue;
                }
                // Points into found, which may move its elements when it grows, so the pointer is
                // used up before the push_back further down. The test below includes x1 and y1, so
                // the column and row just past a sprite count as inside it; the first match in
                // order of discovery wins.
                const Image::PixelRect* inside = nullptr;
                for (const Image::PixelRect& r : found)
                    if (r.x0 <= x && x <= r.x1 && r.y0 <= y && y <= r.y1) {
                        inside = &r;
                        break;
                    }
                if (inside) {
                    x = inside->x1 + 1;
                    continue;
                }
                // Starts out reaching to the image's edges. A sprite with no key pixel to its
                // right or below keeps w or h as its end.
                Image::PixelRect rect{x, y, w, h};
                for (int s = x + 1; s < w; ++s)
                    if (isKey(s, y)) {
                        rect.x1 = s;
                        break;
                    }
                // The height is measured down the sprite's last column, x1 - 1, not its first. For
                // ragged shapes this changes the result, so a faster search has to use the same
                // column.
                for (int s = y + 1; s < h; ++s)
                    if (isKey(rect.x1 - 1, s)) {
                        rect.y1 = s;
                        break;
                    }
                found.push_back(rect);
                // Column x1 is either a key pixel or past the image, so the scan can go on one
                // further.
                x = rect.x1 + 1;
            }
        }
        return found;
    };
    // A fixed seed gives the same 200 sheets on each run, so a failing sheet number can be
    // reproduced. The multiplication wraps around, which is well defined for unsigned values.
    unsigned seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        // Takes the upper bits, as the low bits of such a generator repeat after few steps. The
        // result lies between 0 and 32767.
        return (seed >> 16) & 0x7FFFu;
    };
    for (int sheet = 0; sheet < 200; ++sheet) {
        Image::Image image;
        // Sizes from 1 to 24 bring in one-pixel rows and columns, where a sprite search has its
        // edge cases.
        image.width = 1 + next() % 24;
        image.height = 1 + next() % 24;
        image.channels = 1;
        // From 0 to 99 percent key pixels, so the sheets range from nearly solid, with many
        // overlaps, to nearly empty.
        const unsigned keyShare = next() % 100;
        // The first pixel is forced to 0 and makes 0 the key. The others are 0, 1 or 2, and
        // neighbours of 1 and 2 belong to one sprite, because only the key separates.
        for (unsigned i = 0; i < image.width * image.height; ++i)
            image.pixels.push_back(i == 0 || next() % 100 < keyShare ? 0 : static_cast<unsigned char>(1 + next() % 2));
        SCOPED_TRACE(sheet);
        EXPECT_EQ(bySprite(image), Image::findKeyColorRects(image));
    }
}

// cols 4 x rows 2: 8 frames, row by row; frame 5 spans u 0.25-0.5, v
// 0.5-1.0. A second texture with the same grid shares the rectangles.
TEST_F(TextureTest, GridFramesAreSharedBetweenTextures) {
    // 8 x 4 pixels split into 4 x 2 cells of 2 x 2. Frame 5 is column 5 % 4 = 1 in row 5 / 4 = 1.
    const std::string path = writeImage("grid.tga", 8, 4, 4, std::vector<unsigned char>(8 * 4 * 4, 9));
    Texture::Definition definition = defOf(path);
    definition.cols = 4;
    definition.rows = 2;
    TextureManager& manager = TextureManager::instance();
    Texture* a = manager.create(FixedSymbol("txGridA"), definition);
    Texture* b = manager.create(FixedSymbol("txGridB"), definition);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    ASSERT_EQ(8u, a->frameCount());
    const Image::FrameRect& five = a->frameRect(5);
    EXPECT_EQ(0.25f, five.u(0));
    EXPECT_EQ(0.5f, five.u(2));
    EXPECT_EQ(0.5f, five.v(1));
    EXPECT_EQ(1.0f, five.v(0));
    EXPECT_EQ(TUL::V2i(2, 2), a->framePixelSize(5));
    // Frame 8 is one past the last of the eight; an index out of range gives the size of the whole
    // image.
    EXPECT_EQ(TUL::V2i(8, 4), a->framePixelSize(8));
    EXPECT_EQ(a->frameIndices(), b->frameIndices());
    // Without sharing this would be 16. The count is for the whole manager, so rectangles left by
    // an earlier test would show up here too.
    EXPECT_EQ(8u, manager.frameRectCount());
    // Creating a loaded name again builds nothing.
    EXPECT_EQ(a, manager.create(FixedSymbol("txGridA"), defOf(path)));
}

// The upload: formats by channel code, alignment 1, wrap and filters.
TEST_F(TextureTest, UploadsGreyImagesAsLuminanceWithAlignmentOne) {
    // Rows are 3 bytes long. With GL's default alignment of 4 the upload would step 4 bytes per
    // row and read 2 * 4 + 3 = 11 bytes from a buffer of 9, which is why the alignment call must
    // come before glTexImage2D.
    const std::string path = writeGreyImage("grey.tga", 3, 3, std::vector<unsigned char>(9, 77));
    Texture* texture = TextureManager::instance().create(FixedSymbol("txGrey"), defOf(path));
    ASSERT_NE(nullptr, texture);
    // The whole list is compared, so an extra, missing or reordered call fails. The last number of
    // glTexImage2D is 1 here, where pixels are given, and 0 in the storage-only test below. The
    // binding is set back to 0 at the end.
    const Calls expected = {
        {"glGenTextures", {1}},
        {"glBindTexture", {GL_TEXTURE_2D, 1}},
        {"glPixelStorei", {GL_UNPACK_ALIGNMENT, 1}},
        {"glTexImage2D", {GL_TEXTURE_2D, 0, GL_LUMINANCE, 3, 3, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}},
        {"glBindTexture", {GL_TEXTURE_2D, 0}},
    };
    EXPECT_EQ(expected, gl.calls);
    EXPECT_EQ(1u, texture->channelCode());
    // Forgets the upload calls so that the comparison below sees the deletion alone: one texture,
    // with name 1.
    gl.clear();
    TextureManager::instance().unload(FixedSymbol("txGrey"));
    EXPECT_EQ((Calls{{"glDeleteTextures", {1, 1}}}), gl.calls);
}

// A texture without a file: storage only, of the code's format, one frame.
TEST_F(TextureTest, EmptyDefinitionUploadsStorageOnly) {
    // Without a path there is no image to take size and channels from, so all three come from the
    // definition. Code 18 stands for GL_R8 and GL_RED, as in the format table.
    Texture::Definition definition;
    definition.width = 256;
    definition.height = 128;
    definition.numChannels = 18;
    Texture* texture = TextureManager::instance().create(FixedSymbol("txTarget"), definition);
    ASSERT_NE(nullptr, texture);
    const Calls uploads = gl.callsOf("glTexImage2D");
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ((Call{"glTexImage2D", {GL_TEXTURE_2D, 0, GL_R8, 256, 128, 0, GL_RED, GL_UNSIGNED_BYTE, 0}}), uploads[0]);
    EXPECT_EQ(1u, texture->frameCount());
    EXPECT_EQ(TUL::V2i(256, 128), texture->framePixelSize(0));
}

// An image that can't be read makes no texture; lookups fall back.
TEST_F(TextureTest, UnreadableImageIsNotCreatedAndFallsBackToTheDefault) {
    TextureManager& manager = TextureManager::instance();
    // The name may be set before a texture of that name exists; it is looked up when get needs it.
    manager.setDefaultName(FixedSymbol("defaultTexture"));
    KestraneTest::writeAll(dir.file("broken.png"), "not an image");
    EXPECT_EQ(nullptr, manager.create(FixedSymbol("txBroken"), defOf(dir.file("broken.png"))));
    EXPECT_EQ(nullptr, manager.find(FixedSymbol("txBroken")));
    // The image is decoded before a GL name is asked for, so a failure leaves nothing to delete.
    EXPECT_EQ(0u, gl.count("glGenTextures"));
    Texture* fallback = manager.create(FixedSymbol("defaultTexture"),
                                       defOf(writeImage("d.tga", 1, 1, 3, {1, 2, 3})));
    // find reports a missing texture as null, while get falls back to the default.
    EXPECT_EQ(fallback, manager.get(FixedSymbol("txBroken")));
}

// keepBitmapData keeps the (premultiplied) pixels for the texture's life.
TEST_F(TextureTest, KeptPixelsArePremultiplied) {
    // With alpha 128, 200 becomes (200 * 128 + 128) / 256 = 100, and likewise 100 becomes 50 and
    // 50 becomes 25, each with the half cut off.
    Texture::Definition definition = defOf(writeImage("keep.tga", 1, 1, 4, {200, 100, 50, 128}));
    definition.keepBitmapData = true;
    definition.preMultiplyAlpha = true;
    Texture* texture = TextureManager::instance().create(FixedSymbol("txKeep"), definition);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ((std::vector<unsigned char>{100, 50, 25, 128}), texture->pixels());
}

// Parsing reads exactly "true" as true; saving writes only what differs
// from the defaults, in the fixed order, and the path after "/textures/".
TEST_F(TextureTest, DefinitionsReadAndSaveBack) {
    const std::string data = dir.file("data/textures/");
    TUL::System::createDirectory((data + "fx").c_str());
    writeImage("data/textures/fx/spark.tga", 2, 2, 4, std::vector<unsigned char>(16, 50));
    writeImage("data/textures/plain.tga", 2, 2, 4, std::vector<unsigned char>(16, 50));
    TiXmlDocument doc;
    // The values "TRUE" and "1" are there to be read as false; only particleTexture has the exact
    // word.
    doc.Parse("<r><texture name=\"txSpark\" filename=\"fx/spark.tga\" cols=\"2\" rows=\"1\" useKeyColor=\"TRUE\""
              " particleTexture=\"true\" numChannels=\"3\" preMultiplyAlpha=\"1\"/>"
              "<texture name=\"txPlain\" filename=\"plain.tga\" cols=\"1\" rows=\"1\"/></r>");
    TextureManager& manager = TextureManager::instance();
    // Nothing is written below the package folder, so the textures can only load if parsing
    // settles on the data folder.
    for (const TiXmlElement* element = doc.RootElement()->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        std::unique_ptr<Texture::Definition> definition(
            TextureManager::parseDefinition(*element, dir.file("package/textures/").c_str(), data.c_str()));
        definition->scope = FixedSymbol("level");
        manager.addDefinition(FixedSymbol(element->Attribute("name")), std::move(definition));
    }
    testing::internal::CaptureStdout();
    manager.refresh();
    testing::internal::GetCapturedStdout();
    Texture* spark = manager.find(FixedSymbol("txSpark"));
    ASSERT_NE(nullptr, spark);
    EXPECT_FALSE(spark->definition()->useKeyColor);
    EXPECT_FALSE(spark->definition()->preMultiplyAlpha);
    EXPECT_TRUE(spark->definition()->particleTexture);
    EXPECT_EQ(2u, spark->frameCount());

    TiXmlElement root("root");
    manager.saveDefinitions(root, FixedSymbol("level"));
    // cols and rows of 1 and flags that are false are defaults and drop out. numChannels stays 3
    // although the image file has 4 channels, because the definition's value is saved, not the
    // image's. txPlain comes first here although it was second in the input.
    EXPECT_EQ("<root><texture name=\"txPlain\" filename=\"plain.tga\" />"
              "<texture name=\"txSpark\" filename=\"fx/spark.tga\" cols=\"2\" particleTexture=\"true\""
              " numChannels=\"3\" /></root>",
              KestraneTest::xmlText(root, false));
}

// Render targets take their colour texture from the manager by name.
TEST_F(TextureTest, RenderTargetTexturesComeFromTheManager) {
    TextureManager& manager = TextureManager::instance();
    // The first number is the channel code, followed by width and height: code 32 gives
    // GL_RGBA32F, and the texture is 64 x 32.
    const TUL::u32 name = manager.renderTargetTexture(FixedSymbol("txRtt"), 32, 64, 32);
    Texture* texture = manager.find(FixedSymbol("txRtt"));
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(texture->glName(), name);
    EXPECT_EQ(GL_RGBA32F, texture->glInternalFormat());
    // The same name with the same size gives back the existing texture, so the count of generated
    // names stays at 1.
    EXPECT_EQ(name, manager.renderTargetTexture(FixedSymbol("txRtt"), 32, 64, 32));
    EXPECT_EQ(1u, gl.count("glGenTextures"));

    // Made again at another size (a window resize): a texture of that size.
    manager.renderTargetTexture(FixedSymbol("txRtt"), 32, 128, 64);
    EXPECT_EQ(2u, gl.count("glGenTextures"));
    // Looked up again, because the earlier pointer belongs to the texture of the old size and must
    // not be used after the resize.
    texture = manager.find(FixedSymbol("txRtt"));
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(128u, texture->width());
    EXPECT_EQ(64u, texture->height());
}

} // namespace
