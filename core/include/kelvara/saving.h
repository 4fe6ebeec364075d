// What a program that saves files sets up once, for the saves it makes.
#pragma once

namespace kelvara {

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file of a save in progress before they end
// the program as before. Signals the program already handles or ignores are left alone.
void RemoveTemporaryFilesOnSignals();

}  // namespace kelvara
