#include "platform/Logger.h"
#include "platform/System.h"
#include "platform/Linux/LocalTime.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Levelled output is cut to what a 1000-byte buffer holds.
constexpr size_t maxLevelledText = 999;

// Formats into text, which keeps whatever room it already has.
void formatInto(std::string& text, const char* format, va_list args) {
    text.clear();
    if (!format) return;
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return;
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
}

std::string formatted(const char* format, va_list args) {
    std::string text;
    formatInto(text, format, args);
    return text;
}

void cutLevelled(std::string& text) {
    if (text.size() > maxLevelledText) text.resize(maxLevelledText);
}

const char* levelTag(TUL::u32 level) {
    switch (level) {
    case 1: return "> ";
    case 2: return "< ";
    case 4: return "F ";
    case 16: return "D ";
    case 18: return "I ";
    case 20: return "W ";
    case 24: return "E ";
    case 32: return "! ";
    case 0xFFFFFFFFu: return "A ";
    default: return "  ";
    }
}

std::string logTime() {
    return TUL::LocalTime::asctimeText(TUL::LocalTime::now());
}

} // namespace

Logger::Logger() = default;

Logger::~Logger() {
    close();
}

void Logger::open(bool truncate) {
    if (isOpen) return;
    isOpen = true;
    const TUL::FixedSymbol folder = TUL::System::getUserFolder();
    // The first run of the game finds no user folder yet; without it the
    // whole log of that run would be lost.
    TUL::System::createDirectory(folder.c_str());
    path = std::string(folder.c_str()) + "Tulvar.log";
    std::printf("Logging to %s\n\n", path.c_str());
    checkSize();
    if (truncate) TUL::System::deleteFile(path.c_str());
    append("--- Log begins on " + logTime() + " ---\n");
}

void Logger::close() {
    if (!isOpen) return;
    isOpen = false;
    checkSize();
    append("--- Log ends on " + logTime() + " ---\n");
}

void Logger::printLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintLine(format, args);
    va_end(args);
}

void Logger::print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprint(format, args);
    va_end(args);
}

void Logger::vprintLine(const char* format, va_list args) {
    // A line is formatted in room kept from the last one, so a line logged
    // in the middle of play costs no allocation; taken out meanwhile, so a
    // line logged from within gets room of its own.
    std::string text;
    text.swap(lineText);
    formatInto(text, format, args);
    text += '\n';
    checkSize();
    append(text);
    text.clear();
    if (text.capacity() > lineText.capacity()) text.swap(lineText);
}

void Logger::vprint(const char* format, va_list args) {
    std::string text = formatted(format, args);
    checkSize();
    append(text);
}

void Logger::printPrefix(TUL::u32 level) {
    if (!(level & levelMask)) return;
    checkSize();
    std::string text = prefix(level);
    cutLevelled(text);
    append(text);
}

void Logger::printString(const std::string& text) {
    checkSize();
    append(text);
}

void Logger::printHexDump(const char* data, TUL::i32 length, TUL::u32 level) {
    if (!data || !(level & levelMask)) return;
    checkSize();
    if (length <= 0) return;
    static const char digits[] = "0123456789ABCDEF";
    for (TUL::i32 start = 0; start < length; start += 20) {
        std::string row;
        for (int k = 0; k < 20; ++k) row += "-- ";
        row.append(20, '.');
        for (TUL::i32 k = 0; k < 20 && start + k < length; ++k) {
            const unsigned char byte = static_cast<unsigned char>(data[start + k]);
            row[3 * k] = digits[byte >> 4];
            row[3 * k + 1] = digits[byte & 15];
            row[60 + k] = (byte >= 0x20 && byte <= 0x7F) ? static_cast<char>(byte) : '.';
        }
        std::string text = prefix(level) + row;
        cutLevelled(text);
        append(text);
    }
}

void Logger::beginBlock(const std::string& title, TUL::u32 level) {
    if (!(level & levelMask)) return;
    checkSize();
    std::string text = prefix(level) + (boxStyle ? "\xDA\xC4\xC4" : "+-  ") + title;
    cutLevelled(text);
    append(text);
    indent += indentStep;
}

void Logger::endBlock(const std::string& title, TUL::u32 level) {
    if (!(level & levelMask)) return;
    indent -= indentStep;
    if (indent < 0) indent = 0;
    checkSize();
    std::string text = prefix(level) + (boxStyle ? "\xC0\xC4\xC4" : "+-  ") + title;
    cutLevelled(text);
    append(text);
}

void Logger::checkSize() {
    if (maxSize < 0 || path.empty()) return;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && st.st_size > maxSize) TUL::System::deleteFile(path.c_str());
}

