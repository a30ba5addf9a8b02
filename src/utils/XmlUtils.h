#pragma once
// Loading and saving the engine's XML files (levels, templates, packages,
// save games, settings, statistics, animations) through classic TinyXML.
// File bytes are read and written whole through the platform layer; saving
// is atomic (a failed save leaves the old file).
//
// Layout of saved files: one tab per nesting level, "\n" line breaks,
// an empty element as "<root />".
class TiXmlDocument;
namespace TUL {
class CompactXml;
}
class TiXmlElement;
class TiXmlNode;

#include <cstddef>

namespace TUL::XmlUtils {

// Files nested deeper than this are refused before parsing (a log line
// naming the file); the engine's own recursive readers never go deeper.
// Levels and templates of real games stay within a few dozen levels.
constexpr std::size_t maxNestingDepth = 256;
// Files with an element of more attributes than this are refused alike:
// the parser's work grows with the square of one element's attributes (an
// element of 100000 took minutes). The engine's widest elements (shader
// declarations) have a few dozen.
constexpr std::size_t maxAttributesPerElement = 1024;
// What an XML text asks of the parser, counted from its tags (comments,
// processing instructions and CDATA sections skipped; quoted attribute
// values may hold '>', '=' and "/>"): its deepest element nesting and the
// most attributes of one element. Used before parsing, on hostile text.
struct TextShape {
    std::size_t depth = 0;
    std::size_t attributes = 0;
};
TextShape shapeOf(const char* text, std::size_t size);
std::size_t nestingDepth(const char* text, std::size_t size);

// Reads and parses the file (UTF-8; a byte that starts no whole character
// is read as U+FFFD, with a log line). True when it was read and parsed
// without error. A file nested deeper than maxNestingDepth, or with an element
// of more than maxAttributesPerElement attributes, is refused with a log
// line (for both forms) and leaves the document empty. A missing or unreadable file returns false, logging
// "skipping missing file '<path>'" only when reportMissing is set. A parse
// error (an empty file is one) is a fatal-check report with TinyXML's
// description, row and column; the document keeps what was parsed.
bool loadDocument(TiXmlDocument* document, const char* path, bool reportMissing);
// As loadDocument, but a parse error only returns false: for files that may
// be damaged or absent (options, unique objects, version, scores).
bool tryLoadDocument(TiXmlDocument* document, const char* path, bool reportMissing);
// How reading a file the player keeps (settings, progress, subscriptions)
// went. Only a file that read whole and did not parse (or nests too deep)
// is Damaged and may be moved aside; one that could not be read (no
// permission, an I/O error) is Unreadable, is left exactly as it is, and no
// save replaces it (see mayReplace).
enum class LoadResult { Loaded, Missing, Unreadable, Damaged };
// Reads and parses such a file as tryLoadDocument does. An Unreadable file
// is logged (with the system's reason) and remembered; a later result for
// the path that is not Unreadable forgets it.
LoadResult loadPlayerFile(TiXmlDocument* document, const char* path);
// False, logged, while the path names a file that exists and either can't
// be read now or could not be read when loadPlayerFile last tried: what it
// holds was never seen, so neither a save nor a deletion may take its
// place. True for a missing file.
bool mayReplace(const char* path);
// How loadLevelFile read a file: not at all (missing, refused or broken),
// into the compact tree, or, in forms the compact tree leaves to TinyXML,
// into the document.
enum class Loaded { Nothing, Compact, Document };
// Reads a file of a level (objects and sync files, which may be large) as
// loadDocument does without the missing-file note (the same notes for a
// too deeply nested or badly encoded file, the same report of a parse
// error), into `compact` when it reads the text, else into `document`.
// With `report` false it logs nothing (a file read again only to count).
Loaded loadLevelFile(CompactXml& compact, TiXmlDocument& document, const char* path, bool report = true);
// Writes the document to the file it is named after (its value). False,
// logged, when printing gave nothing, when the file may not be replaced
// (mayReplace) or the write failed.
bool saveDocument(TiXmlDocument* document);
// Writes a new document holding one empty "root" element to the path.
bool createEmptyDocument(const char* path);
// The last step of the element writers: appends the element to the parent
// when it carries something (keep), else deletes it. Returns keep.
bool appendOrDiscard(TiXmlNode* parent, TiXmlElement* element, bool keep);

} // namespace TUL::XmlUtils
