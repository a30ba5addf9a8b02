#pragma once
// The rows that the editor's notifications left in the editor window's list,
// read the way the tests of warning components ask for them.
#include <string>
#include "core/Types.h"
#include "ui/tulved/window/GwenManager.h"

namespace KestraneTest {

inline TUL::u32 editorRowCount() { return static_cast<TUL::u32>(TUL::GwenManager::instance().notifications.size()); }
// The newest row's text and level; empty and 0 without rows.
inline std::string lastEditorRowText() {
    const auto& rows = TUL::GwenManager::instance().notifications;
    return rows.empty() ? std::string() : rows.back().text;
}
inline TUL::u32 lastEditorRowLevel() {
    const auto& rows = TUL::GwenManager::instance().notifications;
    return rows.empty() ? 0u : rows.back().level;
}
inline void clearEditorRows() { TUL::GwenManager::instance().notifications.clear(); }

} // namespace KestraneTest
