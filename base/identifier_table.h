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
        if (id >= slots.size())
            slots.resize(id + 1);
        SSlot& slot = slots[id];
        slot.object = std::move(object);
        slot.generation = ++generations;
        slot.watched = false;
        ++live;
        while (next_free < slots.size() && slots[next_free].object)
            ++next_free;
        return id;
    }

    T* get(unsigned id) const { return id < slots.size() ? slots[id].object.get() : nullptr; }
    // Null when the object the handle was taken from has gone, even if a
    // newer object holds its number now.
    T* get(SHandle handle) const {
        if (handle.id >= slots.size() || slots[handle.id].generation != handle.generation)
            return nullptr;
        return slots[handle.id].object.get();
    }
    // The handle of the live object id; a handle that names nothing if none.
    SHandle handle(unsigned id) const {
        if (!get(id))
            return SHandle{};
        return SHandle{id, slots[id].generation};
    }

    // Takes the object out and hands it back (the caller lets it go when it
    // likes); does nothing for an identifier that names nothing. A watched
    // object leaves its number among the destroyed ones.
    std::unique_ptr<T> remove(unsigned id) {
        if (!get(id))
            return nullptr;
        SSlot& slot = slots[id];
        if (slot.watched)
            destroyed.insert(id);
        std::unique_ptr<T> object = std::move(slot.object);
        slot.generation = 0;
        slot.watched = false;
        --live;
        if (id < next_free)
            next_free = id;
        while (slots.size() > 1 && !slots.back().object)
            slots.pop_back();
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
        slots[id].watched = true;
        return false;
    }

    // One past the highest slot; walk identifiers 1 .. end() - 1 and read
    // end() anew after anything that may remove or add objects.
    unsigned end() const { return static_cast<unsigned>(slots.size()); }
    size_t count() const { return live; }
    // Removes every object and forgets every number, generations excepted:
    // handles taken before stay stale for good.
    void clear() {
        slots.clear();
        destroyed.clear();
        next_free = 1;
        live = 0;
    }

  private:
    struct SSlot {
        std::unique_ptr<T> object;
        std::uint64_t generation = 0;
        bool watched = false;
    };
    std::vector<SSlot> slots; // slot 0 is never used
    std::set<unsigned> destroyed;
    unsigned next_free = 1;
    size_t live = 0;
    std::uint64_t generations = 0;
};
