// The demo level as a new player sees it: the program started from the
// source tree with a fresh home folder, the level loaded, and the window
// showing the gradient sky, the ground and the title. A screenshot of the Xvfb
// screen is kept in the build folder ("demo-level.ppm") for a person to
// look at; the test probes it for the sky's and the ground's colours and
// for the title's glyphs inside the box the font's layout gives the label;
// two heights of the sky show its gradient running from the top colour to
// the bottom one.
// The window is then closed the way a window manager does; the program
// exits 0, its log holds no complaint about the data, and data/ is left
// byte for byte as it was.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/WindowClose.h"

namespace {

using Clock = std::chrono::steady_clock;
using KestraneTest::isAlive;
using KestraneTest::readAll;
using KestraneTest::snapshot;
using KestraneTest::startProgram;

const char* const windowTitle = "WINGS OF KESTRANE";
const std::string dataFolder = std::string(KESTRANE_SOURCE_DIR) + "/data";

// What the demo level puts where (data/Kestrane/levels/demo.objects.xml,
// the sky of data/Kestrane/environments/common.objects.xml, the "camera1"
// section of data/global/levels/config.xml, and the colours the data
// generator paints).
constexpr double cameraWidth = 1280.0;   // world units across the window
constexpr double titleY = 200.0;         // the title node's position
constexpr int titleTracking = 2;
const char* const titleText = "Wings of Kestrane";
constexpr double skyHalfHeight = 600.0;  // the sky's gradient runs from 600 down to -600
struct Colour {
    double r, g, b;
};
constexpr Colour skyTop{64, 118, 196}, skyBottom{150, 192, 232}, soil{122, 86, 54};

// The screen as 8-bit RGB, rows top to bottom.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    Colour at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return Colour{double(rgb[i]), double(rgb[i + 1]), double(rgb[i + 2])};
    }
    // The mean colour of the 5 x 5 pixels around a point.
    Colour around(int x, int y) const {
        Colour sum{0, 0, 0};
        for (int j = -2; j <= 2; ++j)
            for (int i = -2; i <= 2; ++i) {
                const Colour c = at(x + i, y + j);
                sum = Colour{sum.r + c.r / 25, sum.g + c.g / 25, sum.b + c.b / 25};
            }
        return sum;
    }
    bool write(const std::string& path) const {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return false;
        std::fprintf(file, "P6\n%d %d\n255\n", width, height);
        const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
        return std::fclose(file) == 0 && ok;
    }
};

Screenshot capture(Display* display) {
    Screenshot shot;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return shot;
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.rgb.resize(static_cast<std::size_t>(shot.width) * shot.height * 3);
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<unsigned char>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            unsigned char* out = &shot.rgb[(static_cast<std::size_t>(y) * shot.width + x) * 3];
            out[0] = channel(pixel, image->red_mask);
            out[1] = channel(pixel, image->green_mask);
            out[2] = channel(pixel, image->blue_mask);
        }
    XDestroyImage(image);
    return shot;
}

// The title's text block as the font lays it out (upper case, tracking and
// kerning), in font pixels: width and height.
bool titleBlock(double& width, double& height) {
    TiXmlDocument font;
    if (!font.LoadFile((dataFolder + "/Kestrane/fonts/title.fnt").c_str()) || !font.RootElement()) return false;
    const TiXmlElement* root = font.RootElement();
    int lineHeight = 0;
    root->FirstChildElement("common")->QueryIntAttribute("lineHeight", &lineHeight);
    std::map<int, int> advance;
    std::map<std::pair<int, int>, int> kerning;
    for (const TiXmlElement* c = root->FirstChildElement("chars")->FirstChildElement("char"); c;
         c = c->NextSiblingElement("char")) {
        int id = 0, xadvance = 0;
        c->QueryIntAttribute("id", &id);
        c->QueryIntAttribute("xadvance", &xadvance);
        advance[id] = xadvance;
    }
    if (const TiXmlElement* kernings = root->FirstChildElement("kernings"))
        for (const TiXmlElement* k = kernings->FirstChildElement("kerning"); k; k = k->NextSiblingElement("kerning")) {
            int first = 0, second = 0, amount = 0;
            k->QueryIntAttribute("first", &first);
            k->QueryIntAttribute("second", &second);
            k->QueryIntAttribute("amount", &amount);
            kerning[{first, second}] = amount;
        }
    int pen = 0, previous = -1;
    for (const char* p = titleText; *p; ++p) {
        const int code = std::toupper(static_cast<unsigned char>(*p));
        const auto k = kerning.find({previous, code});
        pen += advance[code] + titleTracking + (k == kerning.end() ? 0 : k->second);
        previous = code;
    }
    width = pen;
    height = lineHeight;
    return true;
}

