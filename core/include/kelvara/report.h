// The run report appended to the log after each heuristic run.
#pragma once

#include <string>

namespace kelvara {

// "Heuristika N trvala <seconds> sekúnd.\n Kvalita grafu je: <quality> .\n\n", numbers as "%f".
std::string RunReport(int heuristic, double seconds, float quality);

}  // namespace kelvara
