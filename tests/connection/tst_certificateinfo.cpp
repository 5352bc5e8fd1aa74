/*
 * Checks the certificate viewer dialog against a fixed three-certificate chain loaded from PEM
 * files. The chain is read once before the tests and then shared by them, while each test builds
 * its own viewer, so no dialog state carries over. Tests hand a chain to the viewer, choose an
 * entry through its combo box or by invoking its slot, and read the texts back from the child
 * widgets, found by object name. The expected texts pin down three things: the layout, the wording
 * of the path entries, and the thirteen detail lines with their positions.
 */
#include "connection/CertificateInfo.h"

#include "base/StyleManager.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSslCertificate>
#include <QVBoxLayout>

// The chain made by the "certchain" test fixture: server, intermediate, root.
class TestCertificateInfo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void formAsDesigned();
    void closeButtonAccepts();
    void chainListsOneEntryPerCertificate();
    void detailsOfEachCertificate_data();
    void detailsOfEachCertificate();
    void twoOrganisationNamesAreJoinedByOneBlank();
    void percentSignsInNamesStayAsTheyAre();
    void indexOutsideTheChainShowsNoDetails();
    void emptyChainEmptiesBothViews();

private:
    static QStringList comboTexts(const CertificateInfo& viewer);
    static QStringList detailLines(const CertificateInfo& viewer);
    static QList<QSslCertificate> load(const QString& fileName);

    // Index 0 is the server, 1 the intermediate and 2 the root. The tests index it directly, so
    // they rely on the size check in initTestCase having passed.
    QList<QSslCertificate> m_chain;
};

// The directory macro has to be a string literal, because it is joined to "/" at compile time
// inside QStringLiteral. A file that can't be read gives an empty list, not an error, so callers
// check the size before they index the result.
QList<QSslCertificate> TestCertificateInfo::load(const QString& fileName)
{
    return QSslCertificate::fromPath(QStringLiteral(VU_CERTCHAIN_DIR "/") + fileName, QSsl::Pem);
}

