#pragma once

#include <QString>

// Where a downloaded client installer is kept: a folder of the user's own (never a fixed
// name in the shared temporary directory), emptied at every log-in so that an installer
// of an earlier run never survives.
namespace UpdateFolder {
QString path();
}
