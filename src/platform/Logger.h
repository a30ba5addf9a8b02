#pragma once
// The one log of a run, "Tulvar.log" in the per-user folder, and the macros
// through which every part of the program logs. Each message goes to the
// log file and is echoed to the console by the macro (standard output, or
// standard error for errors), so log and console always agree.
#include <string>
#include <cstdarg>
#include "core/Types.h"

class Logger {
public:
    Logger();
    virtual ~Logger();

    virtual void open(bool truncate);
    virtual void close();
    virtual void printLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void printPrefix(TUL::u32 level);
    virtual void printString(const std::string& text);
    virtual void printHexDump(const char* data, TUL::i32 length, TUL::u32 level);
    virtual void beginBlock(const std::string& title, TUL::u32 level);
    virtual void endBlock(const std::string& title, TUL::u32 level);
    virtual void checkSize();
    virtual const std::string& prefix(TUL::u32 level);

    // Formats into a growing string and appends it; used by the macros.
    void vprintLine(const char* format, va_list args);
    void vprint(const char* format, va_list args);

    std::string path;
    std::string sourceFile;
    TUL::i32 sourceLine = 0;
    TUL::i32 indent = 0;
    TUL::i32 indentStep = 4;
    TUL::i32 maxSize = -1;
    TUL::u32 levelMask = 0xFFFFFFFFu;
    bool isOpen = false;
    bool boxStyle = false;

private:
    void append(const std::string& bytes);
    std::string prefixText;
    // The room vprintLine formats its lines in.
    std::string lineText;
};

// The global logger, constructed on first use so that static initialisers
// may log safely, and never destroyed, so that code running during static
// destruction may too. An exit handler closes it (the end line).
Logger& theLogger();

namespace TUL::LogDetail {
// Console echo target of a logged message.
enum class Echo { StdOut, StdErr };
void line(const char* file, int line, Echo echo, const char* format, ...) __attribute__((format(printf, 4, 5)));
void part(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
void fatal(const char* file, int line, const char* signature, const char* format, ...) __attribute__((format(printf, 4, 5)));
// The same report with " - returning from function" after the signature.
void fatalReturning(const char* file, int line, const char* signature, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The signature as reports print it: the compiler's spelling, except that
// the return type names the engine's own types without their namespace
// ("u32 TUL::IdPool::fetchId()"), so a report reads the same whatever
// the compiler qualifies.
std::string reportSignature(const char* signature);
} // namespace TUL::LogDetail

// A message line: log and standard output.
#define TUL_LOG(...) ::TUL::LogDetail::line(__FILE__, __LINE__, ::TUL::LogDetail::Echo::StdOut, __VA_ARGS__)
// The first half of a line that a later TUL_LOG completes ("Loading %s" ... " - done").
#define TUL_LOG_PART(...) ::TUL::LogDetail::part(__FILE__, __LINE__, __VA_ARGS__)
// An error line: log and standard error.
#define TUL_LOG_ERROR(...) ::TUL::LogDetail::line(__FILE__, __LINE__, ::TUL::LogDetail::Echo::StdErr, __VA_ARGS__)
// The fatal-check report: "\nFATAL ERROR: <source path without extension>
// <line>\n<signature>" then the message, each as an error line (log and
// standard error). The caller returns without effect afterwards; the
// program keeps running.
#define TUL_FATAL(...) ::TUL::LogDetail::fatal(__FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__)
// The form whose signature line ends with " - returning from function"
// (guarded setters that drop the change).
#define TUL_FATAL_RETURNING(...) \
    ::TUL::LogDetail::fatalReturning(__FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__)