// Reads the path entries in display order. The combo box is used without a null check, so its
// object name must stay as formAsDesigned expects it.
QStringList TestCertificateInfo::comboTexts(const CertificateInfo& viewer)
{
    auto* combo = viewer.findChild<QComboBox*>(QStringLiteral("certificationPathView"));
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Reads the detail rows from top to bottom. With a certificate shown, rows 0 to 5 describe the
// subject, row 6 is blank and rows 7 to 12 describe the issuer; the tests depend on these
// positions.
QStringList TestCertificateInfo::detailLines(const CertificateInfo& viewer)
{
    auto* list = viewer.findChild<QListWidget*>(QStringLiteral("certificateInfoView"));
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Qt Test runs this before the other tests and skips them if it fails, so a missing or reordered
// fixture shows up here and not as an index out of range later. Checking the common name of entry
// 0 proves that the file starts with the server.
void TestCertificateInfo::initTestCase()
{
    m_chain = load(QStringLiteral("chain.pem"));
    QCOMPARE(m_chain.size(), 3);
    // subjectInfo returns a list because a certificate may carry the same attribute more than
    // once, as the intermediate does with its organisation.
    QCOMPARE(m_chain.at(0).subjectInfo(QSslCertificate::CommonName), QStringList { "hub.college.test" });
}

// Walks the layout by position, so both the order of the widgets and their object names are fixed.
// The names matter beyond looks: the helpers above find their widgets by them.
void TestCertificateInfo::formAsDesigned()
{
    CertificateInfo viewer;
    QCOMPARE(viewer.objectName(), QStringLiteral("CertificateInfo"));
    QCOMPARE(viewer.size(), QSize(400, 397));
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Display Certificate Information"));
    QVERIFY(viewer.isSizeGripEnabled());
    // Checked first because two empty style sheets would also compare equal on the next line.
    QVERIFY(!viewer.styleSheet().isEmpty());
    QCOMPARE(viewer.styleSheet(), StyleManager::unthemedStylesheet());

    auto* layout = qobject_cast<QVBoxLayout*>(viewer.layout());
    QVERIFY(layout);
    QCOMPARE(layout->objectName(), QStringLiteral("vboxLayout"));
    QCOMPARE(layout->sizeConstraint(), QLayout::SetDefaultConstraint);
    QCOMPARE(layout->count(), 5);
    auto* label = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
    auto* combo = qobject_cast<QComboBox*>(layout->itemAt(1)->widget());
    auto* label2 = qobject_cast<QLabel*>(layout->itemAt(2)->widget());
    auto* list = qobject_cast<QListWidget*>(layout->itemAt(3)->widget());
    // The fifth item is a nested layout, not a widget, so it is fetched with layout(); widget()
    // would return null for it.
    auto* row = qobject_cast<QHBoxLayout*>(layout->itemAt(4)->layout());
    // Each cast gives null for a missing or different kind of item. QVERIFY leaves the test at
    // this point, before any of the pointers is used.
    QVERIFY(label && combo && label2 && list && row);
    QCOMPARE(label->objectName(), QStringLiteral("label"));
    QCOMPARE(label->text(), QStringLiteral("Certification Path"));
    QCOMPARE(combo->objectName(), QStringLiteral("certificationPathView"));
    QCOMPARE(combo->minimumContentsLength(), 3);
    // No chain has been set yet, so the path starts out empty.
    QCOMPARE(combo->count(), 0);
    QCOMPARE(label2->objectName(), QStringLiteral("label_2"));
    QCOMPARE(label2->text(), QStringLiteral("Certificate Information"));
    QCOMPARE(list->objectName(), QStringLiteral("certificateInfoView"));
    QCOMPARE(list->font().pointSize(), 8);
    QVERIFY(list->wordWrap());

    QCOMPARE(row->objectName(), QStringLiteral("hboxLayout"));
    QCOMPARE(row->count(), 2);
    QSpacerItem* spacer = row->itemAt(0)->spacerItem();
    QVERIFY(spacer);
    QCOMPARE(spacer->sizeHint(), QSize(40, 20));
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    auto* buttons = qobject_cast<QDialogButtonBox*>(row->itemAt(1)->widget());
    QVERIFY(buttons);
    QCOMPARE(buttons->objectName(), QStringLiteral("buttonBox"));
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Close);
}

// A standard Close button has the reject role in Qt, so a button box wired in the usual way would
// end the dialog as Rejected. This dialog has to report Accepted instead.
void TestCertificateInfo::closeButtonAccepts()
{
    CertificateInfo viewer;
    viewer.setCertificateChain(m_chain);
    // Must exist before exec(), which blocks in its own event loop until the dialog is closed.
    vutest::ModalAnswerer answerer(QStringLiteral("Close"));
    QCOMPARE(viewer.exec(), int(QDialog::Accepted));
    QVERIFY(answerer.answered());
    QCOMPARE(answerer.seenTitle(), QStringLiteral("Display Certificate Information"));
    QVERIFY(!viewer.isVisible());
}

// An entry reads "organisation (common name)", and those after the first are prefixed with "Issued
// by: ". The prefix goes by position in the chain, not by the certificate itself: the root has it
// as third entry but not when it is the only one.
void TestCertificateInfo::chainListsOneEntryPerCertificate()
{
    CertificateInfo viewer;
    viewer.setCertificateChain(m_chain);

    const QStringList entries = comboTexts(viewer);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0), QStringLiteral("College Hub Services (hub.college.test)"));
    // The intermediate has two organisation names, and the test accepts them in either order.
    QVERIFY2(entries.at(1)
                     == QStringLiteral("Issued by: Chain Test Issuing Second Organisation (Chain Test Issuing CA)")
                 || entries.at(1)
                     == QStringLiteral("Issued by: Second Organisation Chain Test Issuing (Chain Test Issuing CA)"),
             qPrintable(entries.at(1)));
    QCOMPARE(entries.at(2), QStringLiteral("Issued by: Chain Test Root Authority (Chain Test Root CA)"));

    auto* combo = viewer.findChild<QComboBox*>(QStringLiteral("certificationPathView"));
    QCOMPARE(combo->currentIndex(), 0);
    for (int i = 0; i < combo->count(); ++i) {
        QVERIFY(combo->itemIcon(i).isNull());
        QVERIFY(!combo->itemData(i).isValid());
    }
    // The server's details show without any selection by the user.
    const QStringList lines = detailLines(viewer);
    // Six subject lines, one blank line and six issuer lines make 13.
    QCOMPARE(lines.size(), 13);
    QCOMPARE(lines.at(5), QStringLiteral("Common Name: hub.college.test"));

    // A second chain replaces the first one entirely.
    viewer.setCertificateChain({ m_chain.at(2) });
    QCOMPARE(comboTexts(viewer), QStringList { "Chain Test Root Authority (Chain Test Root CA)" });
    QCOMPARE(detailLines(viewer).at(5), QStringLiteral("Common Name: Chain Test Root CA"));
}

