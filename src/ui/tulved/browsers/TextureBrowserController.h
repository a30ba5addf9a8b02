#pragma once
// The browser of the loaded textures: each row shows the texture's whole
// name and a 40 x 40 thumbnail loaded through the kit's renderer.
#include "ui/tulved/browsers/ResourceBrowserController.h"

namespace Gwen::Controllers {

class TextureBrowserController : public ResourceBrowserController {
public:
    explicit TextureBrowserController(Controls::Base* parent);
    ~TextureBrowserController() override;

    void fill();
};

} // namespace Gwen::Controllers
