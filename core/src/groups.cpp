// Groups: the frames drawn around their members (groupFrame).
#include <algorithm>

#include "kelvara/graph.h"

namespace kelvara {

Box Graph::groupFrame(size_t i) const {
    Box f;
    auto take = [&f](long long x0, long long y0, long long x1, long long y1) {
        if (f.x1 < f.x0) {
            f = Box{x0, y0, x1, y1};
            return;
        }
        f.x0 = std::min(f.x0, x0), f.y0 = std::min(f.y0, y0);
        f.x1 = std::max(f.x1, x1), f.y1 = std::max(f.y1, y1);
    };
    for (int id : groups[i].members)
        if (const Node* n = nodeById(id)) take(n->x, n->y, 0LL + n->x + widthOf(n), 0LL + n->y + heightOf(n));
    for (size_t c = i + 1; c < groups.size(); ++c) {  // children come after their parent
        if (groups[c].parent != static_cast<int>(i)) continue;
        Box inner = groupFrame(c);
        if (inner.x1 >= inner.x0) take(inner.x0, inner.y0, inner.x1, inner.y1);
    }
    if (f.x1 < f.x0) return f;
    f.x0 -= kGroupPadding, f.x1 += kGroupPadding, f.y1 += kGroupPadding;
    f.y0 -= kGroupPadding + kGroupTitle;
    return f;
}

}  // namespace kelvara