// Each row gives a chain index and the full list of lines expected for it. Attributes that the
// certificate lacks keep their label with nothing after it, so the line positions are the same for
// each certificate.
void TestCertificateInfo::detailsOfEachCertificate_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("lines");

    // The issuer here is the intermediate with its two organisations, whose order isn't fixed in
    // the table. The "%1" stands in for them until the test function fills it in.
    QTest::newRow("the server's certificate names every attribute and its issuer")
        << 0
        << QStringList { "Organization: College Hub Services",
                         "Subunit: Hub Operations",
                         "Country: NZ",
                         "Locality: Christchurch",
                         "State/Province: Canterbury",
                         "Common Name: hub.college.test",
                         "",
                         "Issuer Organization: %1",
                         "Issuer Unit Name: Issuing Unit",
                         "Issuer Country: NZ",
                         "Issuer Locality: ",
                         "Issuer State/Province: ",
                         "Issuer Common Name: Chain Test Issuing CA" };
    // Subject and issuer are the same in a self-signed certificate, so the last six values repeat
    // the first six.
    QTest::newRow("the self-signed root shows absent attributes as empty values")
        << 2
        << QStringList { "Organization: Chain Test Root Authority",
                         "Subunit: ",
                         "Country: NZ",
                         "Locality: ",
                         "State/Province: ",
                         "Common Name: Chain Test Root CA",
                         "",
                         "Issuer Organization: Chain Test Root Authority",
                         "Issuer Unit Name: ",
                         "Issuer Country: NZ",
                         "Issuer Locality: ",
                         "Issuer State/Province: ",
                         "Issuer Common Name: Chain Test Root CA" };
}

void TestCertificateInfo::detailsOfEachCertificate()
{
    QFETCH(int, index);
    QFETCH(QStringList, lines);

    CertificateInfo viewer;
    viewer.setCertificateChain(m_chain);
    // Chosen the way the user chooses: through the combo box.
    auto* combo = viewer.findChild<QComboBox*>(QStringLiteral("certificationPathView"));
    // QComboBox signals a change only when the index differs from the current one, and setting the
    // chain already selects 0. For index 0 the selection therefore goes to 1 and back to 0; for
    // index 2 it stays at 0 and then moves to 2.
    combo->setCurrentIndex(index == 0 ? 1 : 0);
    combo->setCurrentIndex(index);

    // Taken from the certificate itself, so that the expected text follows whatever order Qt
    // returns the names in.
    const QString issuerOrganisations = m_chain.at(index).issuerInfo(QSslCertificate::Organization).join(' ');
    for (QString& line : lines) {
        if (line == QLatin1String("Issuer Organization: %1"))
            line = line.arg(issuerOrganisations);
    }
    QCOMPARE(detailLines(viewer), lines);
}

