#include "utils/XmlUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <tinyxml.h>
#include "core/Types.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "utils/CompactXml.h"

namespace TUL::XmlUtils {
namespace {

enum class OnParseError { Report, Quiet };

// Zero bytes behind the file's text: the parser steps over a whole UTF-8
// sequence at once, so a file that ends inside a character makes it look
// up to three bytes past the end.
constexpr std::size_t parserOverread = 8;

// Where the next byte at or after `from` that is not ASCII stands (the
// size when there is none). Level files are mostly ASCII: eight bytes are
// looked at together.
std::size_t nextNonAscii(const std::string& text, std::size_t from) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t i = from;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (i < size && (static_cast<unsigned char>(data[i]) & 0x80u) == 0) ++i;
    return i;
}

// The parser steps over a whole UTF-8 sequence as soon as it meets a lead
// byte, by its own table of lengths, without looking at the bytes it steps
// over: a lead byte before a quote or an '&' swallows it, so the text read
// is not the text that was saved, and each save escapes it once more (a
// name grows with every save). Such a lead byte is read as U+FFFD; whole
// sequences and every other byte stay as they are. Whether anything was
// replaced is returned.
bool replaceBrokenLeadBytes(std::string& text) {
    std::string out;
    bool replaced = false;
    // Text before `kept` is in `out` already once something was replaced.
    std::size_t kept = 0;
    for (std::size_t i = nextNonAscii(text, 0); i < text.size(); i = nextNonAscii(text, i)) {
        const int length = TiXmlBase::utf8ByteTable[static_cast<unsigned char>(text[i])];
        bool whole = length <= 1 || i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xC0u) == 0x80u;
        if (whole) {
            i += length <= 1 ? 1 : static_cast<std::size_t>(length);
            continue;
        }
        if (!replaced) {
            out.reserve(text.size() + 16);
            replaced = true;
        }
        out.append(text, kept, i - kept);
        out += "\xEF\xBF\xBD";
        ++i;
        kept = i;
    }
    if (!replaced) return false;
    out.append(text, kept, std::string::npos);
    text.swap(out);
    return true;
}

// Files of the player that were there but could not be read this run.
std::set<std::string>& unreadableFiles() {
    static std::set<std::string> files;
    return files;
}

// The file's text as the parser reads it, followed by parserOverread zeros:
// Loaded when there is text to parse, else why there is none (with the
// notes of a missing or unreadable file when `reportMissing`, of a too
// deeply nested one, and, logged but read, of a badly encoded one). With
// `notes` false nothing is logged. errno tells why an Unreadable file was.
LoadResult readText(const char* path, bool reportMissing, std::string& text, bool notes = true) {
    char* data = nullptr;
    i32 size = 0;
    if (!System::readFile(path, data, size)) {
        const int reason = errno;
        const bool missing = reason == ENOENT || reason == ENOTDIR;
        if (notes && reportMissing && missing) TUL_LOG("skipping missing file '%s'", path);
        if (notes && reportMissing && !missing)
            TUL_LOG("skipping file '%s' that can't be read (%s)", path, std::strerror(reason));
        errno = reason;
        return missing ? LoadResult::Missing : LoadResult::Unreadable;
    }
    // Room for the zeros behind the text from the start: appending them
    // would copy the whole file once more.
    text.clear();
    text.reserve(static_cast<std::size_t>(size) + parserOverread);
    text.assign(data, static_cast<std::size_t>(size));
    delete[] data;
    // The parser recurses once per element level: a hostile file nested
    // deep enough overflows the stack, so it is refused before parsing.
    const TextShape shape = shapeOf(text.data(), text.size());
    if (shape.depth > maxNestingDepth) {
        if (notes)
            TUL_LOG_ERROR("file '%s' nests its elements deeper than %u levels: not loaded", path,
                          static_cast<unsigned>(maxNestingDepth));
        return LoadResult::Damaged;
    }
    // The parser looks for an attribute's name among those before it: its
    // work grows with the square of one element's attributes.
    if (shape.attributes > maxAttributesPerElement) {
        if (notes)
            TUL_LOG_ERROR("file '%s' has an element with more than %u attributes: not loaded", path,
                          static_cast<unsigned>(maxAttributesPerElement));
        return LoadResult::Damaged;
    }
    if (replaceBrokenLeadBytes(text) && notes)
        TUL_LOG("file '%s' holds bytes that start no whole UTF-8 character: each is read as U+FFFD", path);
    text.append(parserOverread, '\0');
    return LoadResult::Loaded;
}

LoadResult parse(TiXmlDocument* document, const char* path, const std::string& text, OnParseError onError) {
    document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (!document->Error()) return LoadResult::Loaded;
    if (onError == OnParseError::Report) {
        // The report names the public function the caller used.
        ::TUL::LogDetail::fatal(__FILE__, __LINE__, "bool TUL::XmlUtils::loadDocument(TiXmlDocument*, const char*, bool)",
                                "Error parsing file '%s':\nTinyXML error '%s' at row %i, col %i!", path,
                                document->ErrorDesc(), document->ErrorRow(), document->ErrorCol());
    }
    return LoadResult::Damaged;
}

LoadResult load(TiXmlDocument* document, const char* path, bool reportMissing, OnParseError onError) {
    if (!document || !path) return LoadResult::Missing;
    std::string text;
    const LoadResult read = readText(path, reportMissing, text);
    if (read != LoadResult::Loaded) return read;
    return parse(document, path, text, onError);
}

