#include "core/Symbol.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <vector>
#include "core/PointerTable.h"

namespace TUL {
namespace {

// The level table's texts are carved from chunks that go all together when
// the table is emptied: a level interns a name and a path per node, and a
// heap block each would cost an allocation per text. A text promoted to the
// fixed table must outlive the level, so its chunk is kept for good.
class TextArena {
public:
    const char* copy(const char* text, std::size_t length) {
        const std::size_t bytes = length + 1;
        if (m_chunks.empty() || m_chunks.back().size - m_chunks.back().used < bytes) {
            const std::size_t size = bytes > chunkSize ? bytes : chunkSize;
            m_chunks.push_back(Chunk{new char[size], size, 0, false});
        }
        Chunk& chunk = m_chunks.back();
        char* copy = chunk.data + chunk.used;
        chunk.used += bytes;
        std::memcpy(copy, text, length);
        copy[length] = '\0';
        return copy;
    }
    bool owns(const char* text) const { return find(text) != nullptr; }
    // Whether the pointer lies within the written part of a chunk: every
    // byte there belongs to a copied text, so reading from it stops at that
    // text's terminator and never leaves the chunk.
    bool holdsWritten(const char* text) const {
        const Chunk* chunk = find(text);
        return chunk && text < chunk->data + chunk->used;
    }
    void keep(const char* text) {
        if (Chunk* chunk = const_cast<Chunk*>(find(text)))
            chunk->kept = true;
    }
    // Frees the chunks of the level, except those holding promoted texts.
    void releaseLevel() {
        for (Chunk& chunk : m_chunks) {
            if (chunk.kept)
                m_keptChunks.push_back(chunk);
            else
                delete[] chunk.data;
        }
        m_chunks.clear();
    }

private:
    static constexpr std::size_t chunkSize = 64 * 1024;
    struct Chunk {
        char* data;
        std::size_t size;
        std::size_t used;
        bool kept;
    };
    const Chunk* find(const char* text) const {
        const std::less<const char*> before;
        for (const std::vector<Chunk>* list : {&m_chunks, &m_keptChunks})
            for (const Chunk& chunk : *list)
                if (!before(text, chunk.data) && before(text, chunk.data + chunk.size))
                    return &chunk;
        return nullptr;
    }
    std::vector<Chunk> m_chunks;
    std::vector<Chunk> m_keptChunks;
};

// Never destroyed, like the tables whose texts it holds.
TextArena& levelTexts() {
    static TextArena* arena = new TextArena;
    return *arena;
}

// Frees a text of either table: arena texts go with their chunk.
void freeText(const char* text) {
    if (!levelTexts().owns(text))
        delete[] text;
}

// Each table owns copies of its texts (the level table's in the arena),
// found by their characters
// through a hash of them: a level interns a path or two per node, and a
// lookup must not cost a string comparison per level of a tree. The fixed
// table's pointer index answers "is this our pointer?" without reading the
// text, so an outside or already freed pointer is never dereferenced. The
// level table has no such index (it would cost every level text a second
// entry): its texts all lie in the arena, so a pointer the arena has
// written is safe to read and is ours when its text finds that very
// pointer. Both are flat tables: an entry costs no allocation of its own.
struct SymbolTable {
    explicit SymbolTable(bool indexed) : indexed(indexed) {}
    const bool indexed;
    PointerTable<const char*, bool, TextContent> byText;
    PointerTable<const void*, bool, PointerIdentity> pointers;