void TestCertificateInfo::twoOrganisationNamesAreJoinedByOneBlank()
{
    CertificateInfo viewer;
    viewer.setCertificateChain(m_chain);
    viewer.findChild<QComboBox*>(QStringLiteral("certificationPathView"))->setCurrentIndex(1);

    const QStringList lines = detailLines(viewer);
    QCOMPARE(lines.size(), 13);
    const QStringList bothOrders { "Organization: Chain Test Issuing Second Organisation",
                                   "Organization: Second Organisation Chain Test Issuing" };
    QVERIFY2(bothOrders.contains(lines.at(0)), qPrintable(lines.at(0)));
    QCOMPARE(lines.at(1), QStringLiteral("Subunit: Issuing Unit"));
    QCOMPARE(lines.at(5), QStringLiteral("Common Name: Chain Test Issuing CA"));
    QCOMPARE(lines.at(12), QStringLiteral("Issuer Common Name: Chain Test Root CA"));

    // The server's certificate was issued by the intermediate: both organisations again.
    viewer.findChild<QComboBox*>(QStringLiteral("certificationPathView"))->setCurrentIndex(0);
    const QString issuerLine = detailLines(viewer).at(7);
    QVERIFY2(issuerLine == QStringLiteral("Issuer Organization: Chain Test Issuing Second Organisation")
                 || issuerLine == QStringLiteral("Issuer Organization: Second Organisation Chain Test Issuing"),
             qPrintable(issuerLine));
}

// Guards against building texts with chained QString::arg calls, which would treat a name as a
// template. With "Issued by: %1 (%2)", filling in "100%2 Assured" first and "%1 host" second would
// give "Issued by: 100%1 host Assured (%1 host)".
void TestCertificateInfo::percentSignsInNamesStayAsTheyAre()
{
    const QList<QSslCertificate> percent = load(QStringLiteral("percent.pem"));
    QCOMPARE(percent.size(), 1);
    CertificateInfo viewer;
    // The certificate goes second so that its names pass through the "Issued by: " form as well as
    // the detail lines.
    viewer.setCertificateChain({ m_chain.at(0), percent.at(0) });

    QCOMPARE(comboTexts(viewer).at(1), QStringLiteral("Issued by: 100%2 Assured (%1 host)"));
    viewer.findChild<QComboBox*>(QStringLiteral("certificationPathView"))->setCurrentIndex(1);
    const QStringList lines = detailLines(viewer);
    QCOMPARE(lines.at(0), QStringLiteral("Organization: 100%2 Assured"));
    QCOMPARE(lines.at(5), QStringLiteral("Common Name: %1 host"));
}

// The combo box can't offer such an index while the chain is loaded, so the slot is called
// directly. Of the values, 3 is the first past the end of the chain and -1 is what QComboBox
// reports when nothing is selected.
void TestCertificateInfo::indexOutsideTheChainShowsNoDetails()
{
    CertificateInfo viewer;
    viewer.setCertificateChain(m_chain);
    QCOMPARE(detailLines(viewer).size(), 13);

    for (int index : { 3, -1, 1000 }) {
        // The slot is looked up by name and argument type at run time; invokeMethod returns false
        // if either no longer matches. Viewer and test share a thread, so the call has finished
        // when the list is read.
        QVERIFY(QMetaObject::invokeMethod(&viewer, "updateCertificateInfo", Q_ARG(int, index)));
        QVERIFY2(detailLines(viewer).isEmpty(), qPrintable(QString::number(index)));
        // Refills the list, so that the next bad index has something to clear and an empty list
        // can't be left over from the previous round.
        QVERIFY(QMetaObject::invokeMethod(&viewer, "updateCertificateInfo", Q_ARG(int, 2)));
        QCOMPARE(detailLines(viewer).size(), 13);
    }
}

// Tries the empty chain on a new viewer and again after a full one. The second case is the telling
// one, since there the old entries and details must be removed.
void TestCertificateInfo::emptyChainEmptiesBothViews()
{
    CertificateInfo viewer;
    viewer.setCertificateChain({});
    QVERIFY(comboTexts(viewer).isEmpty());
    QVERIFY(detailLines(viewer).isEmpty());

    viewer.setCertificateChain(m_chain);
    QCOMPARE(comboTexts(viewer).size(), 3);
    viewer.setCertificateChain({});
    QVERIFY(comboTexts(viewer).isEmpty());
    QVERIFY(detailLines(viewer).isEmpty());
}

// The .moc file is included at the end because the Q_OBJECT class is defined in this source file,
// and the generated code needs its full definition.
VU_TEST_MAIN(TestCertificateInfo)
#include "tst_certificateinfo.moc"
