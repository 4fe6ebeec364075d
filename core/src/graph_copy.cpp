// Graph::Clone: a deep copy of the model whose records point only at each other.
#include <unordered_map>

#include "kelvara/graph.h"

namespace kelvara {

namespace {

// Maps a record of the original to its copy; null stays null.
template <typename T>
T* remap(const std::unordered_map<const T*, T*>& m, const T* old) {
    // A null pointer returns null without a lookup. A record that is not in the map also returns
    // null, so the copy never points back into the original.
    if (!old) return nullptr;
    auto it = m.find(old);
    return it == m.end() ? nullptr : it->second;
}

}  // namespace

// The values and containers are copied first. Then the records are rebuilt in order: nodes with
// their boards, zhluks, edges and loops, crossings, the optional visibility pairs, the boards'
// lists, and last the selection. Each step fills an old-to-new map that later steps use to
// translate pointers. When visibility is false, viss stays empty and no board gets neighbours.
std::unique_ptr<Graph> Graph::Clone(bool visibility) const {
    auto g = std::make_unique<Graph>();
    g->maxupid = maxupid;
    g->maxsus = maxsus;
    g->settings = settings;
    g->stav = stav;
    g->maxid = maxid;
    g->maxeid = maxeid;
    g->maxzid = maxzid;
    g->pomocnyvypis = pomocnyvypis;
    g->diagnosticLimit = diagnosticLimit;
    g->groups = groups;
    g->groupEdges = groupEdges;
    g->plain = plain;
    g->threads = threads;
    g->routedBy = routedBy;
    g->pendingCrossings_ = pendingCrossings_;
    g->pendingRank_ = pendingRank_;
    g->noCleanRoute_ = noCleanRoute_;
    // `progress` belongs to whoever runs the original; derived caches start stale and rebuild.

    std::unordered_map<const Node*, Node*> nodeMap;
    // There is one map per kind of record. Each step below reads only the maps that earlier steps
    // have already filled.
    std::unordered_map<const Zhluk*, Zhluk*> zhlukMap;
    std::unordered_map<const Edge*, Edge*> edgeMap;
    std::unordered_map<const Nastenka*, Nastenka*> boardMap;
    std::unordered_map<const Sused*, Sused*> susedMap;

    // Boards are copied without their lists first; the lists name edges and pairs copied later.
    auto copyBoards = [&](const BoardMap& from, auto* owner) {
        // Each board is recreated under the same key through Nastenka::create, with a point
        // holding its first point and gap. The remaining fields are then set one by one. boardMap
        // lets the pairs and the list pass later find the copy.
        for (const auto& kv : from) {
            const Nastenka* b = kv.second.get();
            VPoint hp;
            hp.point = b->first;
            hp.medzera = b->medzera;
            Nastenka* c = Nastenka::create(owner, kv.first, hp);
            c->last = b->last;
            c->id = b->id;
            c->nid = b->nid;
            c->zid = b->zid;
            c->volna = b->volna;
            c->visIndex = b->visIndex;
            boardMap[b] = c;
        }
    };

    // Nodes go first because zhluks, edge ends and route points all refer to them through nodeMap.
    for (const auto& kv : nodes) {
        const Node* n = kv.second.get();
        auto c = std::make_unique<Node>();
        c->id = n->id;
        c->x = n->x;
        c->y = n->y;
        c->inZhluk = n->inZhluk;
        c->ownSize = n->ownSize;
        c->width = n->width;
        c->height = n->height;
        c->name = n->name;
        c->label = n->label;
        c->moreLabels = n->moreLabels;
        c->labelSize = n->labelSize;
        // The pointer stays valid after the move below, because the node lives on the heap and
        // only its owning unique_ptr moves.
        nodeMap[n] = c.get();
        copyBoards(n->nastenky, c.get());
        g->nodes.emplace(kv.first, std::move(c));
    }
    for (const auto& kv : zhluks) {
        const Zhluk* z = kv.second.get();
        auto c = std::make_unique<Zhluk>();
        c->id = z->id;
        // Members are translated through nodeMap, which is complete here. A member that is not
        // among the graph's nodes becomes null.
        for (const Node* n : z->NDnodes) c->NDnodes.push_back(remap(nodeMap, n));
        c->centroid = z->centroid;
        c->KonvexHull = z->KonvexHull;
        c->OkrajKonvex = z->OkrajKonvex;
        zhlukMap[z] = c.get();
        copyBoards(z->nastenky, c.get());
        g->zhluks.emplace(kv.first, std::move(c));
    }

    // Edges and loops share this lambda. Each copy is registered in edgeMap so that crossings,
    // sortedEdges, the boards and selectedE can name it.
    auto copyEdge = [&](const Edge* e) {
        auto c = std::make_unique<Edge>();
        c->id = e->id;
        c->a = remap(nodeMap, e->a);
        c->b = remap(nodeMap, e->b);
        c->penality = e->penality;
        c->rr = e->rr;
        c->directed = e->directed;
        c->arrowAtA = e->arrowAtA;
        c->label = e->label;
        // Each point is copied by value, and then its vertex and zhluk pointers are moved over to
        // the copies.
        for (const VPoint& p : e->points) {
            VPoint q = p;
            q.a = remap(nodeMap, p.a);
            q.z = remap(zhlukMap, p.z);
            q.prev = nullptr;  // stored points link nothing; `prev` only joins search candidates
            c->points.push_back(q);
        }
        edgeMap[e] = c.get();
        return c;
    };
    for (const auto& kv : edges) g->edges.emplace(kv.first, copyEdge(kv.second.get()));
    for (const auto& kv : loops) g->loops.emplace(kv.first, copyEdge(kv.second.get()));
    // The records are copied as they are stored, so the lists' numbers stay; they name the copies.
    g->crossings_.copyFrom(crossings_, [&](const Edge* e) { return remap(edgeMap, e); });
    // The order is kept as stored, so the copy's sorted list needs no new sort.
    for (const Edge* e : sortedEdges) g->sortedEdges.push_back(remap(edgeMap, e));

    if (visibility) {
        // Each Sus holds at most two Sused, which bounds susedMap.
        susedMap.reserve(2 * viss.size());
        for (const auto& kv : viss) {
            const Sus* s = kv.second.get();
            auto c = std::make_unique<Sus>();
            c->id = s->id;
            auto copySused = [&](const std::unique_ptr<Sused>& from, std::unique_ptr<Sused>& to) {
                if (!from) return;
                // The copy constructor copies every field, so twin and nas still point into the
                // original. nas is translated here; twin waits until all pairs exist.
                to = std::make_unique<Sused>(*from);
                to->nas = remap(boardMap, from->nas);
                susedMap.emplace(from.get(), to.get());
            };
            copySused(s->sus1, c->sus1);
            copySused(s->sus2, c->sus2);
            g->viss.emplace(kv.first, std::move(c));
        }
        // A twin can belong to a Sus copied later in the first loop, so twins are translated in a
        // second pass over the finished copies.
        for (const auto& kv : g->viss)
            for (Sused* s : {kv.second->sus1.get(), kv.second->sus2.get()})
                if (s) s->twin = remap(susedMap, s->twin);
    }

    // Board lists are filled last because they name edges and pairs that exist only now.
    for (const auto& kv : boardMap) {
        const Nastenka* b = kv.first;
        Nastenka* c = kv.second;
        for (const Edge* e : b->edgess) c->edgess.push_back(remap(edgeMap, e));
        // Without visibility, susedMap is empty, so neighbours are skipped rather than filled with
        // nulls.
        if (visibility)
            for (const Sused* s : b->neighbours) c->neighbours.push_back(remap(susedMap, s));
    }

    // A selection that points at nothing, or at a record that was not copied, stays null.
    g->selectedV = remap(nodeMap, selectedV);
    for (const Node* n : selectedVs) g->selectedVs.push_back(remap(nodeMap, n));
    g->selectedE = remap(edgeMap, selectedE);
    g->selectedZ = remap(zhlukMap, selectedZ);
    return g;
}

}  // namespace kelvara
