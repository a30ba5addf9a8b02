/*
 * Grows small L-systems on a real node and compares the expanded string and the turtle's points
 * with values worked out by hand. Every test builds its system through the fixture's grown(),
 * which loads a Path and an LSystem and starts the scene, so that text(), length(), path() and
 * passesRun() can be read afterwards. The cases pin down the rewriting rules, the limit on the
 * string's length, the moment a changed property takes effect and the cap on passes.
 */
#include <algorithm>
#include <string>
#include "components/motion/LSystem.h"
#include "components/motion/MotionTestSupport.h"
#include "components/motion/Path.h"

using namespace TUL;
using KestraneTest::EventLog;
using KestraneTest::MotionFixture;
using KestraneTest::near2;

namespace {

class LSystemTest : public MotionFixture {
protected:
    // The listener goes on before either component loads, so the log also counts any pathChanged
    // sent during loading. The string and points are read only after startScene.
    LSystem* grown(const LSystem::Def& def, EventLog* changes = nullptr) {
        Node* node = make("plant");
        if (changes) listen(node, "pathChanged", *changes, Payload::None);
        load<Path>(node, Path::Def());
        LSystem* system = load<LSystem>(node, def);
        startScene(node);
        return system;
    }
    // Leaves the axiom and rule1 at the definition's defaults. With 90 degrees and a step of 10
    // the points stay on round coordinates.
    static LSystem::Def rule(const char* rule0, u32 iterations, f32 angle = 90.0f) {
        LSystem::Def def;
        def.rule0 = rule0;
        def.iterations = iterations;
        def.angle = angle;
        return def;
    }
};

// A failed ASSERT here leaves only this helper, so the caller carries on with its next check. The
// size test comes first because the loop indexes both arrays by the actual size.
void expectPoints(const V2fArray& actual, const V2fArray& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_TRUE(near2(actual[i], expected[i])) << what << " " << i;
}

} // namespace

TEST_F(LSystemTest, TheTurtleDrawsTheExpandedString) {
    struct Case {
        const char* what;
        LSystem::Def def;
        const char* text;
        V2fArray points;
    };
    LSystem::Def axiomFX = rule("F=F+F", 1);
    axiomFX.axiom = "FX";
    LSystem::Def unknownSymbol = rule("X=F+F", 1);
    unknownSymbol.axiom = "X";
    LSystem::Def rewrittenG = rule("G=FGF", 1);
    rewrittenG.axiom = "G";
    // The turtle starts at (0, 0) heading up. In "F+F" the first F gives (0, 10), the + repeats
    // that point while turning left, and the second F gives (-10, 10). Brackets add points as
    // well: [ records where it stands and ] records the place it returns to, or the current one if
    // nothing was saved.
    const Case cases[] = {
        {"defaults", LSystem::Def(), "F", {V2f(0.0f, 10.0f)}},
        {"one pass", rule("F=F+F", 1), "F+F", {V2f(0.0f, 10.0f), V2f(0.0f, 10.0f), V2f(-10.0f, 10.0f)}},
        {"iterations 0 still runs a pass", rule("F=F+F", 0), "F+F",
         {V2f(0.0f, 10.0f), V2f(0.0f, 10.0f), V2f(-10.0f, 10.0f)}},
        {"only the axiom's first character", axiomFX, "F+F",
         {V2f(0.0f, 10.0f), V2f(0.0f, 10.0f), V2f(-10.0f, 10.0f)}},
        {"branch", rule("F=[F]F", 1), "[F]F", {V2f(0.0f, 0.0f), V2f(0.0f, 10.0f), V2f(0.0f, 0.0f), V2f(0.0f, 10.0f)}},
        {"other symbols are never rewritten", unknownSymbol, "X", {}},
        {"G is rewritten but does not move", rewrittenG, "FGF", {V2f(0.0f, 10.0f), V2f(0.0f, 20.0f)}},
        {"a rule of two characters deletes", rule("F=", 1), "", {}},
        {"unmatched ]", rule("F=F]F", 1), "F]F", {V2f(0.0f, 10.0f), V2f(0.0f, 10.0f), V2f(0.0f, 20.0f)}},
    };
    for (const Case& c : cases) {
        EventLog changes;
        LSystem* system = grown(c.def, &changes);
        EXPECT_EQ(std::string(system->text()), c.text) << c.what;
        expectPoints(system->path()->points, c.points, c.what);
        // One growth sends exactly one pathChanged, even when it yields no points.
        EXPECT_EQ(changes.count, 1u) << c.what;
    }
}

