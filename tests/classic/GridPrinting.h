#pragma once

// Printing a grid lookup's table through its print button, for the tests that drive a
// lookup end to end.

#include "classic/OverlayGridLookup.h"
#include "classic/PrintTableDialog.h"
#include "support/ModalAnswerer.h"
#include "support/SystemPrintAnswer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedPointer>
#include <QTest>

namespace vutest {

// Prints the lookup's table as a user would: its print button, then "Print..." in the print
// dialog, then the system print dialog answered to the given file. The dialog's title is
// reported through dialogTitle.
inline void printThroughTheButton(OverlayGridLookup* grid, const QString& file, QString* dialogTitle)
{
    QScopedPointer<vutest::ModalAnswerer> systemDialog;
    vutest::ModalAnswerer printDialog([&](QWidget* modal) {
        QVERIFY(qobject_cast<PrintTableDialog*>(modal));
        QVERIFY(!modal->parentWidget());
        *dialogTitle = modal->findChild<QLineEdit*>(QStringLiteral("titleEdit"))->text();
        systemDialog.reset(new vutest::ModalAnswerer(
            [&file](QWidget* system) { vutest::answerSystemPrintDialogToFile(system, file); }));
        vutest::ModalAnswerer::pressButton(modal, QStringLiteral("printButton"));
    });
    // The click returns once the print dialog has closed.
    QTest::mouseClick(grid->printButton(), Qt::LeftButton);
    QVERIFY(printDialog.answered());
    QVERIFY(systemDialog && systemDialog->answered());
    QVERIFY(!QApplication::activeModalWidget());
}

} // namespace vutest
