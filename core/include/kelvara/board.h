// Boards (slots where edges pass an obstacle), neighbour records and visibility pairs.
#pragma once

#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "kelvara/point.h"
#include "kelvara/records.h"
#include "kelvara/settings.h"

namespace kelvara {

class Nastenka;

struct Sused {
    int id = 0;                 // id of the visibility pair this record belongs to
    Nastenka* nas = nullptr;    // the neighbouring board
    float dist = 0.0f;
    bool self = false;
    bool volna = false;
    // Ids of used sight lines that cross this one. A vector: a pair gathers thousands of them on
    // large graphs, and a list would spend a 32-byte node on each 4-byte id.
    std::vector<int> zatarasy;
    Sused* twin = nullptr;      // the pair's other record (in the neighbouring board), when paired
};

// A visibility pair owns its two neighbour records.
struct Sus {
    int id = 0;
    std::unique_ptr<Sused> sus1;
    std::unique_ptr<Sused> sus2;
};

class Nastenka {
public:
    std::vector<Edge*> edgess;  // a vector: the order checks run over it after every change
    std::vector<Sused*> neighbours;  // kept in stable order by distance, as a list would be
    Point last;
    Point first;
    int id = 0;
    int nid = -1;
    int zid = -1;
    bool volna = true;
    Point medzera;
    SpokeBox* ownerBox = nullptr;  // the owner's spoke box, marked stale when `last` moves
    int visIndex = -1;             // dense number while the visibility structure is built

    // Create a board and register it in its owner's map under `ii`. An existing
    // entry keeps its place; the existing board is returned then.
    static Nastenka* create(Node* n, int ii, const VPoint& hp);
    static Nastenka* create(Zhluk* z, int ii, const VPoint& hp);

    void pridajHranu(Edge* e, const Sett& settings);
    void vymazHranu(Edge* e, const Sett& settings);
    bool jeTamHrana(const Edge* e) const;
    Point najdiMedzeru(const Edge* e);
    Point najdiMedzeruL(int pos) const;
    void clearNastenka(const Sett& settings);
    void updateNastenka(Point hp, const Sett& settings);
    float mini(const Nastenka* nas) const;
    // The caller takes ownership of the returned record (a visibility pair holds it).
    Sused* pridajSuseda(Nastenka* nas, int ids);
    Sused* pridajSuseda(Nastenka* nas, bool selff, int ids);
    // The same for a board known not to be listed yet, into a list known to be in distance order.
    Sused* pridajNovehoSuseda(Nastenka* nas, bool selff, int ids);
    void updateVisi(const Sett& settings);
    void updateVisi(const Sett& settings, const Nastenka* nas);
    // The partial refresh for a known record of this board (the twin of the caller's record).
    void updateVisiRecord(const Sett& settings, Sused* record);
    void removeNeighbour(const Sused* s);

    // Same board: same id and same owner (vertex or cluster).
    bool sameBoard(const Nastenka* o) const {
        return o->id == id && (o->nid != -1 ? o->nid == nid : o->zid == zid);
    }
    void recomputeLast();
    // Removes immediately repeated entries of `edgess`, then sorts it into penalty order (stable).
    void orderByPenalty();
    bool listsNeighbour(const Nastenka* nas) const;

private:
    Nastenka() = default;
    // How many entries of `edgess` carry each edge id, so "holds this edge" is one lookup. Valid
    // while `edgess` has the size it had when the counts were last brought up to date; rebuilt
    // otherwise.
    // (id, count) pairs sorted by id: a binary search over a few contiguous pairs beats a hash
    // lookup on the small lists boards keep.
    mutable std::vector<std::pair<int, int>> held_;
    mutable size_t heldFor_ = 0;
    static constexpr size_t kStale = std::numeric_limits<size_t>::max();
    void countHeld(size_t before, int id);  // after e's entries changed from `before` entries
    void syncHeld() const;
    void dropRepeats();
    std::vector<std::pair<int, int>>::iterator heldAt(int id) const;  // id's pair, or where it belongs
};

inline bool compare_sused(const Sused* a, const Sused* b) { return a->dist < b->dist; }

}  // namespace kelvara
