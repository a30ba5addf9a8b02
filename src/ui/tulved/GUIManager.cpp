#include "ui/tulved/GUIManager.h"

#include "core/Tulvar.h"
#include "core/UndoManager.h"

namespace TUL {

void GUIManager::setEditorEnabled(bool on) {
    editorEnabled = on;
    UndoManager::instance().clear();
}

bool GUIManager::isPausedForEditing() const {
    return editorEnabled && Tulvar::instance().isPaused();
}

} // namespace TUL
