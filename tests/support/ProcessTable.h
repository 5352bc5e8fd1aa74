#pragma once

#include <QList>
#include <QString>

namespace vutest {

// The children of a process whose command name is name, from the process table. The
// kernel keeps at most the first 15 characters of a command's name.
QList<qint64> childrenNamed(qint64 parent, const QString& name);

// Gone, or dead and only waiting to be reaped.
bool isGone(qint64 pid);

} // namespace vutest
