// Steps 7 to 9 of the level designer's session: the path, the joint and the
// force grid's wind, each with its own tool.
#include "EditorLevelBuilding.h"

namespace KestraneEditorE2e {

void EditorLevelBuilding::drawPathJointAndWind() {
    // Not reached yet: the path, the joint and the wind stroke come here.
}

} // namespace KestraneEditorE2e
