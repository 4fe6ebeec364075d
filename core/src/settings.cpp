// Working limits of the settings record.
#include <algorithm>
#include <cmath>

#include "kelvara/settings.h"

namespace kelvara {

const char* RouteStyleName(RouteStyle s) { return s == RouteStyle::Orthogonal ? "orthogonal" : "polyline"; }

// Matches the name against each style's RouteStyleName. When nothing matches, `out` is left
// unchanged and the call returns false.
bool ParseRouteStyle(const std::string& name, RouteStyle& out) {
    for (RouteStyle s : {RouteStyle::Polyline, RouteStyle::Orthogonal})
        if (name == RouteStyleName(s)) {
            out = s;
            return true;
        }
    return false;
}

void ClampSettings(Sett& s) {
    const int kSize = 1000000;
    // Each integer field is held within plus or minus one million.
    for (int* v : {&s.okrajE, &s.margin, &s.width, &s.height, &s.rx, &s.outmargin, &s.posunx, &s.posuny})
        *v = std::clamp(*v, -kSize, kSize);
    // zoom is kept within 0.001..1000, and a non-finite zfactor is reset to 0.2.
    if (!(s.zoom >= 0.001f)) s.zoom = 0.001f;  // also NaN
    if (s.zoom > 1000.0f) s.zoom = 1000.0f;
    if (!std::isfinite(s.zfactor)) s.zfactor = 0.2f;
}

}  // namespace kelvara
