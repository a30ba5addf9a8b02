// Steps 5 and 6 of the level designer's session: the handles and the
// Inspector's edits.
#include "EditorLevelBuilding.h"

namespace KestraneEditorE2e {

void EditorLevelBuilding::transformAndEditTheNodes() {
    // Not reached yet: the handles and the Inspector's edits come here.
}

} // namespace KestraneEditorE2e