bool write(TiXmlDocument* document, const char* path) {
    if (!mayReplace(path)) {
        System::refuseFileGroup(path, "it is there but could not be read, so it is not replaced");
        return false;
    }
    TiXmlPrinter printer;
    printer.SetIndent("\t");
    printer.SetLineBreak("\n");
    document->Accept(&printer);
    const std::string& text = printer.Str();
    if (text.empty()) {
        TUL_LOG_ERROR("nothing to save in '%s'", path);
        System::refuseFileGroup(path, "there is nothing to save in it");
        return false;
    }
    if (!System::writeFile(path, text.data(), static_cast<i32>(text.size()))) {
        TUL_LOG_ERROR("failed to save '%s' (%s)", path, std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

TextShape shapeOf(const char* text, std::size_t size) {
    TextShape shape;
    std::size_t depth = 0;
    auto startsWith = [&](std::size_t at, const char* prefix) {
        const std::size_t n = std::strlen(prefix);
        return at + n <= size && std::memcmp(text + at, prefix, n) == 0;
    };
    auto skipPast = [&](std::size_t at, const char* end) {
        const std::size_t n = std::strlen(end);
        for (; at + n <= size; ++at)
            if (std::memcmp(text + at, end, n) == 0) return at + n;
        return size;
    };
    std::size_t i = 0;
    while (i < size) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (startsWith(i, "<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (startsWith(i, "<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
        } else if (startsWith(i, "<?") || startsWith(i, "<!")) {
            i = skipPast(i + 2, ">");
        } else if (startsWith(i, "</")) {
            if (depth > 0) --depth;
            i = skipPast(i + 2, ">");
        } else {
            // An opening tag: to its '>', past quoted attribute values,
            // which may hold '>' and "/>".
            std::size_t j = i + 1;
            char quote = 0;
            bool selfClosing = false;
            std::size_t attributes = 0;
            for (; j < size; ++j) {
                const char c = text[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    ++attributes;
                } else if (c == '>') {
                    selfClosing = text[j - 1] == '/';
                    break;
                }
            }
            if (!selfClosing) shape.depth = std::max(shape.depth, ++depth);
            shape.attributes = std::max(shape.attributes, attributes);
            i = j < size ? j + 1 : size;
        }
    }
    return shape;
}

std::size_t nestingDepth(const char* text, std::size_t size) { return shapeOf(text, size).depth; }

bool loadDocument(TiXmlDocument* document, const char* path, bool reportMissing) {
    return load(document, path, reportMissing, OnParseError::Report) == LoadResult::Loaded;
}

bool tryLoadDocument(TiXmlDocument* document, const char* path, bool reportMissing) {
    return load(document, path, reportMissing, OnParseError::Quiet) == LoadResult::Loaded;
}

LoadResult loadPlayerFile(TiXmlDocument* document, const char* path) {
    const LoadResult result = load(document, path, false, OnParseError::Quiet);
    if (!path) return result;
    if (result != LoadResult::Unreadable) {
        unreadableFiles().erase(path);
        return result;
    }
    const int reason = errno;
    unreadableFiles().insert(path);
    TUL_LOG_ERROR("The file '%s' is there but can't be read (%s): it is left as it is, and nothing is saved over it",
                  path, std::strerror(reason));
    return result;
}

bool mayReplace(const char* path) {
    if (!path) return false;
    std::set<std::string>& unreadable = unreadableFiles();
    const auto found = unreadable.find(path);
    if (found != unreadable.end()) {
        struct stat st;
        if (::lstat(path, &st) != 0 && errno == ENOENT) {
            // Gone (a reset of the progress took it): nothing is lost now.
            unreadable.erase(found);
        } else {
            TUL_LOG_ERROR("'%s' could not be read when it was loaded: it is not replaced", path);
            return false;
        }
    }
    if (System::existsUnreadable(path)) {
        TUL_LOG_ERROR("'%s' is there but can't be read (%s): it is not replaced", path, std::strerror(errno));
        return false;
    }
    return true;
}

Loaded loadLevelFile(CompactXml& compact, TiXmlDocument& document, const char* path, bool report) {
    if (!path) return Loaded::Nothing;
    std::string text;
    if (readText(path, false, text, report) != LoadResult::Loaded) return Loaded::Nothing;
    if (compact.parse(text)) return Loaded::Compact;
    return parse(&document, path, text, report ? OnParseError::Report : OnParseError::Quiet) == LoadResult::Loaded
               ? Loaded::Document
               : Loaded::Nothing;
}

bool saveDocument(TiXmlDocument* document) {
    if (!document) return false;
    const char* path = document->Value();
    if (!path || !*path) {
        TUL_LOG_ERROR("can't save a document without a file name");
        return false;
    }
    return write(document, path);
}

bool createEmptyDocument(const char* path) {
    if (!path || !*path) return false;
    TiXmlDocument document(path);
    document.LinkEndChild(new TiXmlElement("root"));
    return write(&document, path);
}

bool appendOrDiscard(TiXmlNode* parent, TiXmlElement* element, bool keep) {
    if (keep)
        parent->LinkEndChild(element);
    else
        delete element;
    return keep;
}

} // namespace TUL::XmlUtils
