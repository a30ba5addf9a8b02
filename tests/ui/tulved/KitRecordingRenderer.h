#pragma once
// A renderer for the GUI kit's tests: it draws nothing and records every
// call with its rectangle already translated (offset and scale applied), the
// draw colour, the texture, the clip region in force and the text and font.
// Text is measured as charWidth pixels per byte and lineHeight pixels high.
#include <map>
#include <string>
#include <vector>
#include "ui/tulved/gwen/Renderer.h"

namespace TulvedKitTest {

struct KitDrawCall {
    std::string op; // begin end clip endClip rect textured material text
    Gwen::Rect rect;
    Gwen::Color color;
    std::string texture;
    float uv[4] = {0, 0, 0, 0};
    Gwen::Rect clip;
    bool clipping = false;
    std::string text;
    std::string font;
};

class KitRecordingRenderer : public Gwen::Renderer::Base {
public:
    void Begin() override { record("begin"); }
    void End() override { record("end"); }
    void SetDrawColor(Gwen::Color color) override { m_Color = color; }
    void StartClip() override {
        m_Clipping = true;
        record("clip").rect = ClipRegion();
    }
    void EndClip() override {
        m_Clipping = false;
        record("endClip");
    }
    void DrawFilledRect(Gwen::Rect rect) override {
        Translate(rect);
        record("rect").rect = rect;
    }
    void LoadTexture(Gwen::Texture* texture) override {
        ++loadedTextures;
        auto it = textureSizes.find(texture->name);
        if (it == textureSizes.end()) {
            texture->failed = true;
            texture->data = nullptr;
            return;
        }
        texture->width = it->second.x;
        texture->height = it->second.y;
        texture->failed = false;
        texture->data = this;
    }
    void FreeTexture(Gwen::Texture*) override { ++freedTextures; }
    void DrawTexturedRect(Gwen::Texture* texture, Gwen::Rect rect, float u1, float v1, float u2,
                          float v2) override {
        Translate(rect);
        KitDrawCall& c = record("textured");
        c.rect = rect;
        c.texture = texture ? texture->name : "";
        c.uv[0] = u1, c.uv[1] = v1, c.uv[2] = u2, c.uv[3] = v2;
    }
    void LoadFont(Gwen::Font* font) override {
        ++loadedFonts;
        font->data = this;
        font->lineHeight = static_cast<float>(lineHeight);
    }
    void FreeFont(Gwen::Font* font) override {
        if (font->data) ++freedFonts;
        font->data = nullptr;
    }
    Gwen::Point MeasureText(Gwen::Font* font, const std::string& text) override {
        if (font && !font->data) LoadFont(font);
        return Gwen::Point(charWidth * static_cast<int>(text.size()), lineHeight);
    }
    void RenderText(Gwen::Font* font, Gwen::Point position, const std::string& text) override {
        const Gwen::Point size = MeasureText(font, text);
        Translate(position.x, position.y);
        KitDrawCall& c = record("text");
        c.rect = Gwen::Rect(position.x, position.y, size.x, size.y);
        c.text = text;
        c.font = font ? font->facename : "";
    }

    // The calls of one kind, in order.
    std::vector<KitDrawCall> only(const std::string& op) const {
        std::vector<KitDrawCall> out;
        for (const KitDrawCall& c : calls) {
            if (c.op == op) out.push_back(c);
        }
        return out;
    }
    // The first text call drawing the text, or none.
    const KitDrawCall* findText(const std::string& text) const {
        for (const KitDrawCall& c : calls) {
            if (c.op == "text" && c.text == text) return &c;
        }
        return nullptr;
    }

    std::vector<KitDrawCall> calls;
    std::map<std::string, Gwen::Point> textureSizes;
    int charWidth = 6;
    int lineHeight = 12;
    int loadedTextures = 0;
    int freedTextures = 0;
    int loadedFonts = 0;
    int freedFonts = 0;

private:
    KitDrawCall& record(const char* op) {
        KitDrawCall c;
        c.op = op;
        c.color = m_Color;
        c.clip = ClipRegion();
        c.clipping = m_Clipping;
        calls.push_back(c);
        return calls.back();
    }

    Gwen::Color m_Color;
    bool m_Clipping = false;
};

} // namespace TulvedKitTest
