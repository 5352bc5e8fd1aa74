#pragma once

#include <QString>

// Where a downloaded client installer is kept: a folder of the user's own (never a fixed
// name in the shared temporary directory), emptied at every log-in so that an installer
// of an earlier run never survives.
namespace UpdateFolder {
QString path();
// Empties the folder, or makes it, readable and writable by the user alone: the client
// starts what it finds there. False when it cannot be made.
bool recreate();
} // namespace UpdateFolder
