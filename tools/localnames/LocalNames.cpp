/*
 * Finds the names that a C++ source defines for itself at namespace scope, and reports those that
 * two sources would both define if they were compiled together as one. It works on tokens and a
 * few rules of the language, not on a full parse. tokens cuts the text up, and Reader gathers the
 * tokens into statements, tracks the open namespaces and skips the bodies of functions and
 * classes. Each finished statement goes to declaration, which picks out the name and decides
 * whether it is local. clashes then compares the lists of several sources by qualified name.
 */
#include "LocalNames.h"

#include <cctype>
#include <cstddef>
#include <map>
#include <set>
#include <utility>

namespace KestraneLocalNames {
namespace {

// Literals and numbers keep only a stand-for text, a lone quote or "0", so nothing inside them can
// be taken for a name or a bracket. The line counts from 1 and is the one where the token starts.
struct Token {
    std::string text;
    int line = 0;
};

bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifier(const std::string& text) { return !text.empty() && isIdentifierStart(text[0]); }

// Identifiers, numbers and punctuation, one character each but "::", with
// comments, literals (as a token "\"") and preprocessor lines left out.
std::vector<Token> tokens(const std::string& text) {
    std::vector<Token> out;
    const std::size_t n = text.size();
    std::size_t i = 0;
    int line = 1;
    bool lineStart = true;
    // Moves over text that may span lines while keeping the line count right. Setting the index
    // directly is fine only for pieces without a line break.
    auto advanceTo = [&](std::size_t end) {
        for (; i < end && i < n; ++i)
            if (text[i] == '\n')
                ++line;
    };
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '#' && lineStart) {
            // A preprocessor line, with its continuations.
            while (i < n && text[i] != '\n') {
                // The escaped line break is counted here because the main loop never sees it. The
                // break that ends the directive is left in place, so the main loop counts it and
                // sets lineStart again.
                if (text[i] == '\\' && i + 1 < n && text[i + 1] == '\n') {
                    i += 2;
                    ++line;
                    continue;
                }
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const std::size_t end = text.find("*/", i + 2);
            advanceTo(end == std::string::npos ? n : end + 2);
            continue;
        }
        if (isIdentifierStart(c)) {
            std::size_t end = i;
            while (end < n && isIdentifierChar(text[end]))
                ++end;
            const std::string word = text.substr(i, end - i);
            // A raw string: R"delimiter( ... )delimiter", with any prefix.
            if (end < n && text[end] == '"' && !word.empty() && word.back() == 'R' &&
                (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR")) {
                // The delimiter lies between the quote and the "(", and only ")", the delimiter
                // and a quote together end the string. For R"x(a)"b)x" the search is for )x", so
                // the quote after "a" doesn't end it.
                const std::size_t open = text.find('(', end);
                const std::string close = ")" + text.substr(end + 1, open - end - 1) + "\"";
                const std::size_t stop = open == std::string::npos ? std::string::npos : text.find(close, open);
                out.push_back(Token{"\"", line});
                advanceTo(stop == std::string::npos ? n : stop + close.size());
                continue;
            }
            out.push_back(Token{word, line});
            i = end;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            // Digit separators (1'000) belong to the number.
            std::size_t end = i;
            // Without the test for a separator, the quote in 1'000 would open a character literal
            // and swallow the code after it.
            while (end < n && (isIdentifierChar(text[end]) || text[end] == '.' ||
                               (text[end] == '\'' && end + 1 < n && isIdentifierChar(text[end + 1]))))
                ++end;
            out.push_back(Token{"0", line});
            i = end;
            continue;
        }
        if (c == '"' || c == '\'') {
            std::size_t end = i + 1;
            // A backslash takes the next character with it, so an escaped quote doesn't end the
            // literal. An unclosed literal ends at the line break, which limits the damage to one
            // line.
            while (end < n && text[end] != c && text[end] != '\n')
                end += text[end] == '\\' ? 2 : 1;
            out.push_back(Token{"\"", line});
            advanceTo(end + 1);
            continue;
        }
        if (c == ':' && i + 1 < n && text[i + 1] == ':') {
            out.push_back(Token{"::", line});
            i += 2;
            continue;
        }
        out.push_back(Token{std::string(1, c), line});
        ++i;
    }
    return out;
}

// Takes names of two or more characters in capitals, digits and underscores that start with a
// capital: "TEST_F" passes, "T" and "Test" don't.
bool isMacroName(const std::string& text) {
    if (text.size() < 2 || !std::isupper(static_cast<unsigned char>(text[0])))
        return false;
    for (char c : text)
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

// The index after the bracket that closes the one at "open".
std::size_t pastClosing(const std::vector<Token>& tokens, std::size_t open) {
    const std::string opening = tokens[open].text;
    const std::string closing = opening == "(" ? ")" : opening == "[" ? "]" : opening == "<" ? ">" : "}";
    int depth = 0;
    for (std::size_t i = open; i < tokens.size(); ++i) {
        if (tokens[i].text == opening)
            ++depth;
        else if (tokens[i].text == closing && --depth == 0)
            return i + 1;
    }
    return tokens.size();
}

// Reads one source from start to end. The loop in read sees only what stands at namespace scope,
// since open jumps over every other kind of brace. The names are moved out at the end, so a Reader
// serves for one call of read.
class Reader {
public:
    explicit Reader(const std::string& text) : m_tokens(tokens(text)) {}

    std::vector<LocalName> read() {
        // The tokens since the last finished statement. They are judged when a ";" or "{" shows
        // what they were.
        std::vector<Token> statement;
        std::size_t i = 0;
        while (i < m_tokens.size()) {
            const std::string& t = m_tokens[i].text;
            if (t == "{") {
                i = open(statement, i);
                continue;
            }
            if (t == "}") {
                // Bodies and initializers are skipped whole by open, so a closing brace met here
                // belongs to a namespace or a linkage block, each of which pushed one scope.
                if (!m_scopes.empty())
                    m_scopes.pop_back();
                statement.clear();
                ++i;
                continue;
            }
            if (t == ";") {
                declaration(statement, false);
                statement.clear();
                ++i;
                continue;
            }
            // Only at the start of a statement can such a name be a macro call of its own; after
            // other words it is part of a declaration.
            if (statement.empty() && isMacroName(t) && i + 1 < m_tokens.size() && m_tokens[i + 1].text == "(") {
                // A macro called at namespace scope. The test macros
                // define a class named after their arguments.
                const std::size_t end = pastClosing(m_tokens, i + 1);
                if (end < m_tokens.size() && m_tokens[end].text == "{") {
                    // In TEST(Suite, Case) the arguments are the tokens at i + 2 and i + 4, with
                    // the comma between them, and the name recorded is "Suite_Case_Test".
                    if ((t == "TEST" || t == "TEST_F" || t == "TEST_P" || t == "TYPED_TEST") && i + 4 < end)
                        add(m_tokens[i + 2].text + "_" + m_tokens[i + 4].text + "_Test", "type", "",
                            m_tokens[i].line, inUnnamed());
                    i = pastClosing(m_tokens, end);
                    continue;
                }
                // A macro call may stand without a ";". If one follows, it is taken along so that
                // it doesn't end an empty statement.
                i = end < m_tokens.size() && m_tokens[end].text == ";" ? end + 1 : end;
                continue;
            }
            // Attributes are dropped because declaration and open judge a statement by its first
            // tokens, which an attribute in front would hide.
            if (t == "[" && i + 1 < m_tokens.size() && m_tokens[i + 1].text == "[") {
                i = pastClosing(m_tokens, i); // an attribute
                continue;
            }
            if ((t == "__attribute__" || t == "alignas") && i + 1 < m_tokens.size() && m_tokens[i + 1].text == "(") {
                i = pastClosing(m_tokens, i + 1);
                continue;
            }
            statement.push_back(m_tokens[i]);
            ++i;
        }
        return std::move(m_names);
    }

private:
    struct Scope {
        // "namespace A::B" makes a single scope named "A::B", so its one closing brace removes
        // both parts.
        std::string name; // empty for an unnamed namespace or a linkage block
        bool unnamed = false;
    };

    // Looks at every enclosing scope, because a named namespace inside an unnamed one gives its
    // names internal linkage too.
    bool inUnnamed() const {
        for (const Scope& scope : m_scopes)
            if (scope.unnamed)
                return true;
        return false;
    }

    // Unnamed namespaces add nothing to the key: x in an unnamed namespace inside A becomes
    // "A::x", the same as a static x directly in A. Joined in one source, the two would collide in
    // just that way.
    std::string qualified(const std::string& name) const {
        std::string out;
        for (const Scope& scope : m_scopes)
            if (!scope.name.empty())
                out += scope.name + "::";
        return out + name;
    }

    // Keeps the first appearance of a name in this source. A static function that is declared and
    // later defined, or overloaded, gives one entry with the line of the first.
    void add(const std::string& name, const std::string& kind, const std::string& aliased, int line, bool local) {
        if (!local || name.empty())
            return;
        const std::string key = qualified(name);
        if (!m_seen.insert(key).second)
            return;
        m_names.push_back(LocalName{key, kind, aliased, line});
    }

    // A brace at namespace scope: a namespace, a linkage block, an
    // initializer, or the body of a class or function (skipped whole).
    std::size_t open(std::vector<Token>& statement, std::size_t at) {
        std::size_t first = 0;
        if (!statement.empty() && statement[0].text == "inline")
            first = 1;
        if (statement.size() > first && statement[first].text == "namespace") {
            std::string name;
            for (std::size_t k = first + 1; k < statement.size(); ++k)
                name += statement[k].text;
            m_scopes.push_back(Scope{name, name.empty()});
            statement.clear();
            return at + 1;
        }
        // The literal in extern "C" has become a lone quote token, which is what is compared here.
        // The scope has no name but isn't marked as unnamed, since its contents keep their
        // linkage.
        if (statement.size() == 2 && statement[0].text == "extern" && statement[1].text == "\"") {
            m_scopes.push_back(Scope{"", false});
            statement.clear();
            return at + 1;
        }
        const std::size_t end = pastClosing(m_tokens, at);
        const std::vector<Token> head = withoutTemplateHeads(statement);
        // Tested before the "(" rule, because a class head such as "struct A : B" has no
        // parenthesis and would otherwise pass for an initializer.
        const bool classHead = !head.empty() && isClassKey(head[0].text);
        if (!classHead && (contains(statement, "=") || !contains(statement, "("))) {
            // An initializer, "= {...}" or "name{...}": the statement goes on.
            statement.push_back(Token{"{}", m_tokens[at].line});
            return end;
        }
        declaration(statement, true);
        if (classHead) {
            // Only a plain enum puts its enumerators in the surrounding scope. After "enum class"
            // or "enum struct" they belong to the enumeration and can't collide.
            if (head[0].text == "enum" && (head.size() < 2 || !isClassKey(head[1].text)))
                enumerators(at + 1, end - 1);
            // What follows the body, up to ";", declares variables of it.
            statement = {Token{"}", m_tokens[at].line}};
        } else {
            statement.clear();
        }
        return end;
    }

    static bool isClassKey(const std::string& text) {
        return text == "struct" || text == "class" || text == "union" || text == "enum";
    }

    static bool contains(const std::vector<Token>& statement, const char* text) {
        for (const Token& token : statement)
            if (token.text == text)
                return true;
        return false;
    }

    static std::vector<Token> withoutTemplateHeads(const std::vector<Token>& statement) {
        std::size_t k = 0;
        // Repeats for a member template of a class template, which has two heads in a row.
        while (k + 1 < statement.size() && statement[k].text == "template" && statement[k + 1].text == "<")
            k = pastClosing(statement, k + 1);
        return std::vector<Token>(statement.begin() + static_cast<std::ptrdiff_t>(k), statement.end());
    }

    static std::size_t pastClosing(const std::vector<Token>& statement, std::size_t open) {
        // Inside the class this member hides the free function of the same name, so the call must
        // be qualified or it would call itself.
        return KestraneLocalNames::pastClosing(statement, open);
    }

    // The enumerators of an unscoped enumeration: names at namespace scope.
    void enumerators(std::size_t begin, std::size_t end) {
        // True at the start and after each comma outside brackets, so one name is taken per
        // enumerator. In "red = base + 1, green" the names are "red" and "green", while "base" is
        // passed over.
        bool expect = true;
        int depth = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const std::string& t = m_tokens[i].text;
            if (t == "(" || t == "[" || t == "{")
                ++depth;
            else if (t == ")" || t == "]" || t == "}")
                --depth;
            else if (depth == 0 && t == ",")
                expect = true;
            else if (expect && depth == 0 && isIdentifier(t)) {
                add(t, "enumerator", "", m_tokens[i].line, inUnnamed());
                expect = false;
            }
        }
    }

    // Works through the forms a statement can take, from the most recognisable first word down to
    // variables and functions. hasBody tells a definition followed by braces from a statement
    // ended by ";".
    void declaration(const std::vector<Token>& statement, bool hasBody) {
        if (statement.empty())
            return;
        if (statement[0].text == "}") {
            // Variables declared after a class body: "} name;".
            for (std::size_t k = 1; k < statement.size(); ++k)
                if (isIdentifier(statement[k].text) && statement[k].text != "const") {
                    add(statement[k].text, "variable", "", statement[k].line, inUnnamed());
                    break;
                }
            return;
        }
        if (statement[0].text == "template" && (statement.size() < 2 || statement[1].text != "<"))
            return; // an explicit instantiation
        const std::vector<Token> ts = withoutTemplateHeads(statement);
        if (ts.empty())
            return;
        const std::string& first = ts[0].text;
        if (first == "using") {
            // The third token tells an alias from "using std::swap;" and "using namespace std;",
            // which define no new name.
            if (ts.size() > 2 && ts[2].text == "=")
                add(ts[1].text, "alias", joined(ts, 3), ts[1].line, inUnnamed());
            return;
        }
        if (first == "typedef") {
            // The new name is taken from the end: "typedef unsigned int Size;" gives "Size", with
            // "unsigned int" as the aliased type.
            for (std::size_t k = ts.size(); k-- > 1;)
                if (isIdentifier(ts[k].text)) {
                    add(ts[k].text, "alias", joined(ts, 1, k), ts[k].line, inUnnamed());
                    break;
                }
            return;
        }
        if (first == "friend" || first == "static_assert" || first == "extern" || first == "namespace" ||
            first == "asm")
            return;
        if (isClassKey(first)) {
            if (!hasBody)
                return; // a declaration only
            std::size_t k = 1;
            if (first == "enum" && k < ts.size() && (ts[k].text == "class" || ts[k].text == "struct"))
                ++k;
            if (k >= ts.size() || !isIdentifier(ts[k].text))
                return;
            if (k + 1 < ts.size() && (ts[k + 1].text == "<" || ts[k + 1].text == "::"))
                return; // a specialisation, or a class declared elsewhere
            // A type defined in a source breaks a batch in any namespace.
            add(ts[k].text, "type", "", ts[k].line, true);
            return;
        }
        // Operators and PrintTo, which GoogleTest finds by overload, are written again for each
        // type, so meeting the same name in two sources is normal.
        for (const Token& token : ts)
            if (token.text == "operator" || token.text == "PrintTo")
                return;
        // The declared name: the last name before the first "(", "=", "[",
        // "{", ";" or "," outside template arguments; a qualified one names
        // something declared elsewhere.
        int angles = 0;
        // The size of the list stands for "no name yet".
        std::size_t nameAt = ts.size();
        bool isConst = false, isStatic = false, external = false, pointer = false, constAfterPointer = false;
        std::size_t k = 0;
        // Every word overwrites the one before, so the last one ahead of the stop wins, and k
        // stays on the stopping token for the tests below.
        for (; k < ts.size(); ++k) {
            const std::string& t = ts[k].text;
            if (t == "<") {
                ++angles;
                continue;
            }
            if (t == ">") {
                if (angles > 0)
                    --angles;
                continue;
            }
            if (angles > 0)
                continue;
            if (t == "(" || t == "=" || t == "[" || t == "{}" || t == "," || t == ":")
                break;
            if (t == "static")
                isStatic = true;
            else if (t == "constexpr")
                isConst = true;
            else if (t == "const") {
                if (pointer)
                    constAfterPointer = true;
                else
                    isConst = true;
            } else if (t == "inline" || t == "extern" || t == "thread_local")
                external = external || t != "thread_local";
            else if (t == "*" || t == "&")
                pointer = true;
            if (isIdentifier(t)) {
                const std::string& before = k > 0 ? ts[k - 1].text : std::string();
                // A word after "::" cancels the name, but a later word can set it again. In
                // "std::string trim(" the word "string" cancels and "trim" is kept; in "int
                // Widget::size(" nothing follows "size", so the statement is dropped.
                nameAt = (before == "::" || before == "~") ? ts.size() : k;
            }
        }
        if (nameAt >= ts.size())
            return;
        // Without a body, a "(" after a constant is read as its initializer: "const Rgb red(1, 2,
        // 3);" is a variable, while "int twice(int x);" is a function.
        const bool function = k < ts.size() && ts[k].text == "(" && (hasBody || !isConst);
        // For a pointer, the const must apply to the pointer itself. "const char* p" can be
        // changed and has external linkage; "const char* const p" is a constant.
        const bool constant = !function && (pointer ? constAfterPointer || contains(ts, "constexpr") : isConst);
        // In C++ a constant at namespace scope has internal linkage unless it is declared inline
        // or extern, so it counts as local without static.
        const bool local = inUnnamed() || isStatic || (constant && !external);
        add(ts[nameAt].text, function ? "function" : "variable", "", ts[nameAt].line, local);
        if (!function)
            moreDeclarators(ts, k, isConst, isStatic, external);
    }

    // "const Rgb red{...}, green{...};": each name after a comma outside
    // brackets is declared with the same leading words; a "*" of its own
    // makes it a pointer, a constant only with "const" after it.
    void moreDeclarators(const std::vector<Token>& ts, std::size_t from, bool isConst, bool isStatic,
                         bool external) {
        // Braces were already folded into one token by open, so only round and square brackets
        // need counting. In "const int a = f(1, 2), b = 3;" the comma inside the call is skipped
        // and "b" is found.
        int depth = 0;
        for (std::size_t k = from; k < ts.size(); ++k) {
            const std::string& t = ts[k].text;
            if (t == "(" || t == "[")
                ++depth;
            else if (t == ")" || t == "]")
                --depth;
            if (depth != 0 || t != ",")
                continue;
            // Starts afresh for each name, because a "*" belongs to one declarator only: in "const
            // char *p, c = 'x';" the constant is "c", not "p".
            bool pointer = false, constAfterPointer = false;
            std::size_t at = k + 1;
            for (; at < ts.size(); ++at) {
                const std::string& d = ts[at].text;
                if (d == "*" || d == "&")
                    pointer = true;
                else if (d == "const" && pointer)
                    constAfterPointer = true;
                else
                    break;
            }
            if (at >= ts.size() || !isIdentifier(ts[at].text))
                continue;
            const bool constant = pointer ? constAfterPointer || contains(ts, "constexpr") : isConst;
            add(ts[at].text, "variable", "", ts[at].line, inUnnamed() || isStatic || (constant && !external));
        }
    }

    // Takes the tokens from "from" up to but not including "to". With one space after each, two
    // aliases compare equal however their sources break lines or place comments.
    static std::string joined(const std::vector<Token>& ts, std::size_t from, std::size_t to = std::string::npos) {
        std::string out;
        for (std::size_t k = from; k < ts.size() && k < to; ++k)
            out += ts[k].text + " ";
        return out;
    }

    std::vector<Token> m_tokens;
    // The open scopes, outermost first, which is the order qualified joins them in.
    std::vector<Scope> m_scopes;
    std::vector<LocalName> m_names;
    // Qualified names already recorded; m_names itself keeps the order of the source.
    std::set<std::string> m_seen;
};

} // namespace

std::vector<LocalName> localNames(const std::string& text) { return Reader(text).read(); }

std::vector<Clash> clashes(const std::vector<Source>& sources) {
    std::vector<Clash> out;
    // The first source to keep each name, and what it is.
    std::map<std::string, std::pair<const Source*, const LocalName*>> first;
    for (const Source& source : sources) {
        for (const LocalName& name : source.names) {
            const auto found = first.find(name.name);
            if (found == first.end()) {
                first.emplace(name.name, std::make_pair(&source, &name));
                continue;
            }
            const LocalName& earlier = *found->second.second;
            // Apart from this case the kinds don't matter: a function and a variable with the same
            // qualified name clash as well.
            if (name.kind == "alias" && earlier.kind == "alias" && name.aliased == earlier.aliased)
                continue; // a type given the same alias twice is one alias
            out.push_back(Clash{name.name, found->second.first->path, earlier.line, source.path, name.line});
        }
    }
    return out;
}

} // namespace KestraneLocalNames
