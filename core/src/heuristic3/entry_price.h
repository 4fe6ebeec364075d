// What entering a vertex that is not an end of the route costs: a detour of about the vertex's size.
#pragma once
#include "kelvara/records.h"
namespace kelvara::h3 {
inline double entryPrice(const Node& v) { return static_cast<double>(v.width) + static_cast<double>(v.height); }
}  // namespace kelvara::h3
