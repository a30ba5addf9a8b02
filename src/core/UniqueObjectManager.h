#pragma once
// The records of the objects that exist once in the whole game: which were
// consumed (collected), which were stored in which container, and the last
// checkpoint. They are kept in memory while the game runs and saved with
// the progress as "uo.xml" in the active package's sync folder (the save
// games write and read it).
//
//   UniqueObjectManager& records = UniqueObjectManager::instance();
//   records.consume(object);                        // a collectible taken
//   if (records.isConsumed(object)) ...             // don't offer it again
//   records.registerContainer("shard", pedestal);   // a container takes shards
//   records.storeInContainer(pedestal->identity(), shard->identity());
//
// An object's identity is the level state it was placed in, its node path
// there and its node's template. Identities used as map keys are ordered by
// the FNV-1 hash of their text form, then by the texts themselves, so two
// identities whose hashes collide stay two keys. Main thread only.
#include <map>
#include <string>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class Node;
class UniqueObject;

struct UniqueObjectIdentity {
    FixedSymbol levelName;
    FixedSymbol path;
    FixedSymbol templateName;

    // "<levelName>*<path>*<templateName>", cut at 511 bytes.
    std::string text() const;
    // The 32-bit FNV-1 hash of text().
    u32 hash() const;
    // Three empty symbols: what popConsumed gives when there is nothing.
    bool isNull() const { return levelName.empty() && path.empty() && templateName.empty(); }

    friend bool operator==(const UniqueObjectIdentity& a, const UniqueObjectIdentity& b) {
        return a.levelName == b.levelName && a.path == b.path && a.templateName == b.templateName;
    }
    friend bool operator!=(const UniqueObjectIdentity& a, const UniqueObjectIdentity& b) { return !(a == b); }
};

// FNV-1 over the bytes: from 2166136261, per byte multiply by 16777619
// (modulo 2^32), then exclusive-or the byte.
u32 fnv1Hash(const char* text);

// Hash order, then the three texts byte by byte (equal texts are the same
// fixed symbol, so only the same identity compares equal).
struct UniqueObjectIdentityOrder {
    bool operator()(const UniqueObjectIdentity& a, const UniqueObjectIdentity& b) const;
};

class UniqueObjectManager {
public:
    using IdentityList = std::vector<UniqueObjectIdentity>;
    // Lists per template name, in pointer order of the names.
    using TemplateLists = std::map<FixedSymbol, IdentityList>;
    using ContainerMap = std::map<UniqueObjectIdentity, TemplateLists, UniqueObjectIdentityOrder>;

    static UniqueObjectManager& instance();

    // clear(); once at engine start-up.
    void init() { clear(); }

    // Appends the object's identity to the consumed list of its template,
    // then sends the global event "consumedUniqueObject" with a pointer to
    // the identity. The same identity consumed twice is listed twice.
    void consume(const UniqueObject* object);
    void consume(const UniqueObjectIdentity& identity);
    // Whether the identity is in the consumed list of its own template.
    bool isConsumed(const UniqueObjectIdentity& identity) const;
    bool isConsumed(const UniqueObject* object) const;
    // Whether a consumed identity of the template has that path, in any level.
    bool isPathConsumed(Symbol path, Symbol templateName) const;
    // Consumed identities of the template; 0 for a name that is no fixed
    // symbol or has no list.
    u32 getConsumedCount(const char* templateName) const;
    // Removes and returns the last consumed identity of the template; the
    // null identity when there is none.
    UniqueObjectIdentity popConsumed(const char* templateName);
    void clearConsumed() { consumed.clear(); }

    // Makes sure the container has an entry with a (possibly empty) list
    // for the template; existing lists stay.
    void registerContainer(const char* templateName, const UniqueObject* container);
    void registerContainer(const char* templateName, const UniqueObjectIdentity& container);
    // Appends the object to the container's list of the object's template;
    // nothing when the container or that list is not registered.
    void storeInContainer(const UniqueObjectIdentity& container, const UniqueObjectIdentity& object);
    // Length of the container's list of the template; 0 when either is missing.
    u32 getStoredCount(const char* templateName, const UniqueObjectIdentity& container) const;
    // Whether the object is in any list of any container.
    bool isStored(const UniqueObject* object) const;
    bool isStored(const UniqueObjectIdentity& identity) const;
    // Empties a registered container and forgets its templates (it stays
    // registered, so it must register its templates again to take objects).
    void clearContainer(const UniqueObjectIdentity& container);

    // The node of the first live unique-object component whose originalPath
    // is the path and, unless levelName is empty, whose originalLevel is the
    // level; null when there is none.
    Node* findUniqueObject(Symbol levelName, Symbol path) const;

    // Empties the records and the checkpoint (memory only).
    void clear();
    // clear(), then deletes the active package's "uo.xml".
    void reset();
    // Writes "uo.xml"; false (logged) when it could not be written or there
    // is no active package to write it in.
    bool save() const;
    // Replaces the records with those of "uo.xml". A missing file is
    // created empty; a file that can't be parsed is kept aside and the
    // records start empty.
    void load();
    // The save-file prefix followed by "uo.xml"; empty with no active package.
    static std::string filePath();

    std::map<FixedSymbol, IdentityList> consumed;
    ContainerMap stored;
    // The last activated checkpoint; three empty symbols when none.
    UniqueObjectIdentity checkpoint;

private:
    UniqueObjectManager() = default;
};

} // namespace TUL