bool isGlyphPixel(const Colour& c) { return c.r > 200 && c.g > 200 && c.b > 200; }

std::string describe(const Colour& c) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.0f, %.0f, %.0f)", c.r, c.g, c.b);
    return text;
}

bool near(const Colour& c, const Colour& expected, double tolerance) {
    return std::fabs(c.r - expected.r) <= tolerance && std::fabs(c.g - expected.g) <= tolerance &&
           std::fabs(c.b - expected.b) <= tolerance;
}

TEST(DemoLevel, ShowsTheSkyTheGroundAndTheTitleAndLeavesTheDataAlone) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) GTEST_SKIP() << "no display (run under Xvfb)";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "can't open the display " << displayName;
    double blockWidth = 0, blockHeight = 0;
    ASSERT_TRUE(titleBlock(blockWidth, blockHeight));

    KestraneTest::TempHome home;
    std::map<std::string, std::string> dataBefore;
    snapshot(dataFolder, dataBefore);
    ASSERT_FALSE(dataBefore.empty());
    const std::string logPath = home.path() + ".wings-of-kestrane/Tulvar.log";
    const std::vector<Window> windowsBefore = KestraneTest::windowsTitled(display, windowTitle);
    const pid_t pid = startProgram(home.path());
    ASSERT_GT(pid, 0);
    auto stop = [&] {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        XCloseDisplay(display);
    };

    // The window appears and the level loads (the emulated 32-bit program
    // needs a while).
    Window window = 0;
    bool loaded = false;
    const auto deadline = Clock::now() + std::chrono::seconds(180);
    while ((!window || !loaded) && Clock::now() < deadline && isAlive(pid)) {
        if (!window) window = KestraneTest::findNewWindow(display, windowTitle, windowsBefore);
        const std::string log = readAll(logPath);
        loaded = log.find("\n0: Loading level Level.demo of kind Level\n") != std::string::npos &&
                 log.find("\n------------- Loading took ") != std::string::npos;
        if (!window || !loaded) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!window || !loaded) {
        stop();
        FAIL() << (window ? "the demo level did not load" : "the program's window did not appear") << "\n"
               << readAll(logPath);
    }
    // A few frames to draw the level.
    std::this_thread::sleep_for(std::chrono::seconds(sizeof(void*) == 4 ? 8 : 2));
    ASSERT_TRUE(isAlive(pid)) << "the program stopped on its own\n" << readAll(home.path() + "stderr.txt");

    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &left, &top, &child);
    const Screenshot shot = capture(display);
    const std::string shotPath = std::string(KESTRANE_BUILD_DIR) + "/demo-level.ppm";
    EXPECT_TRUE(shot.write(shotPath)) << shotPath;
    std::printf("screenshot: %s (window %dx%d at %d,%d)\n", shotPath.c_str(), attributes.width, attributes.height,
                left, top);

    // World to screen: camera1 sits at the origin and spans cameraWidth
    // units across the window; its height follows the window's aspect.
    const double W = attributes.width, H = attributes.height;
    const double unitsPerPixel = cameraWidth / W;
    auto screenX = [&](double x) { return static_cast<int>(std::lround(left + W / 2 + x / unitsPerPixel)); };
    auto screenY = [&](double y) { return static_cast<int>(std::lround(top + H / 2 - y / unitsPerPixel)); };
    ASSERT_GT(W, 100);
    ASSERT_LE(left + W, shot.width);
    ASSERT_LE(top + H, shot.height);

    // The sky above and below the title: the gradient's colour at each
    // height (its nearly white texture takes at most a few levels off), the
    // lower one the paler.
    Colour skies[2];
    const double skyHeights[2] = {340.0, 160.0};
    for (int i = 0; i < 2; ++i) {
        const double skyV = (skyHalfHeight - skyHeights[i]) / (2 * skyHalfHeight);
        const Colour expected{skyTop.r + (skyBottom.r - skyTop.r) * skyV, skyTop.g + (skyBottom.g - skyTop.g) * skyV,
                              skyTop.b + (skyBottom.b - skyTop.b) * skyV};
        skies[i] = shot.around(screenX(0.0), screenY(skyHeights[i]));
        EXPECT_TRUE(near(skies[i], expected, 8.0))
            << "sky at " << skyHeights[i] << ": " << describe(skies[i]) << ", expected " << describe(expected);
    }
    EXPECT_GT(skies[1].r - skies[0].r, 8.0) << "no gradient: " << describe(skies[0]) << " over " << describe(skies[1]);

    // The ground, below its grass edge.
    const Colour ground = shot.around(screenX(0.0), screenY(-330.0));
    EXPECT_TRUE(near(ground, soil, 30.0)) << "ground " << describe(ground) << ", expected " << describe(soil);

    // The title: white glyph pixels inside the text block centred on its
    // node, none in a band around it.
    const double halfW = std::floor(blockWidth / 2), halfH = std::floor(blockHeight / 2);
    const int x0 = screenX(-halfW), x1 = screenX(blockWidth - halfW);
    const int y0 = screenY(titleY + halfH), y1 = screenY(titleY + halfH - blockHeight);
    int inside = 0, around = 0;
    const int margin = 4, band = 24;
    for (int y = y0 - margin - band; y < y1 + margin + band; ++y)
        for (int x = x0 - margin - band; x < x1 + margin + band; ++x) {
            if (!isGlyphPixel(shot.at(x, y))) continue;
            if (x >= x0 && x < x1 && y >= y0 && y < y1)
                ++inside;
            else if (x < x0 - margin || x >= x1 + margin || y < y0 - margin || y >= y1 + margin)
                ++around;
        }
    const int area = (x1 - x0) * (y1 - y0);
    EXPECT_GT(inside, area / 20) << "glyph pixels in the title's box " << x0 << "," << y0 << " to " << x1 << "," << y1;
    EXPECT_EQ(0, around) << "glyph pixels outside the title's box";

    // Close it the way a window manager does.
    KestraneTest::sendCloseRequest(display, window);
    int status = 0;
    if (KestraneTest::waitForExit(pid, std::chrono::seconds(90), status) != 0) {
        stop();
        FAIL() << "the program did not stop after its window was closed";
    }
    XCloseDisplay(display);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(0, WEXITSTATUS(status)) << readAll(home.path() + "stderr.txt");

    // Nothing in the log or on standard error complains about the data.
    const std::string log = readAll(logPath) + readAll(home.path() + "stderr.txt");
    // A renderer whose material can't draw its vertices, or a moving texture
    // without its own copy of its material, says so once.
    for (const char* complaint : {" does not exist!", "missing template ", "Link log: ", "Cannot load kind file '",
                                  "No hints file to load: '", "Didn't find '", " floats per vertex, the renderer builds ",
                                  "no private copy of material"})
        EXPECT_EQ(std::string::npos, log.find(complaint)) << "'" << complaint << "' in the log";
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t cut = log.find('\n', start);
        if (cut == std::string::npos) cut = log.size();
        std::string line = log.substr(start, cut - start);
        start = cut + 1;
        if (line.find("data/") == std::string::npos) continue;
        std::string lower = line;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char* word : {"error", "warning", "cannot", "can't", "missing", "fail", "not found", "skipping",
                                 "refused", "no such", "does not"})
            EXPECT_EQ(std::string::npos, lower.find(word)) << line;
    }

    std::map<std::string, std::string> dataAfter;
    snapshot(dataFolder, dataAfter);
    EXPECT_TRUE(dataBefore == dataAfter) << "the program changed its data folder";
}

} // namespace
