#pragma once
// A picture: a texture named by the user, loaded through the canvas's
// renderer when first needed and drawn stretched over the control with its
// texture coordinates and draw colour. It takes no mouse input, so a press
// goes to the control it sits in.
#include <string>
#include "ui/tulved/gwen/Controls/Base.h"

namespace Gwen::Renderer {
class Base;
}

namespace Gwen::Controls {

class ImagePanel : public Base {
public:
    explicit ImagePanel(Base* parent, const std::string& name = "");
    ~ImagePanel() override;

    virtual void SetImage(const std::string& textureName);
    const std::string& GetImageName() const { return m_Texture.name; }
    void SetUV(float uLeft, float vTop, float uRight, float vBottom);
    void SetDrawColor(Color color) { m_DrawColor = color; }
    Color GetDrawColor() const { return m_DrawColor; }
    // The texture, loaded when a renderer can be reached.
    Texture& GetTexture();

    // The texture's own size.
    bool SizeToContents() override;
    void Render(Skin::Base* skin) override;

private:
    void load(Renderer::Base* render);
    void release();

    Texture m_Texture;
    float m_UV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Color m_DrawColor = Color(255, 255, 255, 255);
    // The renderer that loaded the texture, which frees it again.
    Renderer::Base* m_LoadedBy = nullptr;
};

} // namespace Gwen::Controls
