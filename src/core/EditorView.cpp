#include "core/EditorView.h"

namespace TUL {

namespace {

// Constant-initialised, so an editor may install its view from a static
// initialiser of any object file, whichever runs first.
EditorView* installedEditorView = nullptr;

} // namespace

EditorView& EditorView::current() {
    static EditorView quiet;
    return installedEditorView ? *installedEditorView : quiet;
}

EditorView* EditorView::install(EditorView* view) {
    EditorView* previous = installedEditorView;
    installedEditorView = view;
    return previous;
}

} // namespace TUL
