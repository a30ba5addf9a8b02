/*
 * Keeps a sorted index of the names of materials, templates, nodes, components and properties, and
 * answers fuzzy searches over it. Insertions and node erasures change the index and drop a flat
 * list of pointers into it, which the next query rebuilds. The index and list live in one shared
 * state with two flags: a stale index is refilled from the managers and pools, a changed one only
 * has its list refreshed. Searching scores each entry in the flat list and returns the lowest
 * scores first. Node updates do nothing while the index is stale, because the refill reads the
 * live pools anyway.
 */
#include "utils/Finder.h"

#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/Node.h"
#include "core/PropertyPath.h"
#include "core/Symbol.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/TemplateManager.h"
#include "resources/MaterialManager.h"

namespace TUL::Finder {

namespace {

struct Entry {
    // Owned copies: the symbols an entry was made from die with the level
    // table, possibly before the index is cleared.
    std::string text;
    Kind kind = Kind::Material;
    // Searches match against this copy, made once at insertion so that a search doesn't have to
    // lower every text again.
    std::string lower;
    bool empty = false;  // made from the empty symbol
};

// Order of the index: the empty entry first, then by kind, then by the
// bytes of the text. Texts of which one begins with the other are
// neighbours in this order (the shorter first), so a node's subtree is one
// run of entries; equal texts keep their insertion order (multiset inserts
// after its equals).
struct EntryOrder {
    bool operator()(const Entry& a, const Entry& b) const {
        if (a.empty != b.empty) return a.empty;
        if (a.kind != b.kind) return static_cast<i32>(a.kind) < static_cast<i32>(b.kind);
        return a.text < b.text;
    }
};

// Borrows its strings from an index entry. Multiset elements don't move when others are inserted,
// so the pointers hold until that entry is erased.
struct FlatEntry {
    const std::string* lower;
    Kind kind;
    const std::string* text;
};

struct FinderState {
    std::multiset<Entry, EntryOrder> index;
    std::vector<FlatEntry> flat;
    // While set, the index can't be relied on and the next query runs a full rebuild. It starts
    // false, so an index that was never cleared or disabled is searched as it stands.
    bool indexStale = false;
    bool listChanged = false;
};

FinderState& finderState() {
    static FinderState s;
    return s;
}

// Changes ASCII letters only and leaves other bytes alone, so the result has the same length as
// the input whatever the locale.
std::string toLowerC(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool finderStartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Entries changed: the flat list points into them, so it goes at once.
void indexChanged() {
    FinderState& s = finderState();
    s.flat.clear();
    s.listChanged = true;
}

// Inserts without looking for duplicates: adding the same text and kind twice gives two entries.
// It doesn't check for staleness either, which lets rebuild() fill the index while the flag is
// still set.
void addEntryText(std::string_view text, bool empty, Kind kind) {
    Entry entry;
    entry.text = std::string(text);
    entry.kind = kind;
    entry.lower = toLowerC(text);
    entry.empty = empty;
    finderState().index.insert(std::move(entry));
    indexChanged();
}

void addNodeEntries(const Node* node, const std::vector<PropertyBase*>& nodeProperties) {
    addEntry(node->fullName().get(), Kind::Node);
    for (const PropertyBase* property : nodeProperties)
        if (property->serialisable) addNodeProperty(node, property->name.c_str());
}

void fetchNodeProperties(std::vector<PropertyBase*>& out) {
    PropertyManager::instance().getClassProperties(out, FixedSymbol("Node"));
}

// The materials and the templates, each in its manager's order.
void materialNames(std::vector<Symbol>& out) { MaterialManager::instance().appendNames(out); }
void templateNames(std::vector<Symbol>& out) {
    for (const auto& [name, templ] : TemplateManager::instance().templates())
        if (templ && !name.empty()) out.push_back(name);
}

// The order matters: a rebuild refreshes the list itself and resets the second flag, so the list
// isn't built twice.
void prepareForSearch() {
    FinderState& s = finderState();
    if (s.indexStale) rebuild();
    if (s.listChanged) refreshList();
}

} // namespace

void init() {}

void shutdown() { clear(); }

// The list must go together with the entries it points into. Marking the index stale makes the
// next query refill it, so clearing frees the memory but doesn't turn searching off.
void clear() {
    FinderState& s = finderState();
    s.index.clear();
    s.flat.clear();
    s.flat.shrink_to_fit();
    s.indexStale = true;
}

// Keeps the present entries but stops node updates from touching them; the next query throws them
// away and rebuilds.
void disable() { finderState().indexStale = true; }

void addEntry(const char* text, Kind kind) {
    // Null becomes the flagged empty entry, while "" is stored as an ordinary text of length zero.
    if (!text)
        addEntryText(std::string_view(), true, kind);
    else
        addEntryText(text, false, kind);
}

void addMaterial(const char* name) { addEntry(name, Kind::Material); }

void addTemplate(const char* name) { addEntry(name, Kind::Template); }

void addComponent(const Component* component) {
    if (!component) return;
    addEntryText(PropertyPath::ofComponent(component), false, Kind::Component);
}

void addNodeProperty(const Node* node, const char* propertyName) {
    if (!node || !propertyName) return;
    addEntryText(PropertyPath::ofNodeProperty(node, propertyName), false, Kind::Property);
}

void addComponentProperty(const Component* component, const char* propertyName) {
    if (!component || !propertyName) return;
    addEntryText(PropertyPath::ofComponentProperty(component, propertyName), false, Kind::Property);
}

namespace {

// The entries of the node itself, its components and their properties
// ("a.b", "a.b:T", "a.b/p"), and with `subtree` those of its descendants
// too ("a.b.c"); never another node that merely shares the beginning of its
// name ("a.bc", "a.b_001").
void eraseNodeEntries(const Node* node, bool subtree) {
    FinderState& s = finderState();
    const char* name = node->fullName().get();
    // An unnamed node would match every entry.
    if (!name || !*name) return;
    const std::string_view prefix(name);
    // The character right after the name decides who owns an entry. With the name "a.b", "a.b:T"
    // and "a.b/p" belong to the node itself, and "a.b.c" counts only when the subtree is wanted.
    const char* const after = subtree ? ".:/" : ":/";
    for (Kind kind : {Kind::Node, Kind::Component, Kind::Property}) {
        Entry probe;
        probe.kind = kind;
        probe.text = std::string(prefix);
        // The kind sorts before the text, so the matching run has to be found separately for each
        // kind.
        auto it = s.index.lower_bound(probe);
        while (it != s.index.end() && it->kind == kind && !it->empty && finderStartsWith(it->text, prefix)) {
            const bool own = it->text.size() == prefix.size() || std::strchr(after, it->text[prefix.size()]);
            if (own)
                it = s.index.erase(it);
            else
                ++it;
        }
    }
    indexChanged();
}

} // namespace

void addNode(const Node* node) {
    if (!node || finderState().indexStale) return;
    // A node is listed once: the path's registration lists a node that
    // comes back (an undo, a paste), and so does the edit that made it.
    eraseNodeEntries(node, false);
    std::vector<PropertyBase*> nodeProperties;
    fetchNodeProperties(nodeProperties);
    addNodeEntries(node, nodeProperties);
    std::vector<PropertyBase*> properties;
    for (const Component* component : node->components()) {
        if (!component) continue;
        addComponent(component);
        properties.clear();
        const ComponentType* type = component->getType();
        if (type) ComponentManager::getProperties(properties, type->name);
        for (const PropertyBase* property : properties)
            addComponentProperty(component, property->name.c_str());
    }
}

// The entries are found through the node's current full name, so call this while the node still
// has the name it was listed under.
void removeNode(const Node* node) {
    if (!node || finderState().indexStale) return;
    eraseNodeEntries(node, true);
}

void updateNode(const Node* node) {
    removeNode(node);
    addNode(node);
}

void rebuild() {
    clear();

    std::vector<Symbol> names;
    materialNames(names);
    for (Symbol name : names) addMaterial(name.get());
    names.clear();
    templateNames(names);
    for (Symbol name : names) addTemplate(name.get());

    std::vector<PropertyBase*> nodeProperties;
    fetchNodeProperties(nodeProperties);
    Node::Pool& pool = Node::nodePool();
    for (u32 position = 0; position < pool.usedCount(); ++position)
        addNodeEntries(&pool.at(pool.idAt(position)), nodeProperties);

    std::vector<Component*> components;
    std::vector<PropertyBase*> properties;
    for (const TypeEntry& entry : ComponentManager::typeTable()) {
        if (!entry.pool || !entry.type) continue;
        components.clear();
        entry.pool->appendAll(components);
        // Types without live components are skipped before their properties are fetched; the
        // others fetch them once for all their components.
        if (components.empty()) continue;
        properties.clear();
        ComponentManager::getProperties(properties, entry.type->name);
        for (const Component* component : components) {
            addComponent(component);
            for (const PropertyBase* property : properties)
                addComponentProperty(component, property->name.c_str());
        }
    }

    refreshList();
    // Reset last, since clear() set it at the start of the rebuild.
    finderState().indexStale = false;
}

void refreshList() {
    FinderState& s = finderState();
    s.flat.clear();
    s.flat.reserve(s.index.size());
    for (const Entry& entry : s.index)
        s.flat.push_back(FlatEntry{&entry.lower, entry.kind, &entry.text});
    s.listChanged = false;
}

// Case-sensitive, and true when either text begins with the other: "abc" matches the entries "ab"
// and "abcd". An entry shorter than the probe needn't lie next to it in the index, so the whole
// index is walked. An empty probe matches any unflagged entry of the kind.
bool contains(const char* text, Kind kind) {
    prepareForSearch();
    if (!text) return false;
    const std::string_view probe(text);
    for (const Entry& entry : finderState().index) {
        if (entry.kind != kind || entry.empty) continue;
        if (finderStartsWith(entry.text, probe) || finderStartsWith(probe, entry.text)) return true;
    }
    return false;
}

u32 search(const char* query, const char* excludedChars, std::vector<Result>& out, u32 maxResults) {
    prepareForSearch();
    out.clear();
    // Compared before lowering, so only these exact spellings are refused; "find" is searched
    // normally.
    if (!query || !*query || std::strcmp(query, "filter") == 0 || std::strcmp(query, "Find") == 0) return 0;

    std::string q = toLowerC(query);
    bool templatesOnly = false;
    // A leading '*' limits the search to templates. On its own it leaves an empty query, which
    // matches every template.
    if (q[0] == '*') {
        q.erase(0, 1);
        templatesOnly = true;
    }
    std::string excluded;
    if (excludedChars)
        for (const char* c = excludedChars; *c; ++c)
            if (q.find(*c) == std::string::npos) excluded.push_back(*c);

    // Score -> the match held under it; scores are unique by construction.
    std::map<i64, const FlatEntry*> held;
    const std::size_t m = q.size();
    for (const FlatEntry& entry : finderState().flat) {
        if (templatesOnly && entry.kind != Kind::Template) continue;
        const std::string& t = *entry.lower;
        const std::size_t n = t.size();
        i64 sum = 0;
        // An exact match skips the penalties, so its base score is just its length.
        if (!(n == m && t == q)) {
            bool matched = true;
            bool haveLast = false;
            std::size_t last = 0;
            std::size_t from = 0;
            for (char c : q) {
                const std::size_t pos = t.find(c, from);
                if (pos == std::string::npos) {
                    matched = false;
                    break;
                }
                // Gaps between matched characters cost their distance plus one, and late positions
                // cost one per four characters. Query "ab" on "cab" finds positions 1 and 2: the
                // gap adds 2, the positions add 0, and with length 3 the score is 5.
                if (haveLast) sum += static_cast<i64>(pos) - static_cast<i64>(last) + 1;
                sum += static_cast<i64>(pos / 4);
                last = pos;
                haveLast = true;
                // The next character is looked for from this same position, so a doubled letter in
                // the query can match a single one in the text.
                from = pos;
            }
            if (!matched) continue;
        }
        bool skip = false;
        for (char c : excluded) {
            if (t.find(c) != std::string::npos) {
                skip = true;
                break;
            }
            // Each excluded character that is absent lowers the score by one, the same for every
            // entry that survives.
            sum -= 1;
        }
        if (skip) continue;
        i64 score = static_cast<i64>(n) + sum;
        while (held.count(score)) ++score;
        // Checked after the shift to a free score, so an entry can also drop out because the
        // scores up to 999 above its own are taken. Ties go to the earlier entry in index order.
        if (score > 999) continue;
        held.emplace(score, &entry);
    }

    for (const auto& [score, entry] : held) {
        if (maxResults != 0 && out.size() >= maxResults) break;
        out.push_back(Result{entry->kind, *entry->text, static_cast<i32>(score)});
    }
    // Counts all matches held, which can be more than maxResults let into the output.
    return static_cast<u32>(held.size());
}

bool isIndexStale() { return finderState().indexStale; }

// Doesn't trigger a rebuild, so it reads 0 right after clear().
u32 entryCount() { return static_cast<u32>(finderState().index.size()); }

} // namespace TUL::Finder
