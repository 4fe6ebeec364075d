// Groups: the frames drawn around their members (groupFrames, groupFrame).
#include <algorithm>

#include "kelvara/graph.h"

namespace kelvara {

namespace {
void take(Box& f, const Box& b) {
    if (b.x1 < b.x0) return;
    if (f.x1 < f.x0) {
        f = b;
        return;
    }
    f.x0 = std::min(f.x0, b.x0), f.y0 = std::min(f.y0, b.y0);
    f.x1 = std::max(f.x1, b.x1), f.y1 = std::max(f.y1, b.y1);
}


bool inside(const Box& outer, const Box& b) {
    return b.x1 < b.x0 || (outer.x0 <= b.x0 && outer.y0 <= b.y0 && b.x1 <= outer.x1 && b.y1 <= outer.y1);
}
}  // namespace

// Children come after their parent, so one pass from the last group to the first finishes every
// frame before it is added to its parent's: linear in groups and members at any depth. A frame
// the file gave stands while everything inside fits it (an empty group keeps it too); a member
// moved out, or a subgroup grown beyond it, makes the frame follow the members again.
std::vector<Box> Graph::groupFrames() const {
    std::vector<Box> frames(groups.size());
    std::vector<bool> fits(groups.size(), true);  // whether the parts so far fit the given frame
    for (size_t k = groups.size(); k-- > 0;) {
        Box& f = frames[k];
        const Box& given = groups[k].frame;
        const bool framed = given.x0 <= given.x1 && given.y0 <= given.y1;
        for (int id : groups[k].members)
            if (const Node* n = nodeById(id)) {
                const Box b{n->x, n->y, 0LL + n->x + widthOf(n), 0LL + n->y + heightOf(n)};
                fits[k] = fits[k] && inside(given, b);
                take(f, b);
            }
        if (framed && fits[k]) {
            f = given;
        } else if (f.x1 >= f.x0) {
            f.x0 -= kGroupPadding, f.x1 += kGroupPadding, f.y1 += kGroupPadding;
            f.y0 -= kGroupPadding + kGroupTitle;
        } else {
            continue;
        }
        const int parent = groups[k].parent;
        if (parent >= 0 && static_cast<size_t>(parent) < k) {
            fits[parent] = fits[parent] && inside(groups[parent].frame, f);
            take(frames[parent], f);
        }
    }
    return frames;
}

Box Graph::groupFrame(size_t i) const { return groupFrames()[i]; }

}  // namespace kelvara
