#pragma once

// A three-level menu as the menu connection builds it from the server's bytes: two
// locked menus around a program, one path under two menus, a third-level menu without
// entries and a program whose path ends in ".OPT".

#include "connection/MainConnection.h"
#include "connection/MenuItem.h"
#include "peer/PeerMenuTree.h"

namespace campus {

inline const QString FinanceCode = QStringLiteral("ledger");
inline const QString PayrollCode = QStringLiteral("payday");

inline QList<PeerMenuEntry> entries()
{
    return {
        { 1, "Students", "STU" },
        { 2, "Records", "STU/REC" },
        { 3, "Transcripts", "STU/REC/TRANS.opt" },
        { 3, "Archive", "STU/REC/ARCH" },
        { 2, "Grades", "STU/GRADES.opt" },
        { 1, "Finance", "FIN", FinanceCode },
        { 2, "Payroll", "FIN/PAY", PayrollCode },
        { 3, "Payroll Run", "FIN/PAY/RUN.opt" },
        { 2, "Budget !Now", "FIN/BUDGET.opt" },
        { 1, "Reports", "RPT" },
        { 2, "Class Lists", "SHARED/CLASS.opt" },
        { 2, "Old Setup", "RPT/SETUP.OPT" },
        { 1, "Faculty", "FAC" },
        { 2, "Class Lists", "SHARED/CLASS.opt" },
        { 2, "Calendar", "FAC/CAL.opt" },
    };
}

inline Menu::MenuData data()
{
    return PeerMenuTree::build(QStringLiteral("Campus Main Menu"), entries());
}

// The root of a new tree, owned by the caller.
inline MenuItem* tree()
{
    return MainConnection::newMenuItem(data(), nullptr);
}

// Launch keys of the tree's programs.
inline QString key(const QString& path)
{
    static const QHash<QString, QString> parents {
        { "STU/REC/TRANS.opt", "STU|STU/REC" },
        { "STU/GRADES.opt", "STU" },
        { "FIN/PAY/RUN.opt", "FIN|FIN/PAY" },
        { "FIN/BUDGET.opt", "FIN" },
        { "FAC/CAL.opt", "FAC" },
        { "SHARED/CLASS.opt", "RPT" },
    };
    return QStringLiteral("Campus|%1|%2").arg(parents.value(path), path);
}

} // namespace campus
