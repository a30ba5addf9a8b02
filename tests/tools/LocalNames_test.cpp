/*
 * Checks the scanner that lists the names a C++ source keeps to itself, and the comparison that
 * finds such names defined differently in two sources. The first two tests feed small source texts
 * to localNames and compare names, kinds, order and line numbers. The last one passes the lists of
 * four sources on to clashes, which works on those lists and not on the texts. The sources are
 * string literals, so no test reads a file.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "localnames/LocalNames.h"

namespace {

using KestraneLocalNames::Clash;
using KestraneLocalNames::LocalName;
using KestraneLocalNames::Source;

// "name kind" of each name, in the order found.
std::vector<std::string> namesIn(const std::string& text) {
    std::vector<std::string> out;
    for (const LocalName& name : KestraneLocalNames::localNames(text))
        out.push_back(name.name + " " + name.kind);
    return out;
}

// `what` is printed when the case fails; `names` must match in order as well as in content.
struct NamesCase {
    const char* what;
    const char* text;
    std::vector<std::string> names;
};

TEST(LocalNamesTest, FindsWhatASourceKeepsToItselfAtNamespaceScope) {
    // Linkage decides most cases. `const char* name` is a changeable pointer to constant text and
    // so has external linkage, while `const char* const title` is itself constant and is kept; in
    // `*first, *const second` only the second counts. Members and locals are not listed, and a
    // TEST_F counts as the class the macro makes, HelperTest_Works_Test.
    const NamesCase cases[] = {
        {"an unnamed namespace holds each kind of name",
         R"(namespace {
constexpr float pi = 3.14159f;
int calls = 0;
template <typename T> T twice(T value) { return value + value; }
bool inside(const Box& box, float x) { return x > box.left; }
struct Helper : Base<int> { int member = 0; void method() { int local = 1; } };
enum Mode { Off, On = 2 };
enum class Side : char { Left, Right };
using Vec = std::vector<int>;
struct { int a; } settings;
TEST_F(HelperTest, Works) { int insideTheTest = 0; }
})",
         {"pi variable", "calls variable", "twice function", "inside function", "Helper type", "Mode type",
          "Off enumerator", "On enumerator", "Side type", "Vec alias", "settings variable",
          "HelperTest_Works_Test type"}},
        {"static names and constants of a named namespace, qualified by it",
         R"(static void helper() {}
static int counter;
namespace TUL::Audio {
constexpr int limit = 3;
const char* const title = "t";
const std::map<std::string, int> table = {{"a", 1}};
static const auto makeThing = [](int n) { return n; };
})",
         {"helper function", "counter variable", "TUL::Audio::limit variable", "TUL::Audio::title variable",
          "TUL::Audio::table variable", "TUL::Audio::makeThing variable"}},
        {"names with linkage, declarations and definitions of names declared elsewhere are not kept",
         R"(namespace TUL {
const char* name = "pointer to constant text";
int shared = 1;
inline constexpr int everywhere = 1;
extern const int declared;
struct Forward;
int Node::count = 0;
void Node::update(float dt) { static int calls = 0; }
Node::~Node() {}
template <> struct Hash<Node> { int h; };
bool operator==(const Node& a, const Node& b) { return &a == &b; }
void PrintTo(const Node& node, std::ostream* out) {}
TEST(NodeTest, Named) {}
})",
         {}},
        {"comments, literals and preprocessor lines add nothing",
         R"x(// namespace { int inComment; }
/* static int inBlock; */
#define MAKE(x) \
    static int x
const char* text = "namespace { int inString; }";
const char* raw = R"(static int inRaw; })";
char brace = '}';
long big = 1'000'000;
namespace {
int after = 0;
})x",
         {"after variable"}},
        {"every name of a declaration that declares several",
         R"(namespace TUL {
const Rgb red{255, 0, 0}, green{0, 255, 0}, blue = mix(red, green);
constexpr int low = 1, high = f(2, 3), *none = nullptr;
const char *first = "a", *const second = "b";
int open = 0, shut = 1;
})",
         {"TUL::red variable", "TUL::green variable", "TUL::blue variable", "TUL::low variable",
          "TUL::high variable", "TUL::none variable", "TUL::second variable"}},
    };
    for (const NamesCase& c : cases)
        EXPECT_EQ(namesIn(c.text), c.names) << c.what;
}

TEST(LocalNamesTest, GivesTheLineOfEachName) {
    const std::vector<LocalName> names = KestraneLocalNames::localNames("namespace {\n\n// one\nint a;\n/*\n*/ int b;\n}");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].line, 4);
    EXPECT_EQ(names[1].line, 6);
}

TEST(LocalNamesTest, NamesBothSourcesOfEachClash) {
    auto source = [](const char* path, const char* text) {
        return Source{path, KestraneLocalNames::localNames(text)};
    };
    // Vec in b equals the one in a, so only c's V2<int> clashes with it. The pi of d is a
    // function, which clashes with a variable of that name too. Each clash is expected against a,
    // the first source with the name, so b and d are not paired over pi.
    const std::vector<Source> sources = {
        source("a_test.cpp", "namespace {\nconstexpr float pi = 3.14f;\nusing Vec = V2<float>;\n}"),
        source("b_test.cpp", "namespace {\nusing Vec = V2<float>;\n\nconst float pi = 3.1416f;\n}"),
        source("c_test.cpp", "namespace A {\nconstexpr float pi = 3.0f;\n}\nnamespace {\nusing Vec = V2<int>;\n}"),
        source("d_test.cpp", "static float pi() { return 3.0f; }"),
    };
    const std::vector<Clash> found = KestraneLocalNames::clashes(sources);
    // An equal alias agrees; A::pi is another name.
    ASSERT_EQ(found.size(), 3u);
    auto text = [](const Clash& clash) {
        return clash.name + " " + clash.firstFile + ":" + std::to_string(clash.firstLine) + " " + clash.secondFile +
               ":" + std::to_string(clash.secondLine);
    };
    EXPECT_EQ(text(found[0]), "pi a_test.cpp:2 b_test.cpp:4");
    EXPECT_EQ(text(found[1]), "Vec a_test.cpp:3 c_test.cpp:5");
    EXPECT_EQ(text(found[2]), "pi a_test.cpp:2 d_test.cpp:1");
}

} // namespace