    // The hash is the text's (TextContent): one serves both tables.
    const char* lookup(const char* text, std::size_t hash) {
        const auto* found = byText.findHashed(text, hash);
        return found ? found->first : nullptr;
    }
    bool holds(const char* pointer) const {
        if (!pointer)
            return false;
        if (indexed)
            return pointers.find(pointer) != nullptr;
        if (!levelTexts().holdsWritten(pointer))
            return false;
        const auto* found = byText.find(pointer);
        return found && found->first == pointer;
    }
    void insert(const char* text, std::size_t hash) {
        byText.insertHashed(text, true, hash);
        if (indexed)
            pointers.insert(text, true);
    }
    // Takes the text out of the table without freeing it.
    void release(const char* text) {
        byText.erase(text);
        if (indexed)
            pointers.erase(text);
    }
    void freeAll() {
        byText.forEach([](const std::pair<const char*, bool>& entry) { freeText(entry.first); });
        byText.clear();
        pointers.clear();
    }
};

// The tables are created on first use (static initialisers may intern) and
// never destroyed, so texts stay reachable until the process exits.
SymbolTable& levelTable() {
    static SymbolTable* table = new SymbolTable(false);
    return *table;
}
SymbolTable& fixedTable() {
    static SymbolTable* table = new SymbolTable(true);
    return *table;
}

const char* symbolCopyText(const char* text, std::size_t length) {
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}


// Longest text a level symbol keeps.
constexpr std::size_t maxLevelSymbolLength = 1023;

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The length without a UTF-8 character that the text's end cuts short (a
// lead byte whose continuation bytes are missing): such a text would be
// saved into files that the XML reader can't read back. Only a byte that can
// start a character (0xC2 to 0xF4) is such a lead: the others (0xC0, 0xC1,
// 0xF5 to 0xFF) start none, the XML reader passes them whole, and cutting
// them would make a name lose a byte at every intern. Characters cut one
// after another all go, so interning the result again keeps it whole.
std::size_t withoutCutCharacter(const char* text, std::size_t length) {
    for (;;) {
        std::size_t start = length;
        while (start > 0 && length - start < 4 && isContinuationByte(text[start - 1])) --start;
        if (start == 0) return length;
        const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
        std::size_t needed = 1;
        if (lead >= 0xF0 && lead <= 0xF4) needed = 4;
        else if (lead >= 0xE0 && lead <= 0xEF) needed = 3;
        else if (lead >= 0xC2 && lead <= 0xDF) needed = 2;
        else return length;  // ASCII, a stray continuation byte or a byte that starts no character: kept
        if (length - (start - 1) >= needed) return length;
        length = start - 1;
    }
}

const char* internLevel(const char* text) {
    if (!text || !*text) return nullptr;
    char buffer[maxLevelSymbolLength + 1];
    std::size_t length = strnlen(text, maxLevelSymbolLength);
    // A cut falls on a character boundary, never inside a character.
    if (text[length] != '\0')
        while (length > 0 && isContinuationByte(text[length])) --length;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    std::size_t begin = 0;
    while (begin < length && std::isspace(static_cast<unsigned char>(buffer[begin]))) ++begin;
    // Trimmed and without a cut character at its end, in turns until
    // neither changes it: interning the result again gives the same text.
    for (;;) {
        while (length > begin && std::isspace(static_cast<unsigned char>(buffer[length - 1]))) --length;
        const std::size_t whole = withoutCutCharacter(buffer, length);
        if (whole == length) break;
        length = whole;
    }
    if (begin >= length) return nullptr;
    buffer[length] = '\0';
    const char* trimmed = buffer + begin;
    const std::size_t hash = TextContent::hash(trimmed);
    if (const char* existing = levelTable().lookup(trimmed, hash)) return existing;
    if (const char* existing = fixedTable().lookup(trimmed, hash)) return existing;
    const char* copy = levelTexts().copy(trimmed, length - begin);
    levelTable().insert(copy, hash);
    return copy;
}

const char* internFixed(const char* text) {
    if (!text || !*text) return nullptr;
    const std::size_t hash = TextContent::hash(text);
    if (const char* existing = fixedTable().lookup(text, hash)) return existing;
    if (const char* promoted = levelTable().lookup(text, hash)) {
        // Promote the very copy, so symbols already holding it stay valid
        // and survive the next level-table clear.
        levelTable().release(promoted);
        fixedTable().insert(promoted, hash);
        levelTexts().keep(promoted);
        return promoted;
    }
    const char* copy = symbolCopyText(text, std::strlen(text));
    fixedTable().insert(copy, hash);
    return copy;
}

void removeFrom(SymbolTable& table, const char* pointer) {
    if (!table.holds(pointer)) return;
    table.release(pointer);
    freeText(pointer);
}

} // namespace

Symbol::Symbol(const char* text) : m_text(internLevel(text)) {}
Symbol::Symbol(const std::string& text) : m_text(internLevel(text.c_str())) {}

Symbol Symbol::find(const char* text) {
    if (!text || !*text) return Symbol();
    const std::size_t hash = TextContent::hash(text);
    if (const char* existing = levelTable().lookup(text, hash)) return Symbol(existing, 0);
    if (const char* existing = fixedTable().lookup(text, hash)) return Symbol(existing, 0);
    return Symbol();
}

Symbol Symbol::unchecked(const char* pointer) { return Symbol(pointer, 0); }

bool Symbol::isInterned(const char* pointer) {
    return levelTable().holds(pointer) || fixedTable().holds(pointer);
}

void Symbol::remove(Symbol symbol) { removeFrom(levelTable(), symbol.m_text); }

void Symbol::clearLevelTable() {
    levelTable().freeAll();
    levelTexts().releaseLevel();
}

bool Symbol::isInList(Symbol symbol, const std::vector<Symbol>& list) {
    return std::find(list.begin(), list.end(), symbol) != list.end();
}

std::size_t Symbol::levelTableSize() { return levelTable().byText.size(); }

FixedSymbol::FixedSymbol(const char* text) : Symbol(internFixed(text), 0) {}
FixedSymbol::FixedSymbol(const std::string& text) : Symbol(internFixed(text.c_str()), 0) {}
FixedSymbol::FixedSymbol(Symbol symbol) : Symbol(internFixed(symbol.get()), 0) {}

FixedSymbol FixedSymbol::find(const char* text) {
    if (!text || !*text) return FixedSymbol();
    return FixedSymbol(fixedTable().lookup(text, TextContent::hash(text)), 0);
}

bool FixedSymbol::isFixed(const char* pointer) { return fixedTable().holds(pointer); }

void FixedSymbol::remove(FixedSymbol symbol) { removeFrom(fixedTable(), symbol.m_text); }

namespace Sym {
void forgetPredefined();
}

void FixedSymbol::clearFixedTable() {
    fixedTable().freeAll();
    // The constants would point to freed text otherwise.
    Sym::forgetPredefined();
}

std::size_t FixedSymbol::fixedTableSize() { return fixedTable().byText.size(); }

namespace Sym {
namespace {
// Storage of the predefined constants; the public names are read-only
// references into it, bound at compile time.
FixedSymbol predefined[] = {
#define TUL_PREDEFINED_SLOT(identifier, text) FixedSymbol(),
    TUL_PREDEFINED_SYMBOLS(TUL_PREDEFINED_SLOT)
#undef TUL_PREDEFINED_SLOT
};
enum PredefinedIndex : std::size_t {
#define TUL_PREDEFINED_INDEX(identifier, text) index_##identifier,
    TUL_PREDEFINED_SYMBOLS(TUL_PREDEFINED_INDEX)
#undef TUL_PREDEFINED_INDEX
    indexCount
};
} // namespace

#define TUL_DEFINE_PREDEFINED_SYMBOL(identifier, text) const FixedSymbol& identifier = predefined[index_##identifier];
TUL_PREDEFINED_SYMBOLS(TUL_DEFINE_PREDEFINED_SYMBOL)
#undef TUL_DEFINE_PREDEFINED_SYMBOL

const char* const predefinedNames[] = {
#define TUL_PREDEFINED_NAME(identifier, text) text,
    TUL_PREDEFINED_SYMBOLS(TUL_PREDEFINED_NAME)
#undef TUL_PREDEFINED_NAME
};
const std::size_t predefinedCount = indexCount;

void forgetPredefined() {
    for (FixedSymbol& symbol : predefined) symbol = FixedSymbol();
}
} // namespace Sym

void registerPredefinedSymbols() {
    for (std::size_t i = 0; i < Sym::indexCount; ++i) Sym::predefined[i] = FixedSymbol(Sym::predefinedNames[i]);
}

} // namespace TUL
