#pragma once

// Answers the system print dialog as a user printing to a file would: chooses the PDF
// entry among the printers, names the file and accepts. Header-only, for tests that link
// Qt's print support.

#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QString>
#include <QTest>

namespace vutest {

inline void answerSystemPrintDialogToFile(QWidget* modal, const QString& file)
{
    auto* printDialog = qobject_cast<QPrintDialog*>(modal);
    QVERIFY(printDialog);
    auto* printers = printDialog->findChild<QComboBox*>(QStringLiteral("printers"));
    QVERIFY(printers);
    const int pdfEntry = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
    QVERIFY(pdfEntry >= 0);
    printers->setCurrentIndex(pdfEntry);
    auto* fileName = printDialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    QVERIFY(fileName);
    fileName->setText(file);
    printDialog->accept();
}

} // namespace vutest
