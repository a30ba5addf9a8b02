#pragma once
// The editor's recovery copy of a level's unsaved edits: the level as the
// scene holds it, written now and then while it has unsaved edits, so that
// a crash or a program ended without saving loses little. The next start
// of the editor on the level offers it (GUIManager).
//
// - where: the user's own folder, "recovery/<package>/<level>/", the
//   level's files under the names they have in the package, never over
//   the level's own files;
// - how: the level save's own writer, all of the files or none, then the
//   list of what was written ("recovery.xml"); a copy without its list, or
//   with a file of the list missing or broken, is no copy (check says why);
// - gone: remove, after a save of the level or a discard.
//
//   RecoveryCopy copy = RecoveryCopy::ofOpenLevel();
//   if (copy.valid()) copy.write();
//   std::string why;
//   if (copy.exists() && !copy.check(why)) copy.remove();
#include <string>
#include "core/Symbol.h"

namespace TUL {

class RecoveryCopy {
public:
    // The name of the list written last into a copy's folder.
    static constexpr const char* listName = "recovery.xml";

    // The copy of the level open now in the active package; not valid
    // without one, or when the package's or level's name is no plain file
    // name (logged).
    static RecoveryCopy ofOpenLevel();

    bool valid() const { return !folder_.empty(); }
    const std::string& folder() const { return folder_; }
    FixedSymbol level() const { return level_; }

    // Something of a copy is there (its list or any of its files).
    bool exists() const;
    // Writes the scene's level into the folder; the old copy, if any, is
    // replaced whole. False, logged, when it could not be written.
    bool write() const;
    // True when the copy is whole: its list reads, names this level, and
    // every file it lists is there and, for XML, parses. Otherwise why.
    bool check(std::string& why) const;
    // Removes the folder and everything in it.
    void remove() const;

private:
    std::string folder_;
    FixedSymbol level_;
};

} // namespace TUL
