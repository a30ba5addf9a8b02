#include "resources/TextureImage.h"

#include <cstring>
#include <SOIL/SOIL.h>
#include "platform/OpenGL/GLBackend.h"

namespace TUL::TextureImage {

bool decode(const char* path, Image& out) {
    if (!path || !*path) {
        return false;
    }
    int width = 0, height = 0, channels = 0;
    unsigned char* data = SOIL_load_image(path, &width, &height, &channels, SOIL_LOAD_AUTO);
    if (!data) {
        return false;
    }
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4) {
        SOIL_free_image_data(data);
        return false;
    }
    out.width = static_cast<u32>(width);
    out.height = static_cast<u32>(height);
    out.channels = static_cast<u16>(channels);
    const std::size_t bytes = std::size_t(out.width) * out.height * out.channels;
    out.pixels.assign(data, data + bytes);
    SOIL_free_image_data(data);
    return true;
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

std::vector<PixelRect> findKeyColorRects(const Image& image) {
    std::vector<PixelRect> found;
    const std::size_t channels = image.channels;
    const i32 width = static_cast<i32>(image.width), height = static_cast<i32>(image.height);
    if (width <= 0 || height <= 0 || channels == 0 ||
        image.pixels.size() < std::size_t(image.width) * image.height * channels) {
        return found;
    }
    const u8* key = image.pixels.data();
    auto isKey = [&](i32 x, i32 y) {
        const u8* pixel = image.pixels.data() + (std::size_t(y) * image.width + std::size_t(x)) * channels;
        return std::memcmp(pixel, key, channels) == 0;
    };
    for (i32 y = 0; y < height; ++y) {
        i32 x = 0;
        while (x < width) {
            if (isKey(x, y)) {
                ++x;
                continue;
            }
            const PixelRect* inside = nullptr;
            for (const PixelRect& rect : found) {
                if (rect.x0 <= x && x <= rect.x1 && rect.y0 <= y && y <= rect.y1) {
                    inside = &rect;
                    break;
                }
            }
            if (inside) {
                x = inside->x1 + 1;
                continue;
            }
            PixelRect rect{x, y, width, height};
            for (i32 scan = x + 1; scan < width; ++scan) {
                if (isKey(scan, y)) {
                    rect.x1 = scan;
                    break;
                }
            }
            for (i32 scan = y + 1; scan < height; ++scan) {
                if (isKey(rect.x1 - 1, scan)) {
                    rect.y1 = scan;
                    break;
                }
            }
            found.push_back(rect);
            x = rect.x1 + 1;
        }
    }
    return found;
}

} // namespace TUL::TextureImage
