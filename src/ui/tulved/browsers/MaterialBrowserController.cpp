/*
 * Fills a resource browser with the names of the materials the manager holds at the time of the
 * call, giving the base class a callback that builds the swatch for a row's cell.
 */
#include "ui/tulved/browsers/MaterialBrowserController.h"

#include "core/Symbol.h"
#include "resources/MaterialManager.h"
#include "ui/tulved/browsers/MaterialViewer.h"

namespace Gwen::Controllers {

MaterialBrowserController::MaterialBrowserController(Controls::Base* parent)
    : ResourceBrowserController(parent, 220, 300) {}

MaterialBrowserController::~MaterialBrowserController() = default;

void MaterialBrowserController::fill() {
    std::vector<std::string> names;
    // The names are copied into strings, so the rows are built from this list and not from the
    // manager's container.
    for (const auto& [name, material] : TUL::MaterialManager::instance().resources()) names.emplace_back(name.c_str());
    fillRows(names, true, [](Controls::Base* cell, const std::string& name) {
        auto* viewer = new Controls::MaterialViewer(cell);
        viewer->setMaterial(TUL::FixedSymbol(name));
        viewer->Dock(Pos::Right);
        return viewer;
    });
    fitListHeight();
}

} // namespace Gwen::Controllers
