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
    LSystem* grown(const LSystem::Def& def, EventLog* changes = nullptr) {
        Node* node = make("plant");
        if (changes) listen(node, "pathChanged", *changes, Payload::None);
        load<Path>(node, Path::Def());
        LSystem* system = load<LSystem>(node, def);
        startScene(node);
        return system;
    }
    static LSystem::Def rule(const char* rule0, u32 iterations, f32 angle = 90.0f) {
        LSystem::Def def;
        def.rule0 = rule0;
        def.iterations = iterations;
        def.angle = angle;
        return def;
    }
};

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
        EXPECT_EQ(changes.count, 1u) << c.what;
    }
}

TEST_F(LSystemTest, InsertedTextIsNotRewrittenInTheSamePass) {
    LSystem* system = grown(rule("F=F+F", 2));
    EXPECT_EQ(std::string(system->text()), "F+F+F+F");
    EXPECT_EQ(system->length(), 7u);
}

TEST_F(LSystemTest, TheStringStopsBelow1024Characters) {
    LSystem* system = grown(rule("F=FF", 10));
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
    EXPECT_EQ(system->path()->points, before);
    system->iterations = 1;
    system->angle = 90.0f;
    apply->invoke(system);
    EXPECT_EQ(system->path()->points.size(), 3u);
}
