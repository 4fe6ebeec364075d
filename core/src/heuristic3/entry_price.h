// What entering a vertex that is not an end of the route costs: a detour of about the vertex's size.
#pragma once
#include <algorithm>

#include "kelvara/records.h"
namespace kelvara::h3 {
inline double entryPrice(const Node& v) { return static_cast<double>(v.width) + static_cast<double>(v.height); }
// The longest route worth keeping out of vertices: three straight lines and the two ends' sizes
// (each its longer side). A longer one winds round piles; entering a vertex or two is better.
inline double longestRoute(double straight, double widthA, double heightA, double widthB, double heightB) {
    return 3.0 * straight + std::max(widthA, heightA) + std::max(widthB, heightB);
}
}  // namespace kelvara::h3
