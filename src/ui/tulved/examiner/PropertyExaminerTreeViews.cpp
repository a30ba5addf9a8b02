// The inspector's views of a node template, a material and the settings.
#include <algorithm>
#include <cstring>
#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/ValueType.h"
#include "resources/MaterialManager.h"
#include "ui/tulved/examiner/ConfigurationNodeController.h"
#include "ui/tulved/examiner/PropertyExaminerTree.h"
#include "ui/tulved/examiner/PropertyNodeDefController.h"
#include "ui/tulved/values/PropertyState.h"
#include "ui/tulved/examiner/ShaderParameterNodeController.h"
#include "ui/tulved/widgets/StatemachineTextBox.h"
#include "ui/tulved/examiner/TemplateNodeController.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/Properties.h"
#include "ui/tulved/gwen/Controls/Property.h"

namespace Gwen::Controls {

namespace {

// The definition twin of a runtime property: "<owner>::Def.<name>".
TUL::PropertyBase* inspViewDefOf(const TUL::PropertyBase* property) {
    // A property "position" whose owner class is "Node" is looked up as "Node::Def.position". The
    // class comes from the property itself, not from the class being listed. Callers must expect
    // null when there is no such definition property.
    const std::string path = std::string(property->ownerClass.c_str()) + "::Def." + property->name.c_str();
    return TUL::PropertyManager::instance().findPropertyByPath(TUL::FixedSymbol(path.c_str()));
}

// The type code chooses the row's editor. Both conditions must hold for 51: the code 39 and the
// exact name "texture"; everything else keeps its own code.
TUL::u32 inspViewRowType(const TUL::PropertyBase* defProperty) {
    if (defProperty->typeCode == 39 && !std::strcmp(defProperty->name.c_str(), "texture")) return 51;
    return defProperty->typeCode;
}

const char* inspViewTypeName(const TUL::ComponentTemplate* templ) { return templ->typeName.c_str(); }

// Opens the entry that holds a view's first panel (the panel sits in the
// entry's inner panel).
void inspViewOpenEntryOf(Base* panel) {
    // Stops at the nearest entry and leaves those further out as they are. A null panel skips the
    // loop, so nothing is opened.
    for (Base* up = panel; up; up = up->GetParent()) {
        if (auto* entry = dynamic_cast<TreeNode*>(up)) {
            entry->Open();
            return;
        }
    }
}

} // namespace

void PropertyExaminerTree::inspectTemplate(const std::string& name) {
    // An unknown template name leaves the tree empty, because the old content is cleared before
    // the lookup.
    Clear();
    TUL::NodeTemplate* templ = TUL::TemplateManager::instance().getNodeTemplate(TUL::Symbol(name.c_str()));
    if (!templ) return;
    inspViewOpenEntryOf(addTemplateEntries(templ));
}

void PropertyExaminerTree::inspectMaterial(TUL::Symbol name) {
    Clear();
    if (name.empty()) return;
    // The entry is opened even when the name finds no material and it has no rows.
    inspViewOpenEntryOf(addMaterialEntries(name));
}

Properties* PropertyExaminerTree::addMaterialEntries(TUL::Symbol name) {
    auto* bar = new Base(this);
    bar->Dock(Pos::Top);
    auto* stack = new Button(bar, name.c_str());
    stack->SetText("Stack");
    stack->Dock(Pos::Left);
    attachRef(stack, 0, name.c_str());
    stack->onPress.Add(&handler, &PropertyExaminerTreeHandler::onStackPressed);
    bar->SizeToChildren(true, true);

    PropertyTreeNode* entry = AddPropertyNode(name.c_str());
    Properties* panel = addPanel(entry, true);
    // No fallback to the default material: a name that names none shows an
    // entry without rows rather than another material's values.
    TUL::Material* material = TUL::MaterialManager::instance().getUnchecked(TUL::FixedSymbol(name));
    // Leaves m_ShownMaterial null after the caller's Clear(). When refresh() comes here because a
    // material went, this keeps it from building the same empty view again at every refresh.
    if (!material) return panel;
    // The rows made below hold pointers into this material, so refresh() must be able to tell when
    // it goes; the handle is what it checks, and the name is what it shows again.
    m_ShownMaterial = material->id();
    m_ShownMaterialName = name;

    std::vector<TUL::PropertyBase*> properties;
    TUL::PropertyManager::instance().getClassProperties(properties, TUL::FixedSymbol("Material"));
    std::stable_sort(properties.begin(), properties.end(), [](const TUL::PropertyBase* a, const TUL::PropertyBase* b) {
        return std::strcmp(a->name.c_str(), b->name.c_str()) < 0;
    });
    // Unlike the rows of a node, these are not filtered by visibility or access. The null last
    // argument means that the rows carry no property reference.
    for (TUL::PropertyBase* property : properties) {
        auto* row = new Controllers::PropertyNodeDefController(
            panel, property, Controllers::PropertyRowObject(static_cast<void*>(material)), material->definition(), nullptr);
        panel->Add(property->name.c_str(), row->getEditor());
        controllers.push_back(row);
    }

    // The pointers are borrowed from the material, which keeps the parameters. They are gathered
    // in a separate list so that they can be sorted by name without touching the material.
    std::vector<std::pair<TUL::FixedSymbol, TUL::Shader::ParameterBase*>> parameters;
    for (const auto& [parameterName, parameter] : material->parameters())
        parameters.emplace_back(parameterName, parameter.get());
    std::sort(parameters.begin(), parameters.end(), [](const auto& a, const auto& b) {
        return std::strcmp(a.first.c_str(), b.first.c_str()) < 0;
    });
    for (const auto& [parameterName, parameter] : parameters) {
        auto* row = new Controllers::ShaderParameterNodeController(panel, parameter->typeCode);
        row->parameter = parameter;
        row->parameterName = parameterName;
        row->materialDefinition = material->definition();
        // The parameter, its name and the definition are set before this line because
        // getValueText() works from the row's fields. Passing false fills the editor without a
        // change event, which would otherwise be taken for an edit.
        row->getEditor()->SetPropertyValue(row->getValueText(), false);
        panel->Add(parameterName.c_str(), row->getEditor());
        controllers.push_back(row);
    }
    return panel;
}

// Adds an entry for the template and then, by recursion, one for each child template. The child
// entries are added to the tree itself, so they stand beside this one and not inside it. The panel
// returned is that of the template passed in, so inspectTemplate() opens that entry alone.
Properties* PropertyExaminerTree::addTemplateEntries(TUL::NodeTemplate* templ) {
    if (!templ) return nullptr;
    const std::string name = templ->name.c_str();
    // Both buttons work by template name, so an unnamed child template gets no bar.
    if (!name.empty()) {
        auto* bar = new Base(this);
        bar->Dock(Pos::Top);
        auto* stack = new Button(bar, name);
        stack->SetText("Stack");
        stack->Dock(Pos::Left);
        attachRef(stack, 2, name);
        stack->onPress.Add(&handler, &PropertyExaminerTreeHandler::onStackPressed);
        auto* instantiate = new Button(bar, name);
        instantiate->SetText("Instantiate");
        instantiate->Dock(Pos::Left);
        instantiate->onPress.Add(&handler, &PropertyExaminerTreeHandler::onInstantiatePressed);
        bar->SizeToChildren(true, true);
    }
    // A template "lamp" of scope "level" is labelled [T] "lamp", level. An unnamed one shows the
    // name in its definition in place of its own.
    std::string label = "[T] \"";
    label += name.empty() ? templ->def.name.c_str() : name;
    label += "\", ";
    label += templ->scope.c_str();
    PropertyTreeNode* entry = AddPropertyNode(label);
    Properties* panel = addPanel(entry, true);

    // Serves node and component templates alike: owner is the template that holds the value, and
    // def is its definition. The row keeps both pointers, so it is good for as long as the
    // template exists.
    auto addRow = [&](Properties* into, TUL::PropertyBase* property, TUL::TemplateBase* owner, const char* ownerClass,
                      void* def) {
        TUL::PropertyBase* defProperty = inspViewDefOf(property);
        // A template stores definition values, so a property without a definition twin has nothing
        // to show and gets no row.
        if (!defProperty) return;
        auto* row = new Controllers::TemplateNodeController(into, inspViewRowType(defProperty));
        row->defProperty = defProperty;
        row->nodeTemplate = owner;
        row->ownerClass = TUL::Symbol(ownerClass);
        row->def = def;
        if (!defProperty->readOnly) row->getEditor()->SetPropertyValue(row->getValueText(), false);
        into->Add(property->name.c_str(), row->getEditor());
        controllers.push_back(row);
    };

    std::vector<TUL::PropertyBase*> nodeProperties;
    TUL::PropertyManager::instance().getClassProperties(nodeProperties, TUL::FixedSymbol("Node"));
    // Node rows keep the order in which the manager lists the properties, whereas the component
    // rows below are sorted by name.
    for (TUL::PropertyBase* property : nodeProperties) {
        if (property->typeCode == TUL::ValueType::Callback || property->readOnly || property->writeOnly) continue;
        addRow(panel, property, templ, "Node", &templ->def);
    }

    // Sorting a copy leaves the order of the components in the template alone.
    std::vector<TUL::ComponentTemplate*> componentTemplates(templ->components.begin(), templ->components.end());
    std::stable_sort(componentTemplates.begin(), componentTemplates.end(), [](const TUL::ComponentTemplate* a, const TUL::ComponentTemplate* b) {
        return std::strcmp(inspViewTypeName(a), inspViewTypeName(b)) < 0;
    });
    for (TUL::ComponentTemplate* componentTemplate : componentTemplates) {
        auto* componentEntry = new PropertyTreeNode(panel);
        componentEntry->Dock(Pos::Top);
        componentEntry->GetToggleButton()->SetAlternativeLook(true);
        std::string text = inspViewTypeName(componentTemplate);
        if (componentTemplate->def && !componentTemplate->def->name.empty()) {
            text += " \"";
            text += componentTemplate->def->name.c_str();
            text += "\"";
        }
        componentEntry->SetText(text);
        Properties* componentPanel = addPanel(componentEntry, false);
        std::vector<TUL::PropertyBase*> properties;
        TUL::ComponentManager::getProperties(properties, TUL::Symbol(inspViewTypeName(componentTemplate)));
        std::stable_sort(properties.begin(), properties.end(), [](const TUL::PropertyBase* a, const TUL::PropertyBase* b) {
            return std::strcmp(a->name.c_str(), b->name.c_str()) < 0;
        });
        for (TUL::PropertyBase* property : properties) {
            // The filter differs from the node's: a component's row depends on the property being
            // serialisable, and then on its having a definition twin.
            if (!property->serialisable) continue;
            addRow(componentPanel, property, componentTemplate, inspViewTypeName(componentTemplate), componentTemplate->def);
        }
        componentEntry->Close();
    }
    for (TUL::NodeTemplate* child : templ->children) addTemplateEntries(child);
    return panel;
}

namespace {
// A state value's box steps the bound object's states with Up and Down: the
// object of a state-typed setting is its state machine. Only an object that
// outlives every level is given to the box, which keeps no handle of its
// own for it; any other stays a name to edit.
void bindStateBox(Controllers::ConfigurationNodeController* row, const TUL::ConfigurationValue* value) {
    const TUL::ConfigurationBinding* binding = value->binding.get();
    if (!binding || !binding->property || binding->property->typeCode != TUL::ValueType::StateName ||
        binding->lifetime != TUL::ConfigurationBinding::Lifetime::Lasting || !binding->object)
        return;
    // Both casts may yield null when the row was given another kind of editor; the box is then
    // left as it is.
    auto* state = dynamic_cast<Property::State*>(row->getEditor());
    auto* box = state ? dynamic_cast<StatemachineTextBox*>(state->GetTextBox()) : nullptr;
    // This cast checks nothing, so it rests on the type code tested above: an object bound to a
    // StateName property must be a state machine.
    if (box) box->SetStateMachine(static_cast<TUL::StateMachine*>(binding->object));
}
} // namespace

void PropertyExaminerTree::showConfiguration() {
    Clear();
    addConfigurationEntries();
    // Every setting shows: the sections inside the Configuration entry's
    // rows panel open too.
    ExpandAll();
}

Properties* PropertyExaminerTree::addConfigurationEntries() {
    PropertyTreeNode* entry = AddPropertyNode("Configuration");
    Properties* panel = addPanel(entry, true);
    TUL::ConfigurationManager& config = TUL::ConfigurationManager::instance();
    std::vector<TUL::ConfigurationSection*> sections;
    for (const auto& [sectionName, section] : config.getSections()) sections.push_back(section.get());
    std::sort(sections.begin(), sections.end(), [](const TUL::ConfigurationSection* a, const TUL::ConfigurationSection* b) {
        return std::strcmp(a->name.c_str(), b->name.c_str()) < 0;
    });
    // The section "root" gets no entry of its own: its rows go straight into the Configuration
    // panel. It still takes its turn in the name order, so with the sections audio, root and video
    // its rows lie between the other two.
    for (TUL::ConfigurationSection* section : sections) {
        Properties* into;
        if (!std::strcmp(section->name.c_str(), "root")) {
            into = new Properties(panel);
            into->Dock(Pos::Top);
        } else {
            auto* sectionEntry = new PropertyTreeNode(panel);
            sectionEntry->Dock(Pos::Top);
            sectionEntry->SetText(section->name.c_str());
            sectionEntry->GetToggleButton()->SetAlternativeLook(true);
            into = addPanel(sectionEntry, false);
        }
        // Names and values are borrowed from the section, which must not change while the list is
        // in use. A section whose values are all hidden still gets its entry, with no rows.
        std::vector<std::pair<const char*, TUL::ConfigurationValue*>> values;
        for (const auto& [valueName, value] : section->values)
            if (value->show) values.emplace_back(valueName.c_str(), value.get());
        std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) < 0; });
        for (const auto& [valueName, value] : values) {
            const TUL::PropertyBase* bound = value->binding ? value->binding->property : nullptr;
            // A bound value takes the type code of its property, so its editor suits that type; an
            // unbound one falls back to 17.
            auto* row = new Controllers::ConfigurationNodeController(into, bound ? bound->typeCode : 17);
            // Must precede getValueText(), which returns an empty string while the row has no
            // value.
            row->value = value;
            row->getEditor()->SetPropertyValue(row->getValueText(), false);
            bindStateBox(row, value);
            into->Add(valueName, row->getEditor());
            controllers.push_back(row);
        }
    }
    return panel;
}

} // namespace Gwen::Controls
