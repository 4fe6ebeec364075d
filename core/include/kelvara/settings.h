// The settings record every routine reads, with the defaults of a new graph.
#pragma once

#include <string>

namespace kelvara {

// How Heuristic 3 draws a route: straight segments at any angle, or horizontal and vertical only.
enum class RouteStyle { Polyline, Orthogonal };
// A style as files and command lines name it: "polyline" or "orthogonal".
const char* RouteStyleName(RouteStyle s);
bool ParseRouteStyle(const std::string& name, RouteStyle& out);

struct Sett {
    int okrajE = 100;         // clearance around vertices and clusters
    int margin = 80;          // spacing between edges passing one board
    float Kd = 2.0f;          // length weight
    float Ku = 0.3f;          // crossing weight
    float Kz = 0.1f;          // bend weight
    float Ke = 1.0f;          // routing-failure weight
    int width = 300;          // vertex width
    int height = 300;         // vertex height
    int rx = 40;              // corner radius of a drawn vertex
    int posunx = 0;           // horizontal scroll offset, screen pixels
    int posuny = 0;           // vertical scroll offset, screen pixels
    float zoom = 1.0f;
    float zfactor = 0.2f;
    bool okraje = false;
    bool zhluky = true;
    bool farebnyExport = true;
    bool simple = true;
    bool visi = false;
    int maxkol = 1000;        // pass limit (H1) and expansion limit (H2); <= 0 lifts it
    std::string errout;       // warnings of the last routing run
    float infinity = 1.0e14f; // held as 100000000376832
    int outmargin = 80;
    bool ibapriama = false;
    bool maz = false;
    bool sh1 = false;
    bool okno = false;
    RouteStyle style = RouteStyle::Polyline;  // Heuristic 3's routes
};

// Keeps values that would make the model's integer arithmetic overflow within working limits:
// sizes, clearances and scroll offsets within +-1000000, zoom within [0.001, 1000]. Values inside
// those limits, every default among them, are left exactly as they are.
void ClampSettings(Sett& s);

}  // namespace kelvara
