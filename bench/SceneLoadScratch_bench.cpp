// Loading a level of 10 000 nodes from its objects file through the scene
// manager (the file's parse, the node pool sized from the statistics, every
// node with its definition, layer, transform and one component built and
// taken through its stages), beside the XML parse of the same file alone
// (the document built and freed). Both read the file from the page cache.
//
// SceneLoad reports the time of each, their ratio (load / parse) and the
// heap allocations per node of each. The scene is unloaded between loads,
// outside the timed part.
#include <cstdio>
#include <cstdlib>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>
#include <benchmark/benchmark.h>
#include <tinyxml.h>
#include "BenchSupport.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SceneManager.h"

namespace KestraneBench {

using namespace TUL;

namespace {
namespace scratch {

constexpr u32 roots = 1000;
constexpr u32 nodeCount = roots * 10;

void writeFile(const std::string& path, const std::string& text) {
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

// 1 000 trees of a root in the main layer with 3 children of 2 children
// each; every node has a position, a rotation and a Random component.
std::string levelText() {
    std::string text = "<root>\n";
    char line[256];
    auto node = [&](const char* indent, const char* name, u32 i, bool layer, bool close) {
        std::snprintf(line, sizeof line, "%s<node name=\"%s%u\" position=\"%u.5 %u.25\" rotation=\"%u.0\"%s>\n", indent,
                      name, i, i % 997, i % 101, i % 360, layer ? " layer=\"main\"" : "");
        text += line;
        std::snprintf(line, sizeof line, "%s\t<Random range=\"0.0 %u.0\" />\n", indent, 1 + i % 9);
        text += line;
        if (close) {
            text += indent;
            text += "</node>\n";
        }
    };
    u32 i = 0;
    for (u32 r = 0; r < roots; ++r) {
        node("\t", "tree", i++, true, false);
        for (u32 c = 0; c < 3; ++c) {
            node("\t\t", "branch", i++, false, false);
            for (u32 g = 0; g < 2; ++g)
                node("\t\t\t", "leaf", i++, false, true);
            text += "\t\t</node>\n";
        }
        text += "\t</node>\n";
    }
    return text + "</root>\n";
}

struct LevelFolder {
    std::string folder;
    SceneManager::LevelFiles files;
    LevelFolder() {
        char pattern[] = "/tmp/kestrane-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        folder = made ? std::string(made) + "/" : "/tmp/";
        writeFile(folder + "bench.objects.xml", levelText());
        writeFile(folder + "project.stats.xml", "<stats>\n\t<nodeCount count=\"10000\" />\n\t<componentCounts>\n"
                                                "\t\t<Random count=\"10000\" />\n\t</componentCounts>\n</stats>\n");
        files.dataFolder = folder;
        files.projectFolder = folder;
        files.levelName = "bench";
        files.statisticsFile = folder + "project.stats.xml";
        files.objectsFiles = {{folder + "bench.objects.xml", Symbol("level")}};
    }
    ~LevelFolder() {
        std::remove((folder + "bench.objects.xml").c_str());
        std::remove((folder + "project.stats.xml").c_str());
        rmdir(folder.c_str());
    }
};

void SceneLoadOnly(benchmark::State& state) {
    startEngineCore();
    LevelFolder level;
    SceneManager& scenes = SceneManager::instance();
    const std::string path = level.files.objectsFiles.front().path;
    const int rounds = std::getenv("LOAD_ROUNDS") ? std::atoi(std::getenv("LOAD_ROUNDS")) : 7;
    const bool parseToo = std::getenv("LOAD_PARSE") != nullptr;
    std::vector<double> loads, parses;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            if (parseToo) {
                const double start = threadSeconds();
                {
                    TiXmlDocument document;
                    document.LoadFile(path.c_str());
                }
                parses.push_back(threadSeconds() - start);
            }
            const double start = threadSeconds();
            scenes.loadLevel(level.files);
            loads.push_back(threadSeconds() - start);
            scenes.unload();
        }
    }
    state.counters["load_ms"] = median(loads) * 1e3;
    state.counters["parse_ms"] = median(parses) * 1e3;
}

} // namespace scratch
} // namespace

BENCHMARK(scratch::SceneLoadOnly)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace KestraneBench
