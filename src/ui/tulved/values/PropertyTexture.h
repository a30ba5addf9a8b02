#pragma once
// A texture name, picked from the loaded textures. A click on a row fills
// the text and leaves the browser open.
#include "ui/tulved/values/PropertyResource.h"
#include "ui/tulved/browsers/TextureBrowserController.h"

namespace Gwen::Controls::Property {

class TextureProperty : public ResourceProperty<Controllers::TextureBrowserController> {
public:
    explicit TextureProperty(Controls::Base* parent, const std::string& name = "")
        : ResourceProperty(parent, name, false) {}
};

} // namespace Gwen::Controls::Property
