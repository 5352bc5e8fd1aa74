/*
 * Drives the rename, copy, delete and print dialogs from outside, through child widgets found by
 * object name, the result of exec() and the dialogs' own getters. QtTest runs each slot once per
 * row of its partner ending in _data, and QFETCH reads the columns by name. Most tests build their
 * dialog from a kind string with makeDialog(), and the printer lists come from
 * connectionWithPrinters(). A modal test has to create its ModalAnswerer before exec(), because
 * exec() blocks until the dialog closes. The font scale is shared by the whole process, so the
 * test that changes it ends by setting it to 100 again.
 */
#include "base/StyleManager.h"
#include "connection/MainConnection.h"
#include "files/FileDialogCopy.h"
#include "files/FileDialogDelete.h"
#include "files/FileDialogPrint.h"
#include "files/FileDialogRename.h"
#include "support/ButtonTextCut.h"
#include "support/FontScales.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

using PrinterList = QList<QPair<QString, QString>>;

// A menu connection that has received these printers from the server.
std::unique_ptr<MainConnection> connectionWithPrinters(const PrinterList& printers, const QString& defaultPrinter,
                                                       bool withDefault = true)
{
    // The printers reach the connection as a serialized message through processMessage(), so a
    // test exercises the parsing as well as the dialog.
    Menu::Envelope envelope;
    Menu::PrinterData* data = envelope.mutable_printerdata();
    for (const auto& printer : printers) {
        Menu::PrinterData_Printer* entry = data->add_printer();
        entry->set_name(printer.first.toStdString());
        entry->set_description(printer.second.toStdString());
    }
    if (withDefault)
        data->set_def_printer(defaultPrinter.toStdString());
    // Serialized data may contain zero bytes, so the length is passed along with the pointer. The
    // string has to stay alive during the call.
    const std::string bytes = envelope.SerializeAsString();
    auto connection = std::make_unique<MainConnection>();
    connection->processMessage(bytes.data(), static_cast<int>(bytes.size()));
    return connection;
}

// The dialogs get no parent, so the returned pointer is their sole owner. Only the print dialog
// uses the connection; callers declare it before the dialog, so that it is destroyed after it.
std::unique_ptr<QDialog> makeDialog(const QString& kind, MainConnection* connection)
{
    if (kind == QLatin1String("rename"))
        return std::make_unique<FileDialogRename>(QStringLiteral("a.txt"), nullptr);
    if (kind == QLatin1String("copy"))
        return std::make_unique<FileDialogCopy>(QStringLiteral("a.txt"), nullptr);
    if (kind == QLatin1String("delete"))
        return std::make_unique<FileDialogDelete>(QStringLiteral("a.txt"), nullptr);
    // Any kind not matched above ends here, so a misspelled kind in a row yields a print dialog.
    return std::make_unique<FileDialogPrint>(connection, nullptr);
}

} // namespace

// Lets the list be a column type in printerChoice_data(). The alias also keeps the comma between
// the pair's template arguments away from the macro, which would take it as a second argument.
Q_DECLARE_METATYPE(PrinterList)

// The four small dialogs of the file operations.
class TestFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void asBuilt_data();
    void asBuilt();
    void returnKey_data();
    void returnKey();
    void cancelRejects_data();
    void cancelRejects();
    void printerChoice_data();
    void printerChoice();
    void answersKeepTheirBlanks();
    void buttonTextsAreWholeAtEveryFontScale_data();
    void buttonTextsAreWholeAtEveryFontScale();
};

void TestFileDialogs::asBuilt_data()
{
    // The values of a row are streamed in the order of these columns, and each type must match its
    // QFETCH in asBuilt().
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("okText");
    QTest::addColumn<QString>("fileLabel");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("defaultButton");
    QTest::newRow("rename") << "rename"
                            << "File: Rename" << QSize(316, 106) << "Rename"
                            << "sourceLabel" << QStringList { "File:", "Rename To:" } << "okButton";
    QTest::newRow("copy") << "copy"
                          << "File: Copy" << QSize(244, 104) << "Copy"
                          << "sourceLabel" << QStringList { "File:", "Copy To:" } << "okButton";
    // Cancel is the default button here, unlike in the other three rows; returnKey() relies on
    // this when it expects Return to reject.
    QTest::newRow("delete") << "delete"
                            << "File: Delete" << QSize(314, 92) << "Delete"
                            << "fileLabel" << QStringList { "File to Delete:" } << "cancelButton";
    // This dialog names no file, so the empty fileLabel makes asBuilt() skip that check.
    QTest::newRow("print") << "print"
                           << "File: Print" << QSize(287, 99) << "Print" << QString()
                           << QStringList { "Printer", "Output Form Type" } << "okButton";
}

