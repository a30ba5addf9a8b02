#include "ui/tulved/GUIManager.h"

#include <cstdio>
#include "componentsystem/Component.h"
#include "platform/Logger.h"

#include "core/EventManager.h"
#include "core/Tulvar.h"
#include "core/UndoManager.h"

namespace TUL {

void GUIManager::setEditorEnabled(bool on) {
    editorEnabled = on;
    UndoManager::instance().clear();
    // Components that exist only for the editor (link-point markers)
    // switch themselves with it.
    EventManager::instance().sendKey(FixedSymbol("onEditorToggled"), &editorEnabled);
}

bool GUIManager::isPausedForEditing() const {
    return editorEnabled && Tulvar::instance().isPaused();
}

void GUIManager::notifyComponent(u32 level, const char* text, const Component* component) {
    const char* typeName = component && component->getType() ? component->getType()->className : "";
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s: %s", typeName, text ? text : "");
    lastNotification = buffer;
    lastNotificationLevel = level;
    ++notificationCount;
    TUL_LOG_ERROR("%s", buffer);
}

void GUIManager::notify(u32 level, const char* text) {
    lastNotification = text ? text : "";
    lastNotificationLevel = level;
    ++notificationCount;
    TUL_LOG_ERROR("%s", lastNotification.c_str());
}

} // namespace TUL
