// The demo level as a new player sees it: the program started from the
// source tree with a fresh home folder, the level loaded, its start menu
// left with Escape, and the window showing the gradient sky, the
// ground and the title. A screenshot of the window is kept in the build
// folder ("demo-level.ppm") for a person to look at; the test probes it for
// the sky's and the ground's colours and for the title's glyphs inside the
// box the font's layout gives the label;
// two heights of the sky show its gradient running from the top colour to
// the bottom one.
// The window is then closed the way a window manager does; the program
// exits 0, its log holds no complaint about the data, and data/ is left
// byte for byte as it was.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>
#include <algorithm>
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
#include "support/DemoWindow.h"
#include "support/ProgramRun.h"
#include "support/ScreenGrab.h"
#include "support/TempDir.h"
#include "support/WindowClose.h"
#include "support/TestPaths.h"

namespace {

using Clock = std::chrono::steady_clock;
using KestraneTest::isAlive;
using KestraneTest::readAll;
using KestraneTest::snapshot;
using KestraneTest::startProgram;

const char* const windowTitle = "WINGS OF KESTRANE";
const std::string dataFolder = KestraneTest::sourceDir() + "/data";

// What the demo level puts where (data/Kestrane/levels/demo.objects.xml,
// the sky of data/Kestrane/environments/common.objects.xml, the "camera1"
// section of data/global/levels/config.xml, and the colours the data
// generator paints).
// The world is drawn at the window's width over cameraWidth pixels a unit,
// so the probes hold at any window size of 16:9 or taller (a wider one shows
// less than the ground's edge, and its probes fail as outside the picture).
constexpr double cameraWidth = 1280.0;   // world units across the window
// The camera follows the point above the hoopoe (its "trackedNodePivot",
// data/Kestrane/environments/player_hoopoe.objects.xml): when the level's
// first frames are shown it is centred on that point over the bird's start
// position, and it sinks with the falling bird once the level plays
// (DemoRun::drop says how far).
constexpr double cameraX = 400.0, cameraY = 100.0;
constexpr double titleY = 140.0;         // the title node's position
constexpr int titleTracking = 2;
const char* const titleText = "Wings of Kestrane";
constexpr double skyHalfHeight = 1200.0; // the sky's gradient runs from 1200 down to -1200
struct Colour {
    double r, g, b;
};
constexpr Colour skyTop{64, 118, 196}, skyBottom{150, 192, 232};
// The ground as the level's first frames show it. The view's height follows
// the window's shape: a window of 16:9 shows 720 units, down to 260 below the
// camera's centre, so of the meadow (its top edge at -240) only the grass
// along its edge shows, at the window's foot; the soil below it does not.
// The grass there is the data generator's grass lightened towards the edge.
// The probes lie right of the knoll, whose green is close to the grass's:
// behind them are only the sky and the far hills and woods, so a ground that
// is missing or drawn lower fails them, and one drawn 50 units higher or
// more shows its soil there.
constexpr double groundY = -250.0;
constexpr double meadowTop = -240.0;  // the grass edge, in the world
constexpr double groundXs[] = {850.0, 900.0, 950.0, 1000.0};
constexpr Colour grassEdge{86, 150, 62};

// The window's picture as 8-bit RGB, rows top to bottom, read by screen
// coordinates. A probe outside the picture is a fault of the test: it fails
// the test, once for each picture, naming the point, and reads as a colour
// that matches nothing.
struct Screenshot : KestraneTest::ScreenPixels {
    Colour at(int x, int y) const {
        if (x < left || y < top || x >= left + width || y >= top + height) {
            if (!strayed)
                ADD_FAILURE() << "a probe at " << x << "," << y << " lies outside the picture of " << width << "x"
                              << height << " at " << left << "," << top;
            strayed = true;
            const double none = std::nan("");
            return Colour{none, none, none};
        }
        const std::size_t i = (static_cast<std::size_t>(y - top) * width + (x - left)) * 3;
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
    // Whether a probe has fallen outside the picture.
    mutable bool strayed = false;
};

// The window's rectangle of the screen.
Screenshot capture(Display* display, int left, int top, int width, int height) {
    Screenshot shot;
    if (!KestraneTest::grabScreen(display, shot, left, top, width, height)) return Screenshot();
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

// One run of the program on the demo level: started with a fresh home
// folder (and a settings file: the settings given, if any, and the one that
// keeps the game running without the input focus), the window found, the level
// loaded and its first frames presented (the program logs that), the screen
// captured; then the window closed the way a window manager does.
class DemoRun {
public:
    ~DemoRun() {
        if (pid > 0 && isAlive(pid)) {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (display) XCloseDisplay(display);
    }

    // "" when the screen was captured with the level on it, else why not.
    std::string start(const std::string& options, const std::string& shotName) {
        const char* displayName = std::getenv("DISPLAY");
        if (!displayName || !*displayName) return "no display (run under Xvfb)";
        display = XOpenDisplay(nullptr);
        if (!display) return std::string("can't open the display ") + displayName;
        // The drawn runs' settings go first (a level left paused would slide
        // its main menu over the picture).
        std::string settings = options.empty() ? "<root>\n</root>\n" : options;
        const std::size_t body = settings.find("<root>\n");
        const std::size_t rendering = settings.find("\t<rendering>\n");
        if (rendering != std::string::npos)
            settings.insert(rendering + 13, KestraneTest::demoWindowSettings());
        else if (body != std::string::npos)
            settings.insert(body + 7, "\t<rendering>\n" + KestraneTest::demoWindowSettings() + "\t</rendering>\n");
        if (body != std::string::npos) settings.insert(body + 7, KestraneTest::demoEditorSettings);
        const std::string folder = home.path() + ".wings-of-kestrane/";
        mkdir(folder.c_str(), 0755);
        KestraneTest::writeAll(folder + "Options.xml", settings);
        const std::vector<Window> windowsBefore = KestraneTest::windowsTitled(display, windowTitle);
        pid = startProgram(home.path());
        if (pid <= 0) return "the program did not start";

        // The window appears, the level loads and its first frames reach the
        // screen. The emulated 32-bit program with post-processing on can
        // take 25 s and more to its first graded picture, so the limit is
        // generous: a slow machine only makes the test slower.
        bool loaded = false, shown = false;
        const auto deadline = Clock::now() + std::chrono::seconds(150);
        while ((!window || !shown) && Clock::now() < deadline && isAlive(pid)) {
            if (!window) window = KestraneTest::findNewWindow(display, windowTitle, windowsBefore);
            const std::string text = readAll(logPath());
            const std::size_t took = text.find("\n------------- Loading took ");
            loaded = text.find("\n0: Loading level Singleplayer.demo of kind Singleplayer\n") != std::string::npos &&
                     took != std::string::npos;
            shown = loaded && text.find(KestraneTest::levelShownLine, took) != std::string::npos;
            if (!window || !shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!window || !shown)
            return std::string(!window  ? "the program's window did not appear"
                               : loaded ? "the demo level's first frames were not presented"
                                        : "the demo level did not load") +
                   "\n" + readAll(logPath()) + readAll(home.path() + "stderr.txt");
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &left, &top, &child);
        W = attributes.width;
        H = attributes.height;
        auto grab = [&] { return capture(display, left, top, attributes.width, attributes.height); };
        // The game opens on its main menu over the dimmed level; Escape, the
        // pause key, lets it play. The picture is taken once the sky at the
        // window's top has lost the dimming and the menu's dark panel has
        // left the window's lower half.
        const Screenshot dimmed = grab();
        if (dimmed.rgb.empty()) return "can't read the screen";
        if (W <= 100 || dimmed.width != attributes.width || dimmed.height != attributes.height)
            return "the window is not on the screen";
        KestraneTest::tapKey(display, window, XK_Escape);
        auto brightness = [&](const Screenshot& s) {
            const Colour c = s.around(static_cast<int>(left + W / 2), static_cast<int>(top + H / 20));
            return c.r + c.g + c.b;
        };
        // The panel slides out downwards: it has gone once no row of the
        // window's lower half shows it. A busy machine draws few frames
        // during the slide, and one of them can show the panel anywhere
        // between the middle and the foot, over the grass edge the picture
        // is measured by: four columns are read down to the foot, clear of
        // the bird at the window's middle. The menu is drawn in pixels
        // whatever the window's size (its panel is 1236 across and 150 high
        // around the window's centre), so the columns are too. The panel's
        // shade over anything, white included, graded or not, is darker than
        // the darkest the world shows in them (the woods' shade, 26, 61, 40
        // graded).
        const double side = std::min(560.0, 0.4375 * W);
        auto panel = [&](const Screenshot& s) {
            auto shaded = [](const Colour& c) { return c.r <= 50 && c.g <= 52 && c.b <= 66; };
            for (double x : {-side, -side / 2, side / 2, side}) {
                const int column = static_cast<int>(std::lround(left + W / 2 + x));
                for (int y = static_cast<int>(std::lround(top + H / 2 - 75)); y < top + H; ++y)
                    if (shaded(s.at(column, y))) return true;
            }
            return false;
        };
        const auto resumeCap = Clock::now() + std::chrono::minutes(5);
        bool playing = false;
        // Keys are dropped for a moment after a level starts: Escape goes
        // again while the picture stays dimmed three seconds after the last.
        auto again = Clock::now() + std::chrono::seconds(3);
        while (!playing && !shot.strayed && Clock::now() < resumeCap && isAlive(pid)) {
            shot = grab();
            playing = !shot.rgb.empty() && brightness(shot) > brightness(dimmed) * 1.4 && !panel(shot);
            if (!playing && Clock::now() > again && brightness(shot) <= brightness(dimmed) * 1.1) {
                KestraneTest::tapKey(display, window, XK_Escape);
                again = Clock::now() + std::chrono::seconds(3);
            }
            if (!playing) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (dimmed.strayed || shot.strayed) return "the start menu's probes lie outside the window";
        if (!playing) return "the level never came out from under the start menu\n" + log();
        const std::string shotPath = KestraneTest::buildDir() + "/" + shotName;
        std::printf("screenshot: %s (window %dx%d at %d,%d)\n", shotPath.c_str(), attributes.width,
                    attributes.height, left, top);
        if (!shot.write(shotPath)) return "can't write " + shotPath;
        return measureDrop();
    }

    // Window pixels per world unit.
    double scale() const { return W / cameraWidth; }

    // How far the view has sunk below the level's first frames when the
    // picture was taken, in world units. The bird falls from its start as
    // soon as the level plays, and the camera follows it (looking ahead of
    // it, too): a busy machine takes the picture a second or more after
    // the menu has gone, the view by then 50 units lower. The picture
    // itself says how far: the meadow's grass edge is the first row, down
    // each ground probe's column, where the grass's strong green begins.
    // Every probe is then placed for that view. The edge must run level
    // across the probes and stand no lower than in the first frames, nor
    // so high that the bird would have landed, so a ground drawn at
    // another height still fails against the title, the sky and the
    // edge's own place.
    double drop = 0.0;
    static constexpr double mostDrop = 200.0;

    std::string measureDrop() {
        drop = 0.0;
        auto grassy = [](const Colour& c) { return c.g > 100 && c.g > 2.2 * c.b && c.g > 1.4 * c.r; };
        const int from = std::max(static_cast<int>(shot.top), screenY(meadowTop + mostDrop));
        const int to = std::min(static_cast<int>(shot.top + shot.height) - 5, screenY(meadowTop - 12.0));
        std::vector<int> rows;
        std::string seen;
        for (double x : groundXs) {
            const int column = screenX(x);
            int edge = -1;
            for (int y = from; y <= to && edge < 0; ++y)
                if (grassy(shot.at(column, y)) && grassy(shot.at(column, y + 2)) && grassy(shot.at(column, y + 4)))
                    edge = y;
            if (edge < 0) return "no grass edge in the picture at " + std::to_string(int(x)) + " between rows " +
                                 std::to_string(from) + " and " + std::to_string(to);
            rows.push_back(edge);
            seen += " " + std::to_string(edge);
        }
        std::sort(rows.begin(), rows.end());
        const double middle = (rows[1] + rows[2]) / 2.0;
        for (int row : rows)
            if (std::fabs(row - middle) > 2.0) return "the grass edge is not level across the probes: rows" + seen;
        drop = (screenY(meadowTop) - middle) / scale();
        std::printf("the view had sunk %.1f units below the first frames (grass edge rows%s)\n", drop, seen.c_str());
        return "";
    }

    // World to screen: camera1 sits at (cameraX, cameraY) and spans
    // cameraWidth units across the window; its height follows the window's
    // aspect.
    int screenX(double x) const { return static_cast<int>(std::lround(left + W / 2 + (x - cameraX) * scale())); }
    int screenY(double y) const {
        return static_cast<int>(std::lround(top + H / 2 - (y - (cameraY - drop)) * scale()));
    }
    Colour around(double x, double y) const { return shot.around(screenX(x), screenY(y)); }

    // "" when the program ended by itself with 0 after the close request.
    std::string close() {
        KestraneTest::sendCloseRequest(display, window);
        int status = 0;
        if (KestraneTest::waitForExit(pid, std::chrono::seconds(90), status) != 0)
            return "the program did not stop after its window was closed";
        pid = 0;
        if (!WIFEXITED(status))
            return "ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (WEXITSTATUS(status) != 0)
            return "exit status " + std::to_string(WEXITSTATUS(status)) + "\n" + readAll(home.path() + "stderr.txt");
        return "";
    }

    // The log and standard error.
    std::string log() const { return readAll(logPath()) + readAll(home.path() + "stderr.txt"); }

    Screenshot shot;

private:
    std::string logPath() const { return home.path() + ".wings-of-kestrane/Tulvar.log"; }

    KestraneTest::TempHome home;
    Display* display = nullptr;
    Window window = 0;
    pid_t pid = 0;
    int left = 0, top = 0;
    double W = 0, H = 0;
};

// The sky's gradient colour at a height (its nearly white texture takes at
// most a few levels off).
Colour skyAt(double y) {
    const double v = (skyHalfHeight - y) / (2 * skyHalfHeight);
    return Colour{skyTop.r + (skyBottom.r - skyTop.r) * v, skyTop.g + (skyBottom.g - skyTop.g) * v,
                  skyTop.b + (skyBottom.b - skyTop.b) * v};
}

// The ground probes that do not show the expected colour, described; ""
// when every one does.
std::string demoLevelGroundMismatches(const DemoRun& run, const Colour& expected) {
    std::string mismatches;
    for (double x : groundXs) {
        const Colour c = run.around(x, groundY);
        if (!near(c, expected, 20.0))
            mismatches += "ground at " + std::to_string(int(x)) + ", " + std::to_string(int(groundY)) + ": " +
                          describe(c) + ", expected " + describe(expected) + "\n";
    }
    return mismatches;
}

// Two heights of the sky in the middle of the view, right of the title,
// clear of the sun and above the clouds.
const double skyX = cameraX;
const double skyHeights[2] = {340.0, 160.0};

TEST(DemoLevel, ShowsTheSkyTheGroundAndTheTitleAndLeavesTheDataAlone) {
    double blockWidth = 0, blockHeight = 0;
    ASSERT_TRUE(titleBlock(blockWidth, blockHeight));
    std::map<std::string, std::string> dataBefore;
    snapshot(dataFolder, dataBefore);
    ASSERT_FALSE(dataBefore.empty());

    DemoRun run;
    const std::string started = run.start("", "demo-level.ppm");
    if (started == "no display (run under Xvfb)") GTEST_SKIP() << started;
    ASSERT_EQ("", started);
    const Screenshot& shot = run.shot;

    // The sky above and below the title, the lower one the paler.
    Colour skies[2];
    for (int i = 0; i < 2; ++i) {
        skies[i] = run.around(skyX, skyHeights[i]);
        EXPECT_TRUE(near(skies[i], skyAt(skyHeights[i]), 8.0))
            << "sky at " << skyHeights[i] << ": " << describe(skies[i]) << ", expected " << describe(skyAt(skyHeights[i]));
    }
    // The gradient is gentle over the view: at least half the difference it
    // has between the two heights.
    const double rise = skyAt(skyHeights[1]).r - skyAt(skyHeights[0]).r;
    EXPECT_GT(skies[1].r - skies[0].r, rise / 2) << "no gradient: " << describe(skies[0]) << " over " << describe(skies[1]);

    // The ground's grass edge along a row of points.
    EXPECT_EQ("", demoLevelGroundMismatches(run, grassEdge));

    // The title: white glyph pixels inside the text block centred on its
    // node, none in a band around it. The band is 24 units wide in the world
    // (the margin, for the glyphs' smoothed edges, is in pixels); the view's
    // left edge lies 31 units left of the block, so in a small window the
    // window's edge cuts the band.
    const double halfW = std::floor(blockWidth / 2), halfH = std::floor(blockHeight / 2);
    const int x0 = run.screenX(-halfW), x1 = run.screenX(blockWidth - halfW);
    const int y0 = run.screenY(titleY + halfH), y1 = run.screenY(titleY + halfH - blockHeight);
    int inside = 0, around = 0;
    const int margin = 4, band = static_cast<int>(std::lround(24 * run.scale()));
    const int bandLeft = std::max(x0 - margin - band, shot.left);
    const int bandRight = std::min(x1 + margin + band, shot.left + shot.width);
    const int bandTop = std::max(y0 - margin - band, shot.top);
    const int bandBottom = std::min(y1 + margin + band, shot.top + shot.height);
    for (int y = bandTop; y < bandBottom; ++y)
        for (int x = bandLeft; x < bandRight; ++x) {
            if (!isGlyphPixel(shot.at(x, y))) continue;
            if (x >= x0 && x < x1 && y >= y0 && y < y1)
                ++inside;
            else if (x < x0 - margin || x >= x1 + margin || y < y0 - margin || y >= y1 + margin)
                ++around;
        }
    const int area = (x1 - x0) * (y1 - y0);
    EXPECT_GT(inside, area / 20) << "glyph pixels in the title's box " << x0 << "," << y0 << " to " << x1 << "," << y1;
    EXPECT_EQ(0, around) << "glyph pixels outside the title's box";

    ASSERT_EQ("", run.close());

    // Nothing in the log or on standard error complains about the data.
    const std::string log = run.log();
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

// A player who switches post-processing on sees the picture through the
// game's colour grade: the level's own grade (its "grade" node: a
// saturation of 1.2) and then the player's brightness from the settings
// file. Nothing else of the picture goes
// missing: the sky, the ground and the title are where they were.
TEST(DemoLevel, WithPostProcessingOnThePictureGoesThroughTheColourGrade) {
    DemoRun run;
    const std::string started = run.start("<root>\n"
                                          "\t<rendering>\n"
                                          "\t\t<postProcessing value=\"true\" />\n"
                                          "\t\t<postProcessingMaterials value=\"pp_colorandlight\" />\n"
                                          "\t</rendering>\n"
                                          "\t<brightness>\n"
                                          "\t\t<exposure value=\"0.8\" />\n"
                                          "\t</brightness>\n"
                                          "</root>\n",
                                          "demo-level-graded.ppm");
    if (started == "no display (run under Xvfb)") GTEST_SKIP() << started;
    ASSERT_EQ("", started);

    // The grade as the game's shader computes it, from 0-255 colours.
    auto graded = [](const Colour& c) {
        double v[3] = {c.r / 255.0, c.g / 255.0, c.b / 255.0};
        const double luma = 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
        for (double& x : v) x = std::clamp((luma + (x - luma) * 1.2) * 0.8, 0.0, 1.0) * 255.0;
        return Colour{v[0], v[1], v[2]};
    };
    for (double y : skyHeights) {
        const Colour sky = run.around(skyX, y);
        EXPECT_TRUE(near(sky, graded(skyAt(y)), 8.0))
            << "sky at " << y << ": " << describe(sky) << ", expected " << describe(graded(skyAt(y)));
    }
    EXPECT_EQ("", demoLevelGroundMismatches(run, graded(grassEdge)));
    // The title's middle: a window of 1280 shows 50 glyph pixels at least
    // in these 200 by 30 units, a smaller one as many for its area.
    int glyphs = 0;
    const int gx0 = run.screenX(-100.0), gx1 = run.screenX(100.0), gy0 = run.screenY(titleY + 15.0),
              gy1 = run.screenY(titleY - 15.0);
    for (int x = gx0; x < gx1; ++x)
        for (int y = gy0; y < gy1; ++y) {
            const Colour c = run.shot.at(x, y);
            glyphs += c.r > 170 && c.g > 170 && c.b > 170;
        }
    EXPECT_GT(glyphs, (gx1 - gx0) * (gy1 - gy0) / 120) << "no title";

    ASSERT_EQ("", run.close());
    const std::string log = run.log();
    for (const char* complaint : {"Link log: ", "there is no node template \"sprite\"", "no frame-buffer layer left"})
        EXPECT_EQ(std::string::npos, log.find(complaint)) << "'" << complaint << "' in the log";
}

} // namespace