void TestFileDialogs::asBuilt()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(QString, okText);
    QFETCH(QString, fileLabel);
    QFETCH(QStringList, labels);
    QFETCH(QString, defaultButton);
    MainConnection connection;
    std::unique_ptr<QDialog> dialog = makeDialog(kind, &connection);
    // The name is built from the kind with its first letter raised: "rename" gives
    // "FileDialogRename".
    QCOMPARE(dialog->objectName(), QStringLiteral("FileDialog") + kind.at(0).toUpper() + kind.mid(1));
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(dialog->size(), size);
    QCOMPARE(dialog->findChild<QPushButton*>("okButton")->text(), okText);
    QCOMPARE(dialog->findChild<QPushButton*>("cancelButton")->text(), QStringLiteral("Cancel"));
    // Every button is compared, so a second default button fails as surely as a missing one.
    for (auto* button : dialog->findChildren<QPushButton*>())
        QCOMPARE(button->isDefault(), button->objectName() == defaultButton);
    if (!fileLabel.isEmpty())
        QCOMPARE(dialog->findChild<QLabel*>(fileLabel)->text(), QStringLiteral("a.txt"));
    // Only the names that exist are collected, in this fixed order, so a missing or additional
    // label changes the list's length and fails the comparison.
    QStringList seen;
    for (const char* name : { "label", "label_2", "label_3" }) {
        if (auto* label = dialog->findChild<QLabel*>(name))
            seen.append(label->text());
    }
    QCOMPARE(seen, labels);
    for (auto* edit : dialog->findChildren<QLineEdit*>())
        QVERIFY(edit->text().isEmpty());
}

void TestFileDialogs::returnKey_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("result");
    QTest::newRow("Return renames") << "rename" << int(QDialog::Accepted);
    QTest::newRow("Return copies") << "copy" << int(QDialog::Accepted);
    QTest::newRow("Return does not delete") << "delete" << int(QDialog::Rejected);
    QTest::newRow("Return prints") << "print" << int(QDialog::Accepted);
}

void TestFileDialogs::returnKey()
{
    QFETCH(QString, kind);
    QFETCH(int, result);
    auto connection = connectionWithPrinters({ { "laser", "Laser" } }, "laser");
    std::unique_ptr<QDialog> dialog = makeDialog(kind, connection.get());
    // The key goes to the widget that has the focus, as a typed one would, or to the dialog itself
    // if none has it. QDialog answers a Return that no child handled by clicking its default
    // button.
    vutest::ModalAnswerer answer([](QWidget* modal) {
        QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
        QTest::keyClick(target, Qt::Key_Return);
    });
    QCOMPARE(dialog->exec(), result);
    // A dialog closed in some other way also returns Rejected, so the result alone would not prove
    // that the key was sent.
    QVERIFY(answer.answered());
}

void TestFileDialogs::cancelRejects_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("result");
    // Two rows per kind make eight in all; addRow() is used because it formats the row's name.
    for (const char* kind : { "rename", "copy", "delete", "print" }) {
        QTest::addRow("%s: Cancel rejects", kind) << kind << "cancelButton" << int(QDialog::Rejected);
        QTest::addRow("%s: the OK-side button accepts", kind) << kind << "okButton" << int(QDialog::Accepted);
    }
}

void TestFileDialogs::cancelRejects()
{
    QFETCH(QString, kind);
    QFETCH(QString, press);
    QFETCH(int, result);
    // This connection has received no printers, so the print rows also show that the dialog can be
    // accepted with an empty choice.
    MainConnection connection;
    std::unique_ptr<QDialog> dialog = makeDialog(kind, &connection);
    vutest::ModalAnswerer answer(press);
    QCOMPARE(dialog->exec(), result);
}

void TestFileDialogs::printerChoice_data()
{
    QTest::addColumn<PrinterList>("printers");
    QTest::addColumn<QString>("defaultPrinter");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("descriptions");
    // A description equal to the name, as for "ink", and an empty one, as for "wide", are both
    // expected as an empty second column.
    const PrinterList three { { "laser", "Laser, floor 2" }, { "ink", "ink" }, { "wide", "" } };
    QTest::newRow("the default printer is chosen") << three << "ink"
                                                   << "ink" << 1 << QStringList { "Laser, floor 2", "", "" };
    QTest::newRow("no match leaves the first printer chosen")
        << three << "gone"
        << "laser" << 0 << QStringList { "Laser, floor 2", "", "" };
    // Rows 0 and 2 are both called "dup", so the chosen name cannot tell them apart; only the
    // expected row 2 does.
    QTest::newRow("of two printers of that name the last is chosen")
        << PrinterList { { "dup", "first" }, { "other", "x" }, { "dup", "second" } } << "dup"
        << "dup" << 2 << QStringList { "first", "x", "second" };
    // A default name without any printers selects nothing: the index is -1 and printer() is empty.
    QTest::newRow("no printers give an empty choice") << PrinterList {} << "laser"
                                                      << "" << -1 << QStringList {};
}

