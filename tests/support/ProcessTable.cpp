/*
 * Reads /proc afresh on each call, parsing the stat file of a process for its parent, name and
 * state. The answers are snapshots, since processes may start or end meanwhile.
 */
#include "support/ProcessTable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace vutest {

QList<qint64> childrenNamed(qint64 parent, const QString& name)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold blanks, so split after its ')'.
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('(');
        // The name may itself hold a ')', so the last one ends it.
        const int close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Skipping ") " puts the state first and the parent second: "42 (a b) S 7" gives "S" and
        // "7".
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest.at(1).toLongLong() == parent
            && QString::fromLocal8Bit(line.mid(open + 1, close - open - 1)) == name)
            found << pid;
    }
    return found;
}

bool isGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    // State Z is a zombie; a line without ')', such as an empty read, counts as gone too.
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

} // namespace vutest
