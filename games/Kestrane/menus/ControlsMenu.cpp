/*
 * Pairs nodes with actions purely by name: the part of a child's name after its first underscore
 * serves as the settings key and as the name asked of the mapping. The base class's entry runs
 * this through prepare, so the labels are rewritten on each entry.
 */
#include "Kestrane/menus/ControlsMenu.h"

#include <cstring>
#include <string>
#include <vector>
#include "components/ui/List.h"
#include "components/ui/LocalizedLabel.h"
#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/ValueType.h"
#include "platform/MappingManager.h"

namespace TulvarGames {

using namespace TUL;

ControlsMenu::ControlsMenu() : ListMenu("controlsMenu") {}

void ControlsMenu::refreshKeyLabels() {
    Node* root = rootNode();
    Node* buttons = root ? root->findChild(Symbol("key_buttons"), false) : nullptr;
    const EnumDescriptor* keys = EnumDescriptor::find(ValueType::Keys);
    if (!buttons || !keys) return;
    ConfigurationManager& config = ConfigurationManager::instance();
    const std::vector<Node*> children = buttons->children();
    for (Node* child : children) {
        auto* label = static_cast<LocalizedLabel*>(child->findComponent(
            static_cast<u16>(LocalizedLabel::s_componentType.id), false, Symbol(), false, false));
        const char* name = child->name().c_str();
        const char* underscore = name ? std::strchr(name, '_') : nullptr;
        if (!label || !underscore) continue;
        // Only the first underscore splits the name, so "key_move_left" gives the action
        // "move_left".
        const std::string action = underscore + 1;
        // A configured name the enumeration lacks falls back to the mapping.
        u64 code = 0;
        const std::string configured = config.getValueText(config.findValue(action.c_str(), "keyconfig"));
        if (!configured.empty()) code = keys->valueOf(FixedSymbol(configured.c_str()));
        // Zero means no usable key so far, either because nothing is configured or because the
        // enumeration lacks the configured name.
        if (code == 0)
            code = static_cast<u64>(static_cast<u32>(MappingManager::instance().getMapping(action.c_str(), 0).keyCode));
        if (std::strncmp(name, "key", 3) != 0) continue;
        const FixedSymbol text = keys->nameOf(code);
        // A code without a name in the enumeration leaves the label's present text alone.
        if (!text.empty()) label->setText(text.c_str());
    }
}

void ControlsMenu::onSelected(void*) {
    List* widget = list();
    if (!widget) return;
    selectedIndex = static_cast<u32>(widget->getHighlighted());
    back();
    widget->unselect();
}

} // namespace TulvarGames
