#pragma once
// The browser of the loaded materials: each row shows the material's name
// (shortened when long) and a swatch of it.
#include "ui/tulved/browsers/ResourceBrowserController.h"

namespace Gwen::Controllers {

class MaterialBrowserController : public ResourceBrowserController {
public:
    explicit MaterialBrowserController(Controls::Base* parent);
    ~MaterialBrowserController() override;

    void fill();
};

} // namespace Gwen::Controllers
