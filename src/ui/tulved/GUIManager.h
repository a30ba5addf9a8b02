#pragma once
// STAND-IN for the editor's GUI manager until the editor lands: engine
// start-up initialises it, every normal frame updates it, shutdown switches
// the editor off. It keeps only the editor state that node editing reads;
// tests set the fields directly.
#include "core/Types.h"

namespace TUL {

class GUIManager {
public:
    static GUIManager& instance() {
        static GUIManager manager;
        return manager;
    }
    void init() {}
    void update() {}
    void shutdown() { setEditorEnabled(false); }

    // Switching the editor on or off empties the undo history.
    void setEditorEnabled(bool on);
    // The editor is on and the engine paused.
    bool isPausedForEditing() const;
    // Refills the editor's package list; there is no list yet, so the
    // requests are counted.
    void refreshPackageList() { ++packageListRefreshes; }

    bool editorEnabled = false;
    // 1 select, 2 path, 4 force grid, 5 animation, 6 joint, 7 colour.
    u32 currentTool = 1;
    u32 packageListRefreshes = 0;

private:
    GUIManager() = default;
};

} // namespace TUL
