/*
 * Delivers hostile markup samples to the dictionary editor as the server would and checks that
 * they are displayed as literal characters. The data function pairs three places with the sample
 * names, and the test plays one pair: the name travels in a begin-edit message, the two query
 * texts in a test query response. Both branches fill the same two locals, the text read from the
 * widget and whether it still painted and answered, so the closing checks are shared.
 */
#include "DictEditRig.h"
#include "support/HostileMarkup.h"
#include "support/ModalAnswerer.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QtTest>

using vutest::DictEditRig;
using vutest::HostileMarkup;

// The dictionary editor's places that show the server's words: the dictionary's name and
// the answer to a test query, as the server sends them.
class DictEditServerTextTest : public QObject
{
    Q_OBJECT
private slots:
    void serverWordsShowAsText_data();
    void serverWordsShowAsText();
};

void DictEditServerTextTest::serverWordsShowAsText_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("markup");
    for (const char* place : { "dictionary name", "query result", "query failure" }) {
        for (const QString& name : HostileMarkup::names())
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(place), name))) << place << name;
    }
}

void DictEditServerTextTest::serverWordsShowAsText()
{
    QFETCH(QString, place);
    QFETCH(QString, markup);
    HostileMarkup hostile;
    QVERIFY(hostile.isReady());
    // The message fields hold bytes, so the sample is narrowed to Latin-1 here, while the final
    // check compares with the full string. A sample must therefore fit Latin-1 to match.
    const std::string text = hostile.text(markup).toLatin1().toStdString();

    DictEditRig rig;
    QString shown;
    bool answered = false;
    if (place == QLatin1String("dictionary name")) {
        dictedit::BeginDictionaryEdit edit;
        edit.set_dict_name(text);
        rig.beginEdit(edit);
        auto* label = rig.find<QLabel>("dictName");
        shown = vutest::shownText(label);
        answered = vutest::paintAndAnswer(rig.page.get());
    } else {
        dictedit::Envelope envelope;
        dictedit::TestQueryResponse* response = envelope.mutable_test_query_response();
        response->set_success(place == QLatin1String("query result"));
        // Result and error carry the same text, so the check holds whichever of them the page
        // shows.
        response->set_result(text);
        response->set_error(text);
        // Set up before the message is received, because the box has to be answered by the time
        // receive returns; the check after it does not wait.
        vutest::ModalAnswerer answer([&](QWidget* modal) {
            shown = vutest::shownWidgetText(modal);
            answered = vutest::paintAndAnswer(modal);
            vutest::ModalAnswerer::pressButton(modal, QStringLiteral("OK"));
        });
        rig.receive(envelope);
        QVERIFY(answer.answered());
    }
    QVERIFY2(shown.contains(hostile.text(markup)), qPrintable(shown));
    QVERIFY(answered);
    QVERIFY(!hostile.baitOpened());
}

VU_TEST_MAIN(DictEditServerTextTest)
#include "tst_dicteditservertext.moc"
