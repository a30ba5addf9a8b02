/*
 * Holds the state of the animation tool: the current mode, the panel and the nodes it points at,
 * and one setting registered with the property and configuration managers.
 */
#include "ui/tulved/AnimationEditor.h"

#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/ValueType.h"
#include "ui/tulved/AnimationEditorController.h"

namespace TUL {

AnimationEditor& AnimationEditor::instance() {
    static AnimationEditor editor;
    return editor;
}

void AnimationEditor::setMode(i32 newMode) {
    // Set before the panel is told, so applyMode can read the new mode here. Setting the same mode
    // again is recorded again.
    mode = newMode;
    modes.push_back(newMode);
    if (panel) panel->applyMode();
}

void AnimationEditor::selectAnimatedNode(Node* node) { selectedNode = node ? node->handle() : PoolHandle(); }

void AnimationEditor::setFocusHandle(Node* node) { hoveredNode = node ? node->handle() : PoolHandle(); }

void AnimationEditor::reset() {
    TulvedEditorBase::reset();
    panel = nullptr;
    mode = StateMachineMode;
    showEmptyTracks = false;
    modes.clear();
    selectedNode = PoolHandle();
    hoveredNode = PoolHandle();
    PropertyManager& properties = PropertyManager::instance();
    // reset runs again with every init of the editor, so the property is registered only when it
    // isn't there yet. The configuration entry refers to it by name and therefore comes second.
    if (!properties.findProperty("AnimationEditor", "rootTorque"))
        properties.registerProperty(new Property<AnimationEditor, f32>(ValueType::F32, "AnimationEditor", "rootTorque",
                                                                       "", true, &AnimationEditor::rootTorque,
                                                                       defaultRootTorque));
    ConfigurationManager::instance().registerProperty("rootTorque", "AnimationEditor.rootTorque",
                                                      static_cast<void*>(this), "animation", true, true);
}

} // namespace TUL
