#pragma once
// A material name, picked from the loaded materials (the browser is titled
// "Textures" like the texture editor's). A click on a row fills the text
// and closes the browser.
#include "ui/tulved/browsers/MaterialBrowserController.h"
#include "ui/tulved/values/PropertyResource.h"

namespace Gwen::Controls::Property {

class MaterialProperty : public ResourceProperty<Controllers::MaterialBrowserController> {
public:
    explicit MaterialProperty(Controls::Base* parent, const std::string& name = "")
        : ResourceProperty(parent, name, true) {}
};

} // namespace Gwen::Controls::Property
