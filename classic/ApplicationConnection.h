#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

#include "uidlg.pb.h"

class AppTranceiver;
class ClassicApplicationWidget;
class PageHost;
class VuFieldWidget;

namespace google::protobuf {
class Message;
}

// The session of one classic server application on one channel: it greets the server
// with the client's handshake, turns every received screen envelope into calls on the
// application's form page (one handler slot per payload, found by name), and every action
// the page reports into a response envelope stamped with the server's process id.
class ApplicationConnection : public QObject
{
    Q_OBJECT
public:
    // A page hidden by the server and another shown within this time hands over its place.
    static constexpr qint64 HandOverMs = 750;

    // The most a lookup or table from the server may hold: its cells (rows times columns,
    // as its model will have them) and the bytes of its texts. They are counted on the
    // wire before the envelope is parsed: a grid of 4000 rows by 4000 columns of empty
    // texts is 16 KB and would be a model of 16 million cells, and compression lets a
    // frame of a few kilobytes carry millions of entries. A college's largest lookup
    // lists some tens of thousands of records of a few columns; a person has some
    // permitted people with a few categories each.
    struct TableBound
    {
        qint64 cells;
        qint64 textBytes;
    };
    static constexpr TableBound MaxGridLookup { 250000, 16 * 1024 * 1024 };
    static constexpr TableBound MaxTableLookup { 100000, 4 * 1024 * 1024 };
    static constexpr TableBound MaxIdSecTable { 3000, 1024 * 1024 };
    // The most entries of a list whose entries each become a button, an action or a list
    // item: the ring menu's items, a dialog's options, the form bar's tables.
    static constexpr qint64 MaxListEntries = 1000;

    // The session adopts the transceiver (it becomes the transceiver's parent) and shows
    // its form pages on the host, which must outlive it.
    ApplicationConnection(AppTranceiver* tranceiver, PageHost* host, QObject* parent = nullptr);
    ~ApplicationConnection() override;

    quint32 processId() const { return m_processId; }
    QString appName() const { return m_appName; }
    QString menuTitle() const { return m_menuTitle; }
    AppTranceiver* tranceiver() const { return m_tranceiver; }

    // The form page of a window id, created (and put on the task bar) on first use.
    ClassicApplicationWidget* getAppWidget(uint windowId);
    void sendEnvelope(const unsigned int& windowId, Pb::UIEnvelope& envelope);

    static void setFieldId(Pb::FieldId* fieldId, VuFieldWidget* field);
    static void setFieldId(Pb::FieldId* fieldId, unsigned int screenId, const QString& name);
    // Applies a put-field message to the page's field: attributes, colour, then the data,
    // trimmed for every type but character. A field the page lacks is skipped.
    static void putField(ClassicApplicationWidget* page, const Pb::PutField& message);

    // The milliseconds clock of the hide/show hand-over; tests replace it. An empty
    // function restores the steady clock.
    static void setClock(std::function<qint64()> nowMs);

signals:
    void disconnected();
    void printDocument(QString text);
    void viewData(QString title, QByteArray data);

public slots:
    void messageRcvd(const char* data, int dataLength);

private slots:
    void dialogButtonPressed(int buttonValue);
    void dialogCanceled();
    void fieldFocusChanged(VuFieldWidget* previous, VuFieldWidget* current);
    void fieldDropdownClicked(VuFieldWidget* previous, VuFieldWidget* current);
    void ringMenuKeyPressed(bool isChild, int key, VuFieldWidget* currentField);
    void lookupSelected(QString value);
    void idButtonClicked(VuFieldWidget* idField);
    void sendKeypress(VuFieldWidget* field, Pb::Key key);
    void buttonFieldClicked(VuFieldWidget* previous, VuFieldWidget* field);
    void charModeKeyPressed(int character);
    void sendBlobEditFinished(QString result);
    void sendGridLookupFinished(QVariant rowId);

