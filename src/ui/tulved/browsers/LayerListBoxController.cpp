/*
 * Builds the rows of the layer list from the entries of the Layer enum and ties each row's two
 * toggles to the visible and locked tables of TUL::Layer. A row carries its layer's number as its
 * control name, and the handlers read that number back from the row or from the toggle's parent.
 * State flows both ways: a press writes the tables, and refreshLayerStates writes the tables'
 * content into the toggles, which may run the same handlers again.
 */
#include "ui/tulved/browsers/LayerListBoxController.h"

#include <cstdio>
#include <cstdlib>
#include "core/Layer.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/ValueType.h"
#include "ui/tulved/window/GwenManager.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/gwen/Controls/ListBox.h"

namespace Gwen::Controllers {

namespace {

constexpr int layersHideImage = 9;
constexpr int layersLockImage = 3;

// The layer a row (or a toggle's row) names; -1 for anything outside the
// layer tables, which then stay untouched.
int layersValueOf(const Controls::Base* row) {
    // The name has to be the decimal text createList wrote: "5" gives 5, while a number of
    // TUL::Layer::count or above gives -1.
    if (!row) return -1;
    const long value = std::strtol(row->GetName().c_str(), nullptr, 10);
    return value >= 0 && value < TUL::Layer::count ? static_cast<int>(value) : -1;
}

} // namespace

void LayerListBoxController::createList(Controls::Base* parent) {
    m_HideButtons.assign(TUL::Layer::count, nullptr);
    m_LockButtons.assign(TUL::Layer::count, nullptr);
    m_List = new Controls::ListBox(parent);
    if (const TUL::EnumDescriptor* layers = TUL::EnumDescriptor::find(TUL::ValueType::Layer)) {
        for (const auto& [name, value] : layers->entries()) {
            char text[24];
            // The value becomes the row's name, the only link from a control back to its layer.
            std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
            Controls::ListBoxRow* row = m_List->AddItem(name.c_str(), text, 0);
            if (!row) continue;
            row->SetColumnCount(1);
            row->onRowSelected.Add(this, &LayerListBoxController::onLayerRowSelected);
            // The handler is added last, so setting the initial state above it cannot write to the
            // layer tables.
            auto makeToggle = [&](int image, void (LayerListBoxController::*handler)(Controls::Base*)) {
                auto* toggle = new Controls::ImageButton(row);
                toggle->Dock(Pos::Right | Pos::KeepWidth | Pos::KeepHeight);
                toggle->SetIsToggle(true);
                toggle->SetToggleState(false);
                toggle->SetDrawBackground(false);
                toggle->SizeToContents();
                toggle->SetImageIndex(image);
                toggle->onToggle.Add(this, handler);
                return toggle;
            };
            Controls::ImageButton* hide = makeToggle(layersHideImage, &LayerListBoxController::onHideToggled);
            Controls::ImageButton* lock = makeToggle(layersLockImage, &LayerListBoxController::onLockToggled);
            // A value beyond the tables still gets its row and toggles, but they stay out of the
            // button lists, and their handlers find -1 and do nothing.
            if (value < static_cast<TUL::u64>(TUL::Layer::count)) {
                m_HideButtons[value] = hide;
                m_LockButtons[value] = lock;
            }
        }
    }
    m_List->SizeToChildren(true, true);
    m_List->Dock(Pos::Fill);
}

// Null before createList, when the list is still empty, and for a layer the enum has no entry for.
Controls::ImageButton* LayerListBoxController::hideButton(int layer) const {
    return layer >= 0 && layer < static_cast<int>(m_HideButtons.size()) ? m_HideButtons[layer] : nullptr;
}

Controls::ImageButton* LayerListBoxController::lockButton(int layer) const {
    return layer >= 0 && layer < static_cast<int>(m_LockButtons.size()) ? m_LockButtons[layer] : nullptr;
}

void LayerListBoxController::refreshLayerStates() {
    const TUL::EnumDescriptor* layers = TUL::EnumDescriptor::find(TUL::ValueType::Layer);
    if (!layers) return;
    for (const auto& entry : layers->entries()) {
        const int layer = static_cast<int>(entry.second);
        // Hide goes before lock because its handler may write the lock flag. With visible false,
        // locked false and the hide toggle off, it turns on, the handler sets locked to true, and
        // the next line shows that lock.
        if (Controls::ImageButton* hide = hideButton(layer)) hide->SetToggleState(!TUL::Layer::visible[layer]);
        if (Controls::ImageButton* lock = lockButton(layer)) lock->SetToggleState(TUL::Layer::locked[layer]);
    }
}

void LayerListBoxController::onLayerRowSelected(Controls::Base* row) {
    const int layer = layersValueOf(row);
    if (layer >= 0) TUL::GwenManager::instance().selectLayerNodes(layer);
}

void LayerListBoxController::onHideToggled(Controls::Base* toggle) {
    auto* button = static_cast<Controls::ImageButton*>(toggle);
    const int layer = layersValueOf(button->GetParent());
    if (layer < 0) return;
    // A pressed toggle means hidden, hence the negation. Only the flags change here; the lock
    // toggle follows at the next refreshLayerStates.
    TUL::Layer::visible[layer] = !button->GetToggleState();
    TUL::Layer::locked[layer] = button->GetToggleState();
}

void LayerListBoxController::onLockToggled(Controls::Base* toggle) {
    auto* button = static_cast<Controls::ImageButton*>(toggle);
    const int layer = layersValueOf(button->GetParent());
    if (layer >= 0) TUL::Layer::locked[layer] = button->GetToggleState();
}

} // namespace Gwen::Controllers
