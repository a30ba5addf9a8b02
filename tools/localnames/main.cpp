// kestrane_local_names ROOT STAMP TARGET LIST
//
// LIST names the target's batched sources, one path a line.
//
// Fails, naming both sources and the name, when two sources of one target
// keep the same name to themselves at namespace scope (see LocalNames.h):
// the build compiles a target's sources in batches, each batch as one unit,
// and whichever batch came to hold both would not compile. It checks every
// pair, so that adding, removing or renaming a source never breaks a batch
// of other sources. Writes STAMP when the sources agree.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "LocalNames.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s ROOT STAMP TARGET LIST\n", argv[0]);
        return 2;
    }
    const std::string root = std::string(argv[1]) + "/";
    const std::string stamp = argv[2];
    const std::string target = argv[3];
    std::ifstream list(argv[4]);
    if (!list) {
        std::fprintf(stderr, "kestrane_local_names: can't read the list of sources %s\n", argv[4]);
        return 2;
    }
    std::vector<KestraneLocalNames::Source> sources;
    for (std::string path; std::getline(list, path);) {
        if (path.empty())
            continue;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "kestrane_local_names: can't read %s\n", path.c_str());
            return 2;
        }
        std::ostringstream text;
        text << in.rdbuf();
        if (path.compare(0, root.size(), root) == 0)
            path.erase(0, root.size());
        sources.push_back(KestraneLocalNames::Source{path, KestraneLocalNames::localNames(text.str())});
    }
    const std::vector<KestraneLocalNames::Clash> found = KestraneLocalNames::clashes(sources);
    for (const KestraneLocalNames::Clash& clash : found)
        std::fprintf(stderr, "%s:%d: error: '%s' is also kept to itself by %s:%d\n", clash.secondFile.c_str(),
                     clash.secondLine, clash.name.c_str(), clash.firstFile.c_str(), clash.firstLine);
    if (!found.empty()) {
        std::fprintf(stderr,
                     "kestrane_local_names: the sources of %s compile in batches, each batch as one unit: a name "
                     "a source keeps to itself (in an unnamed namespace, static, or a constant) must differ from "
                     "those of the target's other sources; rename one of each pair\n",
                     target.c_str());
        return 1;
    }
    std::ofstream(stamp) << sources.size() << " sources agree\n";
    return 0;
}
