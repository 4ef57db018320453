// What was made beyond the field's margin and so removed at its first move,
// before anyone could see it: a bullet or laser placed where its author did
// not mean (above the top edge, at a sprite's old place). Such a thing is
// counted for the report (born_off_field) and told as a warning of the
// script host (the report's warnings; standard error with --debug) once
// for each place that made one, a line of a script or a BulletML file, so
// that a loop firing off the field every frame says so once, not thousands
// of times. Something made beyond the margin that moves onto the field in
// its first move is no mistake and is neither counted nor told.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class CScript;

class COffFieldBirths {
  public:
    // Different places kept; what further ones make is still counted, and
    // told once as made somewhere else.
    static constexpr std::size_t PLACE_LIMIT = 1000;

    // The number of a place, from 1: where ("chunk:line:" of a script, or
    // a pattern's file and a colon) and what was made there, as the
    // warning says it ("enbullet_create: a bullet made here"); 0 once
    // PLACE_LIMIT places are kept.
    unsigned place(const std::string& where, const std::string& what);
    // What was made at place (0: somewhere not known) beyond the margin
    // left the field at its first move, at (x, y): counted; the first from
    // its place is a warning of host.
    void removed(unsigned place, float x, float y, CScript& host);
    // How many were removed so.
    long long count() const { return removed_count; }

  private:
    struct SPlace {
        std::string where, what;
        bool told = false;
    };
    // Slot 0 stands for every place not known.
    std::vector<SPlace> places = std::vector<SPlace>(1);
    std::unordered_map<std::string, unsigned> numbers;
    long long removed_count = 0;
};
