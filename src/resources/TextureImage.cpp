#include "resources/TextureImage.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include "platform/OpenGL/GLBackend.h"
#include "platform/System.h"
#include "resources/ImageDecoder.h"

namespace TUL::TextureImage {

namespace {
// Larger than the largest image file that can hold an image of the allowed
// size (uncompressed, or run-length encoded at its worst).
constexpr std::uintmax_t maxFileBytes = std::uintmax_t(ImageDecoder::maxPixels) * 8;
} // namespace

bool decode(const char* path, Image& out, std::string* problem) {
    std::string why;
    bool decoded = false;
    std::error_code error;
    if (!path || !*path) {
        why = "no file name";
    } else if (const std::uintmax_t fileBytes = std::filesystem::file_size(path, error);
               !error && fileBytes > maxFileBytes) {
        why = "the file is larger than any image may be";
    } else {
        char* bytes = nullptr;
        i32 size = 0;
        if (!System::readFile(path, bytes, size)) {
            why = "the file can't be read";
        } else {
            std::unique_ptr<char[]> owned(bytes);
            decoded = ImageDecoder::decode(reinterpret_cast<const u8*>(bytes), static_cast<std::size_t>(size), out, why);
        }
    }
    if (!decoded && problem) *problem = why;
    return decoded;
}

void premultiplyAlpha(Image& image) {
    if (image.channels != 4) {
        return;
    }
    const std::size_t count = image.pixels.size() / 4;
    for (std::size_t i = 0; i < count; ++i) {
        u8* pixel = &image.pixels[i * 4];
        const u32 alpha = pixel[3];
        for (int c = 0; c < 3; ++c) {
            pixel[c] = static_cast<u8>((pixel[c] * alpha + 128) / 256);
        }
    }
}

Formats formatsFor(u32 channelCode) {
    switch (channelCode) {
    case 1: return {GL_LUMINANCE, GL_LUMINANCE};
    case 2: return {GL_RG, GL_RG};
    case 3: return {GL_RGB, GL_RGB};
    case 4: return {GL_RGBA, GL_RGBA};
    case 16: return {GL_RGBA16, GL_RGBA};
    case 18: return {GL_R8, GL_RED};
    case 32:
    case 437: return {GL_RGBA32F, GL_RGBA};
    case 117: return {GL_R16F, GL_RED};
    case 217: return {GL_RG16F, GL_RG};
    case 337: return {GL_RGB32F, GL_RGB};
    default: return {GL_RGBA8, GL_RGBA};
    }
}

bool FrameRect::sameBits(const FrameRect& other) const {
    return std::memcmp(uv.data(), other.uv.data(), sizeof(f32) * uv.size()) == 0;
}

FrameRect makeFrameRect(f32 left, f32 upper, f32 right, f32 lower) {
    FrameRect rect;
    rect.uv = {left, lower, left, upper, right, lower, right, upper};
    return rect;
}

FrameRect gridFrame(u32 col, u32 row, u32 cols, u32 rows) {
    const f32 c = static_cast<f32>(col), r = static_cast<f32>(row);
    const f32 fc = static_cast<f32>(cols), fr = static_cast<f32>(rows);
    return makeFrameRect(c / fc, r / fr, (c + 1.0f) / fc, (r + 1.0f) / fr);
}

FrameRect pixelFrame(f32 x0, f32 y0, f32 x1, f32 y1, u32 width, u32 height) {
    const f32 w = static_cast<f32>(width), h = static_cast<f32>(height);
    return makeFrameRect((x0 + 1.0f) / w, (y0 + 1.0f) / h, (x1 - 1.0f) / w, (y1 - 1.0f) / h);
}

namespace {

// The sprites found so far, by the columns they span: a segment tree over
// the columns whose nodes list (sprite, last row) in finding order. A
// sprite is listed in the O(log width) nodes that cover its columns, and
// only where no earlier sprite of that node lasts as long (an earlier one
// that lasts at least as long always wins), so each node's list grows in
// last row too and sprites that ended drop off its front.
class SpriteCover {
public:
    explicit SpriteCover(i32 columns) {
        while (m_leaves < columns) m_leaves *= 2;
        m_nodes.resize(std::size_t(m_leaves) * 2);
    }
    // Columns x0 to x1 (both included), rows up to lastRow.
    void add(i32 x0, i32 x1, u32 sprite, i32 lastRow, u64& steps) {
        std::size_t low = std::size_t(x0) + m_leaves, high = std::size_t(x1) + m_leaves + 1;
        while (low < high) {
            ++steps;
            if (low & 1) push(m_nodes[low++], sprite, lastRow);
            if (high & 1) push(m_nodes[--high], sprite, lastRow);
            low /= 2;
            high /= 2;
        }
    }
    // The first sprite found that covers column x on row y; -1 for none.
    i64 first(i32 x, i32 y, u64& steps) {
        i64 best = -1;
        for (std::size_t node = std::size_t(x) + m_leaves; node >= 1; node /= 2) {
            ++steps;
            Node& list = m_nodes[node];
            while (list.head < list.entries.size() && list.entries[list.head].lastRow < y) ++list.head;
            if (list.head < list.entries.size()) {
                const u32 sprite = list.entries[list.head].sprite;
                if (best < 0 || sprite < best) best = sprite;
            }
        }
        return best;
    }

private:
    struct Entry {
        u32 sprite;
        i32 lastRow;
    };
    struct Node {
        std::vector<Entry> entries;
        std::size_t head = 0;
    };
    static void push(Node& node, u32 sprite, i32 lastRow) {
        if (node.head < node.entries.size() && node.entries.back().lastRow >= lastRow) return;
        node.entries.push_back({sprite, lastRow});
    }
    i32 m_leaves = 1;
    std::vector<Node> m_nodes;
};

} // namespace

std::vector<PixelRect> findKeyColorRects(const Image& image, std::size_t maxRects, u64* steps) {
    std::vector<PixelRect> found;
    u64 work = 0;
    const std::size_t channels = image.channels;
    const i32 width = static_cast<i32>(image.width), height = static_cast<i32>(image.height);
    if (width <= 0 || height <= 0 || channels == 0 ||
        image.pixels.size() < std::size_t(image.width) * image.height * channels) {
        if (steps) *steps = 0;
        return found;
    }
    const u8* key = image.pixels.data();
    auto isKey = [&](i32 x, i32 y) {
        ++work;
        const u8* pixel = image.pixels.data() + (std::size_t(y) * image.width + std::size_t(x)) * channels;
        return std::memcmp(pixel, key, channels) == 0;
    };
    SpriteCover cover(width);
    // Per column, the rows of its last downward scan: from, and the key row
    // (or height) it stopped at.
    std::vector<i32> scanFrom(image.width, -1), scanTo(image.width, 0);
    for (i32 y = 0; y < height && found.size() <= maxRects; ++y) {
        i32 x = 0;
        while (x < width && found.size() <= maxRects) {
            if (isKey(x, y)) {
                ++x;
                continue;
            }
            // Sprites found on this row lie left of x: only earlier rows'
            // sprites can cover it.
            const i64 inside = cover.first(x, y, work);
            if (inside >= 0) {
                x = found[static_cast<std::size_t>(inside)].x1 + 1;
                continue;
            }
            PixelRect rect{x, y, width, height};
            for (i32 scan = x + 1; scan < width; ++scan) {
                if (isKey(scan, y)) {
                    rect.x1 = scan;
                    break;
                }
            }
            // Down the last column to its next key pixel. Sprites start on
            // rows that never go back up, so a column's last scan answers
            // every later one that starts inside it: each pixel of a column
            // is compared once.
            const i32 column = rect.x1 - 1;
            const std::size_t c = static_cast<std::size_t>(column);
            if (scanFrom[c] >= 0 && scanFrom[c] <= y + 1 && y + 1 <= scanTo[c]) {
                rect.y1 = scanTo[c];
            } else {
                for (i32 scan = y + 1; scan < height; ++scan) {
                    if (isKey(column, scan)) {
                        rect.y1 = scan;
                        break;
                    }
                }
                scanFrom[c] = y + 1;
                scanTo[c] = rect.y1;
            }
            cover.add(rect.x0, std::min(rect.x1, width - 1), static_cast<u32>(found.size()), rect.y1, work);
            found.push_back(rect);
            x = rect.x1 + 1;
        }
    }
    if (steps) *steps = work;
    return found;
}

} // namespace TUL::TextureImage
