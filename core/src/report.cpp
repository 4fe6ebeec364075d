// The run report text shared by the desktop program and the batch tool.
#include "kelvara/report.h"

#include <cstdio>

namespace kelvara {

std::string RunReport(int heuristic, double seconds, float quality) {
    char secs[64], qual[64];
    std::snprintf(secs, sizeof secs, "%f", seconds);
    std::snprintf(qual, sizeof qual, "%f", static_cast<double>(quality));
    return std::string("Heuristika ") + std::to_string(heuristic) + " trvala " + secs +
           " sek\xC3\xBAnd.\n Kvalita grafu je: " + qual + " .\n\n";
}

}  // namespace kelvara