    void mh_create_session(quint32 windowId, const google::protobuf::Message& message);
    void mh_set_title(quint32 windowId, const google::protobuf::Message& message);
    void mh_hide(quint32 windowId, const google::protobuf::Message& message);
    void mh_show(quint32 windowId, const google::protobuf::Message& message);
    void mh_set_status(quint32 windowId, const google::protobuf::Message& message);
    void mh_set_error(quint32 windowId, const google::protobuf::Message& message);
    void mh_beep(quint32 windowId, const google::protobuf::Message& message);
    void mh_p_prompt(quint32 windowId, const google::protobuf::Message& message);
    void mh_clear_rows(quint32 windowId, const google::protobuf::Message& message);
    void mh_set_mode(quint32 windowId, const google::protobuf::Message& message);
    void mh_load_screen(quint32 windowId, const google::protobuf::Message& message);
    void mh_put_field(quint32 windowId, const google::protobuf::Message& message);
    void mh_activate_field(quint32 windowId, const google::protobuf::Message& message);
    void mh_deactivate(quint32 windowId, const google::protobuf::Message& message);
    void mh_set_focus(quint32 windowId, const google::protobuf::Message& message);
    void mh_screen_menu(quint32 windowId, const google::protobuf::Message& message);
    void mh_keyboard_mode(quint32 windowId, const google::protobuf::Message& message);
    void mh_minimize(quint32 windowId, const google::protobuf::Message& message);
    void mh_restore(quint32 windowId, const google::protobuf::Message& message);
    void mh_push_window(quint32 windowId, const google::protobuf::Message& message);
    void mh_pop_window(quint32 windowId, const google::protobuf::Message& message);
    void mh_file_message(quint32 windowId, const google::protobuf::Message& message);
    void mh_load_popup(quint32 windowId, const google::protobuf::Message& message);
    void mh_row_count(quint32 windowId, const google::protobuf::Message& message);
    void mh_lookup_status(quint32 windowId, const google::protobuf::Message& message);
    void mh_navbar_item_list(quint32 windowId, const google::protobuf::Message& message);
    void mh_navbar_current_item(quint32 windowId, const google::protobuf::Message& message);
    void mh_navbar_status(quint32 windowId, const google::protobuf::Message& message);

    // The overlays and lookups of the form page.
    void mh_dialog(quint32 windowId, const google::protobuf::Message& message);
    void mh_end_dialog(quint32 windowId, const google::protobuf::Message& message);
    void mh_table_lookup(quint32 windowId, const google::protobuf::Message& message);
    void mh_id_sec(quint32 windowId, const google::protobuf::Message& message);
    void mh_edit_blob(quint32 windowId, const google::protobuf::Message& message);
    void mh_pause(quint32 windowId, const google::protobuf::Message& message);
    void mh_grid_lookup(quint32 windowId, const google::protobuf::Message& message);

private:
    void processMessage(const char* data, int dataLength);
    // True, after the parse failure's log line and a message to the user, when a lookup,
    // table or list in the envelope is past its bound; nothing of it is then handled.
    bool refuseOversized(const char* data, int dataLength);
    // The page that sent the running response slot's signal, null for any other sender.
    ClassicApplicationWidget* senderPage() const;
    void sendFromPage(ClassicApplicationWidget* page, Pb::UIEnvelope& envelope);
    void loadScreen(quint32 windowId, const Pb::LoadScreen& msg, bool popup);
    // Makes page a window of its own in the place of the detached page.
    void takeDetachedPlace(ClassicApplicationWidget* page, QWidget* detached);
    // Puts a changed field's value into data and clears its modified mark.
    static void addChangedValue(Pb::GenericResponse* response, VuFieldWidget* field);

    quint32 m_processId = 0;
    PageHost* m_host;
    QString m_appName;
    QString m_menuTitle;
    QHash<unsigned int, QPointer<ClassicApplicationWidget>> m_forms;
    bool m_isMenuOpt = false;
    bool m_serverUpdate = false;
    // The envelope whose payloads are being handled, null between envelopes.
    const Pb::UIEnvelope* m_dispatching = nullptr;
    AppTranceiver* m_tranceiver;

    static QPointer<ClassicApplicationWidget> m_hiddenApp;
    static qint64 m_hiddenTime;
};
