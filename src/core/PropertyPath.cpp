#include "core/PropertyPath.h"
#include "componentsystem/Component.h"
#include "core/Node.h"
#include "utils/StringUtils.h"

namespace TUL::PropertyPath {

namespace {

constexpr std::size_t npos = std::string_view::npos;
// Longest text a symbol keeps whole.
constexpr std::size_t propertyPathMaxSymbolLength = 1023;

Symbol toSymbol(const std::string& text) { return text.size() > propertyPathMaxSymbolLength ? Symbol() : Symbol(text); }
FixedSymbol toFixedSymbol(const std::string& text) {
    return text.size() > propertyPathMaxSymbolLength ? FixedSymbol() : FixedSymbol(text);
}

// The path begins with the keyword, and the keyword is not the start of a
// longer name.
bool startsWithKeyword(std::string_view path, std::string_view keyword) {
    if (path.size() < keyword.size() || path.compare(0, keyword.size(), keyword) != 0)
        return false;
    return path.size() == keyword.size() || !StringUtils::isNameChar(path[keyword.size()]);
}

} // namespace

// ---- Builders --------------------------------------------------------------

std::string ofNode(const Node* node) { return node ? std::string(node->fullName().c_str()) : std::string(); }

std::string ofComponent(const Component* component) {
    if (!component)
        return std::string();
    std::string path = ofNode(component->getNode());
    path += ':';
    if (const ComponentType* type = component->getType())
        path += type->name.empty() ? (type->className ? type->className : "") : type->name.c_str();
    if (!component->name().empty()) {
        path += '(';
        path += component->name().c_str();
        path += ')';
    }
    return path;
}

std::string ofComponentProperty(const Component* component, const char* propertyName) {
    std::string path = ofComponent(component);
    path += '/';
    path += propertyName ? propertyName : "";
    return path;
}

std::string ofNodeProperty(const Node* node, const char* propertyName) {
    std::string path = ofNode(node);
    path += '/';
    path += propertyName ? propertyName : "";
    return path;
}

Symbol ofNodeSymbol(const Node* node) { return toSymbol(ofNode(node)); }
Symbol ofComponentSymbol(const Component* component) { return toSymbol(ofComponent(component)); }
Symbol ofComponentPropertySymbol(const Component* component, const char* propertyName) {
    return toSymbol(ofComponentProperty(component, propertyName));
}
Symbol ofNodePropertySymbol(const Node* node, const char* propertyName) {
    return toSymbol(ofNodeProperty(node, propertyName));
}

// ---- Splitters ---------------------------------------------------------------

std::string nodePath(std::string_view path) {
    if (!path.empty() && path.front() == '.')
        path.remove_prefix(1);
    std::size_t cut = path.rfind(':');
    if (cut == npos)
        cut = path.rfind('/');
    return std::string(cut == npos ? path : path.substr(0, cut));
}

std::string componentType(std::string_view path) {
    const std::size_t colon = path.find(':');
    if (colon == npos)
        return std::string();
    const std::size_t start = colon + 1;
    const std::size_t paren = path.rfind('(');
    if (paren != npos && paren >= start)
        return std::string(path.substr(start, paren - start));
    const std::size_t slash = path.find('/', start);
    return std::string(slash == npos ? path.substr(start) : path.substr(start, slash - start));
}

std::string componentName(std::string_view path) {
    const std::size_t open = path.find('(');
    if (open == npos)
        return std::string();
    const std::size_t close = path.find(')', open + 1);
    return std::string(close == npos ? path.substr(open + 1) : path.substr(open + 1, close - open - 1));
}

std::string propertyName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == npos ? std::string() : std::string(path.substr(slash + 1));
}

std::string ownerPath(std::string_view path) {
    std::size_t cut = path.rfind('(');
    if (cut == npos)
        cut = path.rfind('/');
    return std::string(cut == npos ? path : path.substr(0, cut));
}

Symbol nodePathSymbol(std::string_view path) { return toSymbol(nodePath(path)); }
FixedSymbol componentTypeSymbol(std::string_view path) { return toFixedSymbol(componentType(path)); }
Symbol componentNameSymbol(std::string_view path) { return toSymbol(componentName(path)); }
FixedSymbol propertyNameSymbol(std::string_view path) { return toFixedSymbol(propertyName(path)); }

std::string splitNode(std::string_view path) {
    const std::size_t colon = path.find(':');
    return std::string(colon == npos ? path : path.substr(0, colon));
}

std::string splitOwner(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == npos ? path : path.substr(0, slash));
}

std::string splitProperty(std::string_view path) { return propertyName(path); }

std::string splitComponentName(std::string_view path) {
    const std::size_t open = path.find('(');
    if (open == npos)
        return std::string();
    const std::size_t close = path.rfind(')');
    if (close == npos || close < open)
        return std::string();
    return std::string(path.substr(open + 1, close - open - 1));
}

std::string splitComponentType(std::string_view path) {
    const std::size_t colon = path.find(':');
    if (colon == npos)
        return std::string();
    const std::size_t slash = path.rfind('/');
    if (slash != npos && slash > colon)
        return std::string(path.substr(colon + 1, slash - colon - 1));
    return std::string(path.substr(colon + 1));
}

// ---- Resolution and checks ---------------------------------------------------

std::string resolve(const Node* context, const char* path) {
    std::string out;
    tryResolve(context, path, out);
    return out;
}

bool tryResolve(const Node* context, const char* pathText, std::string& out) {
    out.clear();
    if (!pathText)
        return true;
    const std::string_view path(pathText);
    if (!context) {
        out = nodePath(path);
        return true;
    }

    const Node* node = nullptr;
    std::string_view rest;
    if (startsWithKeyword(path, "owner")) {
        node = context;
        rest = path.substr(5);
    } else if (startsWithKeyword(path, "parent")) {
        node = context->parent();
        rest = path.substr(6);
        while (node && startsWithKeyword(rest, ".parent")) {
            node = node->parent();
            rest = rest.substr(7);
        }
        if (!node) {
            out = nodePath(rest);
            return true;
        }
    } else if (startsWithKeyword(path, "root")) {
        node = context;
        while (node->parent())
            node = node->parent();
        rest = path.substr(4);
    } else {
        out = nodePath(path);
        return true;
    }
    if (node->fullName().empty())
        return false;
    out = node->fullName().c_str();
    out.append(rest);
    return true;
}

bool isValidNodePath(const char* text) {
    if (!text)
        return true;
    for (const char* c = text; *c; ++c)
        if (!StringUtils::isNameChar(*c) && *c != '.')
            return false;
    return true;
}

bool isValidPropertyPath(const char* text) {
    if (!text)
        return true;
    for (const char* c = text; *c; ++c) {
        const char ch = *c;
        if (!StringUtils::isNameChar(ch) && ch != '(' && ch != ')' && ch != '.' && ch != '/' && ch != ':')
            return false;
    }
    return true;
}

} // namespace TUL::PropertyPath
