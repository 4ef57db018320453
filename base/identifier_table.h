// The identifier table that sprites and enemy bullets are filed in.
//
// Identifiers start at 1 and a new object always takes the smallest free one,
// so they stay dense: objects live in a vector indexed by identifier, found
// in constant time and walked in ascending order (the drawing order within a
// layer, the order of the bullet pass). Trailing free slots are dropped, so a
// walk up to end() stops at the highest live identifier.
//
// Scripts see only the numbers, and numbers are reused. Holders inside the
// engine (a bullet's sprite, the hero's sprite) keep a handle instead: the
// number plus the generation of the object it was taken from. Every object
// filed gets a generation never handed out before, so a handle to an object
// that has gone can never reach a newer object under the same number.
//
// The gone-queries live here too: the first question about a live object
// marks it watched; when a watched object is removed its number is
// remembered until one question collects it with the answer true.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

// A reference to one filed object; id 0 names nothing.
struct SHandle {
    unsigned id = 0;
    std::uint64_t generation = 0;
};

template <class T> class CIdentifierTable {
  public:
    // Files the object under the smallest free identifier and returns it.
    unsigned insert(std::unique_ptr<T> object) {
        unsigned id = next_free;
        if (id >= objects.size()) {
            objects.resize(id + 1);
            generation_of.resize(id + 1);
            watched.resize(id + 1);
        }
        objects[id] = std::move(object);
        generation_of[id] = ++generations;
        watched[id] = false;
        ++live;
        while (next_free < objects.size() && objects[next_free])
            ++next_free;
        return id;
    }

    T* get(unsigned id) const { return id < objects.size() ? objects[id].get() : nullptr; }

    // Null when the object the handle was taken from has gone, even if a
    // newer object holds its number now.
    T* get(SHandle handle) const {
        if (handle.id >= objects.size() || generation_of[handle.id] != handle.generation)
            return nullptr;
        return objects[handle.id].get();
    }

    // The handle of the live object id; a handle that names nothing if none.
    SHandle handle(unsigned id) const {
        if (!get(id))
            return SHandle{};
        return SHandle{id, generation_of[id]};
    }

    // Takes the object out and hands it back (the caller lets it go when it
    // likes); does nothing for an identifier that names nothing. A watched
    // object leaves its number among the destroyed ones.
    std::unique_ptr<T> remove(unsigned id) {
        if (!get(id))
            return nullptr;
        if (watched[id])
            destroyed.insert(id);
        std::unique_ptr<T> object = std::move(objects[id]);
        generation_of[id] = 0;
        watched[id] = false;
        --live;
        if (id < next_free)
            next_free = id;
        while (objects.size() > 1 && !objects.back()) {
            objects.pop_back();
            generation_of.pop_back();
            watched.pop_back();
        }
        return object;
    }

    // The gone-query: true exactly once after a watched object was removed;
    // false while the object lives, which marks it watched. A number that
    // names nothing known answers true: whatever it named is gone.
    bool destroyed_query(unsigned id) {
        auto found = destroyed.find(id);
        if (found != destroyed.end()) {
            destroyed.erase(found);
            return true;
        }
        if (!get(id))
            return true;
        watched[id] = true;
        return false;
    }

    // One past the highest slot; walk identifiers 1 .. end() - 1 and read
    // end() anew after anything that may remove or add objects.
    unsigned end() const { return static_cast<unsigned>(objects.size()); }
    size_t count() const { return live; }

    // Removes every object and forgets every number, generations excepted:
    // handles taken before stay stale for good.
    void clear() {
        objects.clear();
        generation_of.clear();
        watched.clear();
        destroyed.clear();
        next_free = 1;
        live = 0;
    }

  private:
    // Three parallel columns indexed by identifier (slot 0 is never used):
    // the walks that every pass makes read only the objects, packed as
    // tightly as plain pointers.
    std::vector<std::unique_ptr<T>> objects;
    std::vector<std::uint64_t> generation_of; // 0 while the slot is free
    std::vector<char> watched;
    std::set<unsigned> destroyed;
    unsigned next_free = 1;
    size_t live = 0;
    std::uint64_t generations = 0;
};
