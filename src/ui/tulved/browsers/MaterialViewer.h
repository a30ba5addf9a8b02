#pragma once
// A 32 x 32 swatch of a material, drawn by the skin. It keeps the
// material's name, not the material, and looks the material up each time
// it draws, so a material unloaded meanwhile is drawn as none.
#include <string>
#include "core/Symbol.h"
#include "ui/tulved/gwen/Controls/Base.h"

namespace Gwen::Controls {

class MaterialViewer : public Base {
public:
    explicit MaterialViewer(Base* parent, const std::string& name = "");
    ~MaterialViewer() override;

    void Render(Skin::Base* skin) override;
    virtual void setMaterial(TUL::Symbol material);

    TUL::Symbol getMaterial() const { return m_Material; }

private:
    TUL::Symbol m_Material;
};

} // namespace Gwen::Controls
