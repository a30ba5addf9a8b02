#include "ui/tulved/gwen/Controls/ImagePanel.h"

#include "ui/tulved/gwen/Renderer.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

ImagePanel::ImagePanel(Base* parent, const std::string& name) : Base(parent, name) {
    SetMouseInputEnabled(false);
}

ImagePanel::~ImagePanel() { release(); }

void ImagePanel::release() {
    // Only while the renderer that loaded the texture still draws this
    // canvas; a renderer outlives the canvases it draws.
    Skin::Base* skin = GetSkin();
    if (m_LoadedBy && skin && skin->GetRender() == m_LoadedBy) m_LoadedBy->FreeTexture(&m_Texture);
    m_LoadedBy = nullptr;
}

void ImagePanel::SetImage(const std::string& textureName) {
    release();
    m_Texture = Texture();
    m_Texture.name = textureName;
    Skin::Base* skin = GetSkin();
    if (skin && skin->GetRender()) load(skin->GetRender());
}

void ImagePanel::load(Renderer::Base* render) {
    if (m_LoadedBy || m_Texture.name.empty()) return;
    render->LoadTexture(&m_Texture);
    m_LoadedBy = render;
}

Texture& ImagePanel::GetTexture() {
    Skin::Base* skin = GetSkin();
    if (skin && skin->GetRender()) load(skin->GetRender());
    return m_Texture;
}

void ImagePanel::SetUV(float uLeft, float vTop, float uRight, float vBottom) {
    m_UV[0] = uLeft;
    m_UV[1] = vTop;
    m_UV[2] = uRight;
    m_UV[3] = vBottom;
}

bool ImagePanel::SizeToContents() {
    const Texture& texture = GetTexture();
    return SetSize(texture.width, texture.height);
}

void ImagePanel::Render(Skin::Base* skin) {
    if (m_Texture.name.empty()) return;
    Renderer::Base* render = skin->GetRender();
    load(render);
    render->SetDrawColor(m_DrawColor);
    render->DrawTexturedRect(&m_Texture, GetRenderBounds(), m_UV[0], m_UV[1], m_UV[2], m_UV[3]);
}

} // namespace Gwen::Controls