TEST_F(LSystemTest, InsertedTextIsNotRewrittenInTheSamePass) {
    LSystem* system = grown(rule("F=F+F", 2));
    // Pass one gives "F+F" and pass two replaces each of its two F's once, which makes four F's
    // and three pluses, 7 characters.
    EXPECT_EQ(std::string(system->text()), "F+F+F+F");
    EXPECT_EQ(system->length(), 7u);
}

TEST_F(LSystemTest, TheStringStopsBelow1024Characters) {
    LSystem* system = grown(rule("F=FF", 10));
    // Ten doublings of one F would make 1024 characters, one more than the string may hold, so the
    // last pass is cut short.
    EXPECT_EQ(system->length(), 1023u);
    EXPECT_EQ(std::string(system->text()), std::string(1023, 'F'));
    // A rule longer than the whole buffer is refused outright.
    LSystem* huge = grown(rule(("F=" + std::string(2000, 'F')).c_str(), 1));
    EXPECT_EQ(std::string(huge->text()), "F");
}

TEST_F(LSystemTest, AnEmptyAxiomGivesNoPoints) {
    LSystem::Def def;
    def.axiom = "";
    EventLog changes;
    LSystem* system = grown(def, &changes);
    EXPECT_EQ(system->length(), 0u);
    EXPECT_TRUE(system->path()->points.empty());
    EXPECT_EQ(changes.count, 1u);
}

TEST_F(LSystemTest, PropertiesTakeEffectAtTheNextApply) {
    LSystem* system = grown(LSystem::Def());
    const V2fArray before = system->path()->points;
    const PropertyBase* rule0 = PropertyManager::instance().findProperty("LSystem", "rule0");
    const PropertyBase* apply = PropertyManager::instance().findProperty("LSystem", "apply");
    ASSERT_NE(rule0, nullptr);
    ASSERT_NE(apply, nullptr);
    rule0->fromText(system, "F=F+F");
    // Writing rule0 leaves the old points in place; only invoking "apply" expands and draws again.
    EXPECT_EQ(system->path()->points, before);
    system->iterations = 1;
    system->angle = 90.0f;
    apply->invoke(system);
    EXPECT_EQ(system->path()->points.size(), 3u);
}

// Levels come from other players: "iterations" is a u32, and its maximum
// must not hold the level start up for days. The passes are counted.
TEST_F(LSystemTest, TheExpansionIsBoundedWhateverTheIterationsAsk) {
    struct Case {
        const char* what;
        const char* rule0;
        const char* rule1;
        u32 iterations;
        u32 passes;        // passes run
        const char* text;  // the end of the string (its first 8 characters)
        bool reported;
    };
    // The swap that hits the cap ends on F, so it ran an even number of passes, while 1023 passes
    // end on G. In the growth case each pass adds one G: 1022 passes reach 1023 characters, and
    // pass 1023 finds no room, changes nothing and ends the expansion.
    const Case cases[] = {
        // A pass that changes nothing ends the expansion.
        {"a rule that rewrites F as F", "F=F", "F", 4294967295u, 1, "F", true},
        {"the same within the editor's range", "F=F", "F", 32, 1, "F", false},
        // Rules that go round without growing run the capped passes.
        {"F and G swap forever", "F=G", "G=F", 4294967295u, LSystem::maxPasses, "F", true},
        {"F and G swap, an odd count", "F=G", "G=F", 1023, 1023, "G", false},
        // Growth by one character a pass fills the string before the cap.
        {"growth fills the string first", "F=FG", "F", 4294967295u, 1023, "FGGGGGGG", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node::destroyAll();
        LSystem::Def def = rule(c.rule0, c.iterations);
        def.rule1 = c.rule1;
        // Capture has to begin before the system is built, since the message is written while it
        // loads or starts.
        testing::internal::CaptureStderr();
        LSystem* system = grown(def);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(system->passesRun(), c.passes);
        EXPECT_LE(system->passesRun(), LSystem::maxPasses);
        EXPECT_EQ(std::string(system->text()).substr(0, 8), c.text);
        const std::size_t lines = std::count(err.begin(), err.end(), '\n');
        if (c.reported) {
            EXPECT_NE(err.find("iterations are more than 1024"), std::string::npos) << err;
            // The message appears once per growth, not once per pass, and depends on the
            // iterations asked for: the first case reports although it stops after one pass.
            EXPECT_EQ(lines, 1u) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
}
