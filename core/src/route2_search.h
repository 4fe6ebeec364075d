// The best-first search of one Heuristic 2 route: candidates sit at boards' next free slots, are
// scored as chains back to the start, and the lowest score is expanded to the free boards its board
// sees until an end candidate leads.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kelvara/graph.h"

namespace kelvara {

// A candidate of the search. `seq` numbers its append to open: open, stably sorted by score after
// every expansion, is thus in (score, seq) order. `bound` marks a score still without the
// candidate's own crossings, a lower bound of its full score.
struct Candidate : VPoint {
    uint64_t seq = 0;
    bool bound = false;
    bool gone = false;          // taken out of open by a rival
    uint32_t ticket = 0;        // its newest entry in the heap form of open
    Nastenka* board = nullptr;  // its board, as the heap form of open keeps it
    long slot = -1;             // where its segment's crossing terms are kept (Graph::crossingTerms)
    long segment = -1;          // its segment in Graph::chainStore_, once made
    long totals = -1;           // what its chain adds to a child's score, once expanded (heap form)
};
inline Candidate* cand(VPoint* v) { return static_cast<Candidate*>(v); }
inline const Candidate* cand(const VPoint* v) { return static_cast<const Candidate*>(v); }

class Route2Search {
public:
    // S and T are the edge's two seeds; the candidates' chains end at S.
    Route2Search(Graph& g, Edge* e, VPoint& S, VPoint& T);

    // False when the caller stopped the run meanwhile. Otherwise `best()` is open's first candidate
    // when the search ended (null when open ran empty); its `prev` links lead back to S if the
    // search linked it to the start. Candidates live as long as the search object.
    bool run();
    const VPoint* best() const { return best_; }
    Zhluk* startCluster() const { return za_; }  // the start vertex's cluster, if it lies in one
    Zhluk* endCluster() const { return zb_; }

private:
    struct BoardKey {
        int kind, owner, board;  // vertex (0) or cluster (1), the owner's id and the board's id
        bool operator==(const BoardKey& o) const { return kind == o.kind && owner == o.owner && board == o.board; }
    };
    struct BoardKeyHash {
        size_t operator()(const BoardKey& k) const;
    };
    using Slot = std::list<VPoint*>::iterator;

    VPoint* make(const VPoint& v);
    VPoint* atVertexBoard(Node* v, const Nastenka& board);
    void startCandidates();
    void endCandidates();
    static BoardKey boardKey(const VPoint* v);
    void openPush(VPoint* v);
    void openErase(Slot it);

    bool enterable(const Sused* s);
    VPoint candidateAt(const Sused* s, VPoint* P) const;
    static long slotOf(const Sused* s);
    bool inClosed(const Nastenka* n) const;
    void closeBoard(const Nastenka* n);
    bool atEnd(const VPoint* F) const;
    bool listAfter(const VPoint* x, const VPoint* y) const;
    void settle(VPoint* x);
    bool askedToGoOn();
    bool scoredToGoOn();

    const Graph::ChainTotals* totalsOf(VPoint* P);
    bool searchByHeap();
    bool searchByList();
    void sortList();

    Graph& g_;
    Edge* e_;
    VPoint& S_;
    VPoint& T_;
    Node* a_;
    Node* b_;
    Zhluk* za_ = nullptr;
    Zhluk* zb_ = nullptr;
    std::deque<Candidate> pool_;
    std::list<Zhluk*> interZhluks_;
    std::list<Node*> interNodes_;
    bool endsAdded_ = false;
    std::list<VPoint*> open_;  // the first candidates, and the list form's open
    std::vector<const Nastenka*> closed_;
    std::unordered_set<const Nastenka*> closedSet_;  // boards are unique objects: identity is the pointer
    std::vector<VPoint*> out_;
    // The open candidates of each board in the list form, so a new candidate finds its rivals
    // without walking open. Candidates name a board by exactly one owner; one that does not turns
    // the index off.
    std::unordered_map<BoardKey, std::vector<Slot>, BoardKeyHash> rivals_;
    bool rivalsValid_;
    uint64_t appended_ = 0, sortedUpTo_ = 0;  // appends to open in all, and before the last sort
    int expansions_ = 0;
    long settled_ = 0;
    Graph::ChainSegment head_;
    std::deque<Graph::ChainTotals> totals_;
    const VPoint* best_ = nullptr;
};

}  // namespace kelvara
