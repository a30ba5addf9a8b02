#include "ui/tulved/AnimationEditor.h"

#include "core/ConfigurationManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/ValueType.h"

namespace TUL {

AnimationEditor& AnimationEditor::instance() {
    static AnimationEditor editor;
    return editor;
}

void AnimationEditor::reset() {
    TulvedEditorBase::reset();
    PropertyManager& properties = PropertyManager::instance();
    if (!properties.findProperty("AnimationEditor", "rootTorque"))
        properties.registerProperty(new Property<AnimationEditor, f32>(ValueType::F32, "AnimationEditor", "rootTorque",
                                                                       "", true, &AnimationEditor::rootTorque,
                                                                       defaultRootTorque));
    ConfigurationManager::instance().registerProperty("rootTorque", "AnimationEditor.rootTorque",
                                                      static_cast<void*>(this), "animation", true, true);
}

} // namespace TUL