const std::string& Logger::prefix(TUL::u32 level) {
    prefixText = levelTag(level);

    std::string name = sourceFile;
    size_t backslash = name.rfind('\\');
    if (backslash != std::string::npos) name.erase(0, backslash + 1);
    char position[32];
    std::snprintf(position, sizeof position, "[%04d]", static_cast<int>(sourceLine));
    if (name.size() < 15) prefixText.append(15 - name.size(), ' ');
    prefixText += name;
    prefixText += position;

    const TUL::LocalTime::Fields now = TUL::LocalTime::now();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d %02d:%02d ", now.month + 1, now.day, now.hour, now.minute);
    prefixText += stamp;

    for (TUL::i32 column = 0; column < indent; ++column) {
        const bool guide = indentStep > 0 && column % indentStep == 0;
        prefixText += guide ? (boxStyle ? '\xB3' : '|') : ' ';
    }
    return prefixText;
}

void Logger::append(const std::string& bytes) {
    if (bytes.empty() || path.empty()) return;
    // Open, append, close for every write: each line is on disk when the
    // call returns, so a crash loses nothing already logged. A failure is
    // dropped quietly; the console copy still shows the message.
    TUL::System::appendFile(path.c_str(), bytes.data(), static_cast<TUL::i32>(bytes.size()));
}

namespace {
void closeAtExit() {
    theLogger().close();
}
} // namespace

Logger& theLogger() {
    // Never destroyed, so code that runs during static destruction may still
    // log; the end line is written by an exit handler instead.
    static Logger* instance = [] {
        Logger* logger = new Logger();
        std::atexit(closeAtExit);
        return logger;
    }();
    return *instance;
}

namespace TUL::LogDetail {

namespace {

// What follows the last slash, in place.
const char* baseName(const char* file) {
    if (!file) return "";
    const char* slash = std::strrchr(file, '/');
    return slash ? slash + 1 : file;
}

std::string withoutExtension(const char* file) {
    // The compiler may have been handed the source as a path relative to the
    // build folder ("../../src/core/Node.cpp", as a compiler cache shared by
    // several checkouts does it); reports name it from the source tree.
    while (file && (std::strncmp(file, "../", 3) == 0 || std::strncmp(file, "./", 2) == 0))
        file += file[1] == '/' ? 2 : 3;
    std::string path = file ? file : "";
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    return path;
}

void logLine(const char* file, int line, Echo echo, const char* format, va_list args) {
    Logger& logger = theLogger();
    logger.sourceFile.assign(baseName(file));
    logger.sourceLine = line;
    va_list forConsole;
    va_copy(forConsole, args);
    logger.vprintLine(format, args);
    FILE* console = echo == Echo::StdErr ? stderr : stdout;
    if (format) std::vfprintf(console, format, forConsole);
    std::fputc('\n', console);
    va_end(forConsole);
}

void logErrorLine(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
void logErrorLine(const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    logLine(file, line, Echo::StdErr, format, args);
    va_end(args);
}

} // namespace

void line(const char* file, int line, Echo echo, const char* format, ...) {
    va_list args;
    va_start(args, format);
    logLine(file, line, echo, format, args);
    va_end(args);
}

void part(const char* file, int line, const char* format, ...) {
    Logger& logger = theLogger();
    logger.sourceFile.assign(baseName(file));
    logger.sourceLine = line;
    va_list args;
    va_start(args, format);
    va_list forConsole;
    va_copy(forConsole, args);
    logger.vprint(format, args);
    if (format) std::vfprintf(stdout, format, forConsole);
    va_end(forConsole);
    va_end(args);
}

std::string reportSignature(const char* signature) {
    std::string text = signature ? signature : "";
    // The function's name starts after the last space that precedes the
    // parameter list outside any template brackets; what comes before it is
    // the return type.
    i32 depth = 0;
    std::size_t nameStart = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == '(' && depth == 0) break;
        else if (c == ' ' && depth == 0) nameStart = i;
    }
    if (nameStart == std::string::npos) return text;
    std::string returnType = text.substr(0, nameStart);
    static const std::string own = "TUL::";
    for (std::size_t at = returnType.find(own); at != std::string::npos; at = returnType.find(own, at)) {
        // Only a leading qualifier: "MyTUL::x" is another namespace.
        const bool leading = at == 0 || !(std::isalnum(static_cast<unsigned char>(returnType[at - 1])) ||
                                          returnType[at - 1] == '_' || returnType[at - 1] == ':');
        if (leading)
            returnType.erase(at, own.size());
        else
            at += own.size();
    }
    return returnType + text.substr(nameStart);
}

namespace {
void fatalReport(const char* file, int line, const char* signature, const char* tail, const char* format,
                 va_list args) {
    logErrorLine(file, line, "\nFATAL ERROR: %s %i\n%s%s", withoutExtension(file).c_str(), line,
                 reportSignature(signature).c_str(), tail);
    logLine(file, line, Echo::StdErr, format, args);
}
} // namespace

void fatal(const char* file, int line, const char* signature, const char* format, ...) {
    va_list args;
    va_start(args, format);
    fatalReport(file, line, signature, "", format, args);
    va_end(args);
}

void fatalReturning(const char* file, int line, const char* signature, const char* format, ...) {
    va_list args;
    va_start(args, format);
    fatalReport(file, line, signature, " - returning from function", format, args);
    va_end(args);
}

} // namespace TUL::LogDetail
