#include "components/ui/List.h"

#include <sstream>
#include "componentsystem/ComponentManager.h"
#include "components/rendering/BitmapFontLabel.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(List, UpdatePhase::None)
TUL_REGISTER_COMPONENT(ListOption, UpdatePhase::None)

namespace {

void connectOnce(Event* event, void* listener, EventHandler handler) {
    if (!event || event->isConnected(listener)) return;
    event->connect(listener, handler);
    EventManager::instance().addListener(listener, event);
}

std::vector<std::string> splitValues(const std::string& text) {
    std::vector<std::string> values;
    std::stringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, ',')) {
        const std::size_t first = piece.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        const std::size_t last = piece.find_last_not_of(" \t");
        values.push_back(piece.substr(first, last - first + 1));
    }
    return values;
}

} // namespace

void List::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, "List::Def", "wrap", "", true, &Def::wrap, false));
    pm.registerProperty(new Property<List, bool>(ValueType::Bool, "List", "wrap", "", true, &List::wrap, false));
}

void List::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3 || !getNode()) return;
    Node* top = getNode()->root();
    EventManager& events = EventManager::instance();
    connectOnce(events.getNodeEvent(top, "activate"), this,
                [](void* self, void* payload) { static_cast<List*>(self)->onActivate(payload); });
    connectOnce(events.getNodeEvent(top, "deactivate"), this,
                [](void* self, void* payload) { static_cast<List*>(self)->onDeactivate(payload); });
}

void List::onActivate(void*) { takingInput = true; }
void List::onDeactivate(void*) { takingInput = false; }

void List::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    wrap = static_cast<const Def*>(def)->wrap;
    if (reinit) onInitStage(nullptr, 1);
}

void List::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->wrap = wrap;
}

Component::Def* List::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* List::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

std::vector<ListOption*> List::options() const {
    std::vector<ListOption*> result;
    Node* node = getNode();
    if (!node) return result;
    Node* group = node->parent() ? node->parent() : node;
    std::vector<Component*> found;
    group->getComponents(found, static_cast<u16>(ListOption::s_componentType.id), true, true, true);
    for (Component* component : found) result.push_back(static_cast<ListOption*>(component));
    return result;
}

void List::setHighlighted(i32 index) {
    highlightCalls.push_back(index);
    const i32 count = static_cast<i32>(options().size());
    if (count > 0) {
        if (wrap)
            index = ((index % count) + count) % count;
        else
            index = index < 0 ? 0 : (index >= count ? count - 1 : index);
    }
    highlighted = index;
    if (Node* node = getNode()) EventManager::instance().send(node->root(), "highlighted", &highlighted);
}

ListOption* List::getHighlightedOption() const {
    for (ListOption* option : options())
        if (option->id == highlighted) return option;
    return nullptr;
}

i32 List::getHighlightedSliderValue() const {
    const ListOption* option = getHighlightedOption();
    return option && option->isSlider ? option->sliderValue : -1;
}

bool List::select() {
    if (!takingInput || !getNode()) return false;
    selected = true;
    EventManager::instance().send(getNode()->root(), "selected", this);
    return true;
}

void List::stepSlider(i32 delta) {
    ListOption* option = getHighlightedOption();
    if (!option) return;
    option->stepSlider(option->sliderValue + delta);
    if (Node* node = getNode()) EventManager::instance().send(node, delta >= 0 ? "sliderR" : "sliderL", this);
}

void ListOption::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, i32>(ValueType::I32, "ListOption::Def", "id", "", true, &Def::id, 0));
    pm.registerProperty(
        new Property<Def, bool>(ValueType::Bool, "ListOption::Def", "isSlider", "", true, &Def::isSlider, false));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, "ListOption::Def", "wrap", "", true, &Def::wrap, false));
    pm.registerProperty(new Property<Def, std::string>(ValueType::String, "ListOption::Def", "values", "", true,
                                                       &Def::values, std::string()));
    pm.registerProperty(new Property<ListOption, i32>(ValueType::I32, "ListOption", "id", "", true, &ListOption::id, 0));
    pm.registerProperty(
        new Property<ListOption, bool>(ValueType::Bool, "ListOption", "isSlider", "", true, &ListOption::isSlider, false));
    pm.registerProperty(
        new Property<ListOption, bool>(ValueType::Bool, "ListOption", "wrap", "", true, &ListOption::wrap, false));
    pm.registerProperty(new RwProperty<ListOption, std::string, &ListOption::valuesText, &ListOption::setValuesText>(
        ValueType::String, "ListOption", "values", "", true, std::string()));
}

void ListOption::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    id = d.id;
    isSlider = d.isSlider;
    wrap = d.wrap;
    setValuesText(d.values);
    if (reinit) onInitStage(nullptr, 1);
}

void ListOption::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.id = id;
    d.isSlider = isSlider;
    d.wrap = wrap;
    d.values.clear();
    for (std::size_t i = 0; i < sliderValues.size(); ++i) d.values += (i ? "," : "") + sliderValues[i];
}

Component::Def* ListOption::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ListOption::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

i32 ListOption::setSliderValue(i32 value) {
    if (!isSlider) return -1;
    const i32 count = static_cast<i32>(sliderValues.size());
    if (count == 0) {
        sliderValue = 0;
    } else if (wrap) {
        sliderValue = ((value % count) + count) % count;
    } else {
        sliderValue = value < 0 ? 0 : (value >= count ? count - 1 : value);
    }
    return sliderValue;
}

void ListOption::setValuesText(const std::string& text) {
    m_valuesText = text;
    sliderValues = splitValues(text);
}

i32 ListOption::initSlider() {
    Node* node = getNode();
    auto* label = node ? static_cast<BitmapFontLabel*>(node->findComponent(
                             static_cast<u16>(BitmapFontLabel::s_componentType.id), true, Symbol(), false, false))
                       : nullptr;
    if (label) setValuesText(label->text());
    return setSliderValue(0);
}

void ListOption::stepSlider(i32 value) {
    const i32 before = sliderValue;
    if (setSliderValue(value) == before || !isSlider) return;
    if (Node* node = getNode()) EventManager::instance().send(node, value > before ? "sliderR" : "sliderL", this);
}

} // namespace TUL
