#pragma once

#include "base/TaskPageWidget.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <string>

class AppTranceiver;
class DeferredModals;
class Highlighter;
class QLabel;
class QSettings;
class QStackedLayout;
class QStringList;

namespace google::protobuf {
class Message;
}
namespace dictedit {
class DataSource;
class Envelope;
} // namespace dictedit
namespace Ui {
class DictEditTaskWidget;
}

// The task page in which the user edits one data dictionary of the server: its
// description and its data sources, with test queries run on the server. The server
// opens the edit and answers tests over the page's channel; the page answers with the
// edited mutable sources or a cancellation, and lives until the channel closes. A channel
// that closes on changes made since the last save or cancel was sent leaves the page
// open, read-only, saying which changes were not saved, until the user closes it.
class DictEditTaskWidget : public TaskPageWidget
{
    Q_OBJECT
public:
    // The transceiver becomes the page's child; the page's handshake is sent at once.
    DictEditTaskWidget(AppTranceiver* tranceiver, QWidget* parent = nullptr);
    ~DictEditTaskWidget() override;

    QString title() const override;
    QString acronym() const override;

    // The most data sources one page holds. A college's dictionaries hold some thousands;
    // an edit that would take the page past this is refused, since filling the page holds
    // the GUI thread, and a compressed frame of a few kilobytes can carry millions of
    // empty sources.
    static constexpr int MaxSources = 10000;
    // The most different placeholders a query test asks values for, and the longest name
    // of one. A query names a handful; the test dialog makes a row for each, and each
    // name is kept as a key of the local settings, so a definition of the server's must
    // not make thousands. A definition past either is not tested (the user is told).
    static constexpr int MaxTestNames = 20;
    static constexpr int MaxTestNameLength = 64;
    // The most values the local settings keep for tests: past it, values of names that the
    // test just made does not use are dropped.
    static constexpr int MaxRememberedTestValues = 200;

signals:
    // The page is done: its channel closed with nothing unsaved on it, or the user closed
    // it after its channel had closed on unsaved changes.
    void disconnected();

public slots:
    void setAttached(bool attached) override;

private slots:
    void cancelClicked();
    void saveClicked();
    void removeClicked();
    void addClicked();
    void testClicked();
    void processRawMessage(const char* data, int dataLength);
    void mh_begin_edit(const google::protobuf::Message& msgBase);
    void mh_test_query_response(const google::protobuf::Message& msgBase);

private:
    // Stores the editor's fields into store (when it is mutable), then shows show; either
    // may be null.
    void updateDisplay(dictedit::DataSource* store, dictedit::DataSource* show);
    // Takes ownership of source and makes it the one shown.
    void insertDataSource(dictedit::DataSource* source);
    // Takes ownership of the sources and inserts them in order, each shown and left in
    // turn; the selector and the highlighter's names are rebuilt once, not per source.
    void insertDataSources(const QList<dictedit::DataSource*>& sources);
    // Refuses a begin_edit past MaxSources: logged, and the user told from the event loop.
    // Nothing can be saved afterwards (the server would take the page's few sources for the
    // whole dictionary); cancelling still ends the edit.
    void refuseEdit();
    void sendEnvelope(const dictedit::Envelope& envelope);
    // Keeps at most MaxRememberedTestValues values in the test values' group (store, opened
    // on it), dropping only values of names other than the given ones.
    static void forgetTestValuesBut(QSettings& store, const QStringList& names);
    // The editor's fields into the source, when it is mutable.
    void storeEditor(dictedit::DataSource* store) const;
    // Every source as it would be saved now (the shown one with the editor's fields), each
    // in its encoded form.
    QMap<QString, std::string> sourcesAsShown() const;
    // What the user sent last, by save or cancel, or what the server opened: the state
    // against which a change counts as unsaved.
    void markSent();
    // The sources (and the description) changed since markSent, as the user reads them.
    QStringList unsavedChanges() const;
    // The channel closed: the page goes, or stays read-only with what was not saved.
    void channelEnded();
    // Nothing can be changed or sent any more; the texts can still be read and copied.
    void showReadOnly();
    void sourceSelected(int index);
    void sourceTypeChanged(int index);
    void showDatabaseControls(bool query);
    void refreshHighlighterKeys();
    // Whether the texts that would be stored into the shown source (and, with
    // withDictionary, the dictionary's description) can be written in Latin-1; the first
    // that cannot is named to the user.
    bool editsSendable(bool withDictionary);
    // The database the box shows: its current item, or the shown source's own database
    // when the list lacks it.
    QString shownDatabase() const;
    // Lists the map's names in the selector at once, the current source's name current,
    // without running the selection handler.
    void listSources();

    QStackedLayout* m_stackLayout;
    Ui::DictEditTaskWidget* m_ui;
    QPointer<AppTranceiver> m_tranceiver;
    // Ordered by name, code unit by code unit.
    QMap<QString, dictedit::DataSource*> m_sources;
    dictedit::DataSource* m_currentSource = nullptr;
    Highlighter* m_highlighter;
    // The answers to test queries, shown from the event loop.
    DeferredModals* m_modals = nullptr;
    bool m_refused = false;
    // The sources and the description as last sent or opened (see markSent).
    QMap<QString, std::string> m_sentSources;
    QString m_sentDescription;
    // Set when the channel closed on unsaved changes; the page then only shows them.
    bool m_ended = false;
    // The texts of the source shown when the channel closed, as the editor held them: the
    // stored source has them only in Latin-1.
    QString m_endedName;
    QString m_endedDescription;
    QString m_endedDefinition;
    QLabel* m_unsavedMessage = nullptr;
};
