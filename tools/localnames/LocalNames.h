// Finds the names a C++ source keeps to itself at namespace scope: what an
// unnamed namespace holds, what is declared static there, and the constants
// (const or constexpr variables, which have internal linkage). The sources
// of a target compile in batches, each batch as one translation unit, so two
// sources of one target that keep the same name break the batch that holds
// both, whichever it is.
//
// It reads the text as written, without the preprocessor: comments, string
// and character literals and preprocessor lines are skipped, a macro call at
// namespace scope is passed over (the test macros' classes are named as the
// framework names them), and bodies of functions and classes are skipped
// whole. Operators and PrintTo overloads are left out: they are chosen by
// the types of their arguments, which are each source's own.
#pragma once

#include <string>
#include <vector>

namespace KestraneLocalNames {

struct LocalName {
    std::string name; // qualified by the named namespaces around it
    std::string kind; // "type", "function", "variable", "enumerator" or "alias"
    std::string aliased; // for an alias, what it names (equal aliases agree)
    int line = 0;
};

std::vector<LocalName> localNames(const std::string& text);

struct Clash {
    std::string name;
    std::string firstFile;
    int firstLine = 0;
    std::string secondFile;
    int secondLine = 0;
};

struct Source {
    std::string path;
    std::vector<LocalName> names;
};

// Every name kept by two of the sources, once per pair of sources.
std::vector<Clash> clashes(const std::vector<Source>& sources);

} // namespace KestraneLocalNames