void TestFileDialogs::printerChoice()
{
    QFETCH(PrinterList, printers);
    QFETCH(QString, defaultPrinter);
    QFETCH(QString, chosen);
    QFETCH(int, row);
    QFETCH(QStringList, descriptions);
    auto connection = connectionWithPrinters(printers, defaultPrinter);
    FileDialogPrint dialog(connection.get(), nullptr);
    auto* box = dialog.findChild<QComboBox*>("printBox");
    QCOMPARE(box->currentIndex(), row);
    QCOMPARE(dialog.printer(), chosen);

    // The drop-down is a two-column list without header or tree lines.
    auto* view = qobject_cast<QTreeView*>(box->view());
    // The cast gives null for any other kind of view, so the test stops here before using the
    // pointer.
    QVERIFY(view);
    QCOMPARE(box->model()->columnCount(), 2);
    // The closed box shows column 0, the name; the description appears only in the drop-down.
    QCOMPARE(box->modelColumn(), 0);
    QVERIFY(view->isHeaderHidden());
    QVERIFY(!view->rootIsDecorated());
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    // Both columns fit in the drop-down.
    QVERIFY(view->minimumWidth() >= view->header()->length());
    QStringList seen;
    // Rows must keep the order of the message. Names are compared in place, while the descriptions
    // are gathered so that a missing row also shows, as a shorter list.
    for (int r = 0; r < box->model()->rowCount(); ++r) {
        QCOMPARE(box->model()->index(r, 0).data().toString(), printers.at(r).first);
        seen.append(box->model()->index(r, 1).data().toString());
    }
    QCOMPARE(seen, descriptions);

    vutest::ModalAnswerer answer(QStringLiteral("okButton"));
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // Accepting the dialog must leave the choice as it was before exec().
    QCOMPARE(dialog.printer(), chosen);
}

void TestFileDialogs::answersKeepTheirBlanks()
{
    // Typing works without showing the dialog. The blanks at the start, in the middle and at the
    // end must all come back, so the getters may not trim.
    FileDialogRename rename(QStringLiteral("a.txt"), nullptr);
    QTest::keyClicks(rename.findChild<QLineEdit*>("destinationEdit"), QStringLiteral("  b .txt "));
    QCOMPARE(rename.destination(), QStringLiteral("  b .txt "));
    FileDialogCopy copy(QStringLiteral("a.txt"), nullptr);
    QTest::keyClicks(copy.findChild<QLineEdit*>("destinationEdit"), QStringLiteral(" c.txt"));
    QCOMPARE(copy.destination(), QStringLiteral(" c.txt"));
    // The print dialog can be built without a connection; its printer is then empty.
    FileDialogPrint print(nullptr, nullptr);
    QTest::keyClicks(print.findChild<QLineEdit*>("formEdit"), QStringLiteral(" A4 "));
    QCOMPARE(print.formType(), QStringLiteral(" A4 "));
    QCOMPARE(print.printer(), QString());
}

void TestFileDialogs::buttonTextsAreWholeAtEveryFontScale_data()
{
    vutest::addFontScaleRows();
}

// Under the application's style sheet, at every font scale the settings offer, each dialog
// opens where its buttons' texts show whole: each within its button's contents.
// Where its designed size already does that (up to 100 %), it keeps that width.
void TestFileDialogs::buttonTextsAreWholeAtEveryFontScale()
{
    QFETCH(int, scale);
    // The style and scale are set before any dialog is built, so each one opens with them already
    // in force.
    StyleManager::init();
    StyleManager::updateFontScale(scale);
    MainConnection connection;
    // These widths repeat those in asBuilt_data(), so a changed design has to be entered in both
    // places.
    const QList<QPair<QString, int>> designed {
        { "rename", 316 }, { "copy", 244 }, { "delete", 314 }, { "print", 287 }
    };
    for (const auto& kind : designed) {
        std::unique_ptr<QDialog> dialog = makeDialog(kind.first, &connection);
        dialog->show();
        // The buttons are measured only once the window is on screen, when style and layout have
        // been applied.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        if (scale <= 100)
            QCOMPARE(dialog->width(), kind.second);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            // An empty result means the text fits; otherwise it ends the failure message, after
            // the kind and the scale, as in "copy at 150 %: ...". The lone percent sign has no
            // digit after it, so arg() leaves it alone.
            const QString cut = vutest::buttonTextCut(button);
            QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1 at %2 %: %3").arg(kind.first).arg(scale).arg(cut)));
        }
    }
    StyleManager::updateFontScale(100);
}

// A class with Q_OBJECT declared in a .cpp file needs its generated .moc included after it, or its
// meta-object code is not linked.
VU_TEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
