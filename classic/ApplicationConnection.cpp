/*
 * Runs one classic application session between a transceiver's channel and the pages of a host.
 * Incoming bytes pass the size check, the parse and the dispatcher, which calls the mh_ handlers;
 * these look up the page of the window id, creating it on first use, and update it. Signals of a
 * page come back to slots that find the page through sender(), build an envelope and send it under
 * that page's window id. m_serverUpdate marks changes the server asked for, so that the focus
 * moves they cause are not reported back. The last hidden page is shared by all sessions, so one
 * application can take over another's place.
 */
#include "classic/ApplicationConnection.h"

#include "base/BusyMouse.h"
#include "base/UiHelpers.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/EnvelopeTables.h"
#include "classic/GridLookupDecoder.h"
#include "classic/PageHost.h"
#include "classic/ScreenStack.h"
#include "classic/VuFieldWidget.h"
#include "connection/AppTranceiver.h"
#include "connection/EnvelopeDispatcher.h"
#include "connection/LifetimeGuard.h"
#include "connection/ProtocolUtil.h"

#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>

#include <google/protobuf/descriptor.h>

namespace {

// Keys under which the busy mouse is set and cleared. The lookup status wait is also ended by
// handlers other than its own: a dialog, a table lookup, a grid lookup or a refused message clears
// it.
const QString kTableLookupBusy = QStringLiteral("tableLookup");
const QString kLookupStatusBusy = QStringLiteral("lookupStatus");
constexpr unsigned int kTableLookupBusyMs = 8000;
constexpr unsigned int kLookupStatusBusyMs = 24000;
const QString kGridLookupBusy = QStringLiteral("gridLookup");
constexpr unsigned int kGridLookupBusyMs = 8000;
// A window of its own without a close button.
constexpr Qt::WindowFlags kDetachedFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
    | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
// Dynamic property in which mh_hide keeps the geometry of a detached page for mh_show to restore.
const char* const kDetachedGeometry = "detachedGeom";

// The session's window id of the envelope being dispatched, for its trace lines.
quint32 tracedWindowId = 0;

// Built once, on the first call, and used for parsing, for dispatching and for the log text of a
// refused message, so that all three agree.
const EnvelopeDispatcher::Policy& classicPolicy()
{
    static const EnvelopeDispatcher::Policy policy = [] {
        EnvelopeDispatcher::Policy p;
        p.lowestFieldNumber = 1000;
        p.passWindowId = true;
        // The callback is given only the field, so the window id reaches it through
        // tracedWindowId, which processMessage sets before it dispatches.
        p.trace = [](const google::protobuf::FieldDescriptor& field) {
            qDebug() << "WindowID:" << tracedWindowId << " Received message type"
                     << QString::fromStdString(field.name());
        };
        return p;
    }();
    return policy;
}

// Milliseconds since the first call, from one timer for all sessions, so that a time noted by one
// session can be compared in another. The first result can be 0, which is why -1 and not 0 stands
// for "nothing hidden".
qint64 steadyNow()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

// The one clock of all sessions, created on first use with steadyNow in it. It returns a
// reference, so that setClock can replace the function in place.
std::function<qint64()>& handOverClock()
{
    static std::function<qint64()> now = steadyNow;
    return now;
}

QString latin1(const std::string& text)
{
    return Protocol::fromLatin1(text);
}

// Sets flag for the lifetime of the guard and restores its previous value afterwards.
class FlagGuard
{
public:
    explicit FlagGuard(bool& flag)
        : m_flag(flag)
        , m_previous(flag)
    {
        m_flag = true;
    }
    // Putting back the former value instead of false keeps the flag set when a guard ends inside
    // the scope of another, as when a handler runs within a handler.
    ~FlagGuard() { m_flag = m_previous; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

} // namespace

// Static, because the page that takes over may belong to another session than the hidden one. The
// QPointer turns null when the hidden page is deleted, and the hand-over is then skipped.
QPointer<ClassicApplicationWidget> ApplicationConnection::m_hiddenApp;
qint64 ApplicationConnection::m_hiddenTime = -1;

ApplicationConnection::ApplicationConnection(AppTranceiver* tranceiver, PageHost* host, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_tranceiver(tranceiver)
{
    // The session owns the transceiver from here on: it is deleted with the session.
    m_tranceiver->setParent(this);
    connect(m_tranceiver, &AppTranceiver::rawMessageRcvd, this, &ApplicationConnection::messageRcvd);
    connect(m_tranceiver, &AppTranceiver::disconnected, this, [this] {
        // The receiver may let the session go at once; the transceiver's code is still running.
        const LifetimeGuard::Frame frame(this);
        emit disconnected();
    });
    m_isMenuOpt = m_tranceiver->m_isMenuOpt;

    // The handshake is the first envelope of the session. It goes out under window id 0, since no
    // page exists yet.
    Pb::UIEnvelope envelope;
    envelope.mutable_handshake()->set_ui_version(Protocol::ClientVersion);
    sendEnvelope(0, envelope);
}

ApplicationConnection::~ApplicationConnection()
{
    // Pages the host has already deleted read as null here. The host gets every remaining page
    // back; a solo page is left to it, while the others are deleted later instead of at once,
    // since code of the page may still be on the call stack.
    for (const QPointer<ClassicApplicationWidget>& page : qAsConst(m_forms)) {
        if (!page)
            continue;
        const bool solo = page->isSoloApp();
        m_host->formRemove(page, solo);
        if (!solo)
            page->deleteLater();
    }
    qDebug() << "Connection destroyed";
}

// Replaces the clock for all sessions; an empty function brings the steady one back. The noted
// hiding time is dropped, because times of two different clocks can't be compared.
void ApplicationConnection::setClock(std::function<qint64()> nowMs)
{
    handOverClock() = nowMs ? std::move(nowMs) : std::function<qint64()>(steadyNow);
    m_hiddenTime = -1;
}

void ApplicationConnection::messageRcvd(const char* data, int dataLength)
{
    // A handler may run a nested event loop in which the channel ends: the session (and its
    // transceiver, whose signal this is) stays until the dispatch is over.
    const LifetimeGuard::Frame frame(this);
    processMessage(data, dataLength);
}

void ApplicationConnection::processMessage(const char* data, int dataLength)
{
    // The size check works on the raw bytes, before the parse, so a refused message is never built
    // as an envelope and none of its fields is dispatched.
    if (refuseOversized(data, dataLength))
        return;
    Pb::UIEnvelope envelope;
    if (!EnvelopeDispatcher::parse(envelope, data, dataLength, classicPolicy()))
        return;
    tracedWindowId = envelope.window_id();
    // Kept from the last envelope that carried one; sendEnvelope puts it on each envelope that
    // goes out.
    if (envelope.has_pid())
        m_processId = envelope.pid();
    // A handler may run a nested event loop in which a further message is processed. Restoring the
    // outer pointer lets the interrupted dispatch still see its own envelope, which mh_pop_window
    // reads. The envelope is a local, so the pointer must not outlast this call.
    const Pb::UIEnvelope* outer = m_dispatching;
    m_dispatching = &envelope;
    EnvelopeDispatcher::dispatch(this, envelope, classicPolicy());
    m_dispatching = outer;
}

// Returns true when the message must be dropped; an empty "what" means that nothing in it was too
// large. The user then sees the reason on the page's error line, and the session goes on.
bool ApplicationConnection::refuseOversized(const char* data, int dataLength)
{
    const EnvelopeTables::Oversized refused = EnvelopeTables::firstOversized(data, dataLength);
    if (refused.what.isEmpty())
        return false;
    qWarning().noquote()
        << QStringLiteral("ApplicationConnection::processMessage() - %1 refused: %2").arg(refused.what, refused.why);
    // Logs the refusal also in the words and at the level of a message that can't be parsed.
    QDebug(classicPolicy().parseFailureLevel).noquote() << classicPolicy().parseFailureText;
    // A lookup that is not coming ends the wait for it.
    BusyMouse::instance()->p_clearBusy(kLookupStatusBusy);
    // The envelope was not parsed, so its window id is not known; the error goes to the page of
    // window 0, which is created if there is none.
    getAppWidget(0)->setErrorText(
        tr("The application sent a %1 too large to show (%2).").arg(refused.userWhat, refused.why));
    return true;
}

// Returns the page of a window id and never makes the caller deal with a missing one: an unknown
// id, or one whose page has been deleted, gets a new page. So any handler that asks for a page,
// even one that only sets a status, can bring a page into being. The signals are connected here,
// once for each page, which the slots rely on when they ask for the sender.
ClassicApplicationWidget* ApplicationConnection::getAppWidget(uint windowId)
{
    if (ClassicApplicationWidget* page = m_forms.value(windowId))
        return page;

    qDebug() << "+++ instanciating widget for window ID:" << windowId;
    ClassicApplicationWidget* page = m_host->newAppWidget(windowId, m_menuTitle, m_isMenuOpt);
    connect(page, &ClassicApplicationWidget::ringMenuKeyPressed, this, &ApplicationConnection::ringMenuKeyPressed);
    connect(page, &ClassicApplicationWidget::dialogButtonPressed, this, &ApplicationConnection::dialogButtonPressed);
    connect(page, &ClassicApplicationWidget::dialogCanceled, this, &ApplicationConnection::dialogCanceled);
    connect(page, &ClassicApplicationWidget::fieldFocusChanged, this, &ApplicationConnection::fieldFocusChanged);
    connect(page, &ClassicApplicationWidget::fieldDropdownClicked, this, &ApplicationConnection::fieldDropdownClicked);
    connect(page, &ClassicApplicationWidget::lookupSelected, this, &ApplicationConnection::lookupSelected);
    connect(page, &ClassicApplicationWidget::idSecButtonClicked, this, &ApplicationConnection::idButtonClicked);
    connect(page, &ClassicApplicationWidget::keyPressed, this, &ApplicationConnection::sendKeypress);
    connect(page, &ClassicApplicationWidget::buttonFieldClicked, this, &ApplicationConnection::buttonFieldClicked);
    connect(page, &ClassicApplicationWidget::charModeKeyPressed, this, &ApplicationConnection::charModeKeyPressed);
    connect(page, &ClassicApplicationWidget::blobEditComplete, this, &ApplicationConnection::sendBlobEditFinished);
    connect(page, &ClassicApplicationWidget::gridLookupComplete, this, &ApplicationConnection::sendGridLookupFinished);
    // Registered before the page is shown or added to the host, so that a request for the same id
    // made from within those calls finds this page and doesn't create a second one.
    m_forms.insert(windowId, page);

    // A page created within HandOverMs of the hiding of a detached one opens as a window in that
    // one's place. With a hiding time of 5000, a clock reading of 5000 + HandOverMs still
    // qualifies and one millisecond more does not. If the hidden page was attached, the new one
    // just goes to the host.
    if (m_hiddenApp && m_hiddenTime >= 0 && handOverClock()() - m_hiddenTime <= HandOverMs
        && !m_hiddenApp->isAttached())
        takeDetachedPlace(page, m_hiddenApp);

    m_host->formAdd(page);
    return page;
}

// Makes the page a window of its own where the detached one is. Changing the parent and the window
// flags hides a widget, so show() has to come after them; the geometry is set before it, so that
// the window appears in its final place.
void ApplicationConnection::takeDetachedPlace(ClassicApplicationWidget* page, QWidget* detached)
{
    page->setParent(nullptr, Qt::Window);
    page->setWindowFlags(kDetachedFlags);
    page->setAttached(false);
    page->setGeometry(detached->geometry());
    page->show();
    page->activateWindow();
    page->setFocus(Qt::OtherFocusReason);
}

// ---- Responses ----

void ApplicationConnection::sendEnvelope(const unsigned int& windowId, Pb::UIEnvelope& envelope)
{
    // The callers fill in only their own part; the pid and the window id are stamped here, on each
    // envelope that leaves the session. An envelope that can't be serialized is not sent.
    envelope.set_pid(m_processId);
    envelope.set_window_id(windowId);
    QByteArray bytes;
    if (Protocol::serialize(envelope, bytes))
        m_tranceiver->rawMessageSend(bytes);
}

// The server knows a field by two things together: its screen, which the widget carries in the
// property "sid", and its name, which is the widget's object name. A widget without the property
// would count as screen 0.
void ApplicationConnection::setFieldId(Pb::FieldId* fieldId, VuFieldWidget* field)
{
    fieldId->set_screen_id(field->property("sid").toInt());
    fieldId->set_field_name(Protocol::toLatin1(field->objectName()));
}

void ApplicationConnection::setFieldId(Pb::FieldId* fieldId, unsigned int screenId, const QString& name)
{
    fieldId->set_screen_id(static_cast<qint32>(screenId));
    fieldId->set_field_name(Protocol::toLatin1(name));
}

// Adds the text of a field only if it was modified, and clears the mark, so that one change is
// reported once. A null field is allowed, and callers pass the previous field unchecked. As the
// mark is cleared here, the response must really be sent afterwards, or the change would be lost
// to the server.
void ApplicationConnection::addChangedValue(Pb::GenericResponse* response, VuFieldWidget* field)
{
    if (!field || !field->isModified())
        return;
    response->set_data(Protocol::toLatin1(field->data()));
    field->resetModified();
}

// Works only inside a slot that a page's signal has called. Called in any other way it gives null,
// and the slots then return without sending.
ClassicApplicationWidget* ApplicationConnection::senderPage() const
{
    return qobject_cast<ClassicApplicationWidget*>(sender());
}

void ApplicationConnection::sendFromPage(ClassicApplicationWidget* page, Pb::UIEnvelope& envelope)
{
    sendEnvelope(page->windowId(), envelope);
}

void ApplicationConnection::dialogButtonPressed(int buttonValue)
{
    ClassicApplicationWidget* page = senderPage();
    if (!page)
        return;
    Pb::UIEnvelope envelope;
    envelope.mutable_dialog_response()->set_response(buttonValue);
    sendFromPage(page, envelope);
}

void ApplicationConnection::dialogCanceled()
{
    qInfo() << "Dialog canceled";
    ClassicApplicationWidget* page = senderPage();
    if (!page)
        return;
    Pb::UIEnvelope envelope;
    // Asking for the mutable part is enough to make it present: the server gets a dialog response
    // without a value, which tells a cancelled dialog from a pressed button.
    envelope.mutable_dialog_response();
    sendFromPage(page, envelope);
}

// The response speaks of two fields at once: the id is that of the field entered, the data that of
// the field left. Leaving a modified field holding "12" for another sends the other's id with the
// data "12"; an unmodified one sends no data. Focus moves made while m_serverUpdate is set are not
// reported, since the server caused them.
void ApplicationConnection::fieldFocusChanged(VuFieldWidget* previous, VuFieldWidget* current)
{
    ClassicApplicationWidget* page = senderPage();
    if (!page || m_serverUpdate || !current)
        return;
    qDebug() << "focus changed from" << (previous ? previous->objectName() : QStringLiteral("[NULL]")) << "to"
             << current->objectName();
    Pb::UIEnvelope envelope;
    Pb::GenericResponse* response = envelope.mutable_generic_response();
    response->set_command(Pb::GenericResponse::VUGUI_CHANGE_FOCUS);
    setFieldId(response->mutable_field_id(), current);
    addChangedValue(response, previous);
    if (response->has_data())
        qDebug() << "  previous data changed to" << latin1(response->data());
    sendFromPage(page, envelope);
}

// Built like a focus change, with the clicked field's id and the left field's data, but sent even
// while m_serverUpdate is set.
void ApplicationConnection::fieldDropdownClicked(VuFieldWidget* previous, VuFieldWidget* current)
{
    ClassicApplicationWidget* page = senderPage();
    if (!page || !current)
        return;
    qDebug() << "Dropdown clicked:" << current->objectName();
    Pb::UIEnvelope envelope;
    Pb::GenericResponse* response = envelope.mutable_generic_response();
    response->set_command(Pb::GenericResponse::VUGUI_DO_TABLE);
    setFieldId(response->mutable_field_id(), current);
    addChangedValue(response, previous);
    sendFromPage(page, envelope);
}

// The key code is sent alike for both kinds of menu; only the command tells a child menu's key
// from a plain one. No field id is set, so a change in the current field travels as data alone.
void ApplicationConnection::ringMenuKeyPressed(bool isChild, int key, VuFieldWidget* currentField)
{
    ClassicApplicationWidget* page = senderPage();
    if (!page)
        return;
    qDebug() << "Ring menu triggered key:" << key;
    Pb::UIEnvelope envelope;
    Pb::GenericResponse* response = envelope.mutable_generic_response();
    response->set_command(isChild ? Pb::GenericResponse::VUGUI_MENU : Pb::GenericResponse::VUGUI_KEY);
    response->set_key_code(key);
    addChangedValue(response, currentField);
    sendFromPage(page, envelope);
}

void ApplicationConnection::lookupSelected(QString value)
{
    ClassicApplicationWidget* page = senderPage();
    if (!page)
        return;
    Pb::UIEnvelope envelope;
    envelope.mutable_table_lookup_response()->set_value(Protocol::toLatin1(value));
    sendFromPage(page, envelope);
}

void ApplicationConnection::idButtonClicked(VuFieldWidget* idField)
{
    ClassicApplicationWidget* page = senderPage();
    if (!page || !idField)
        return;
    Pb::UIEnvelope envelope;
    Pb::GenericResponse* response = envelope.mutable_generic_response();
    response->set_command(Pb::GenericResponse::VUGUI_DO_IDSEC);
    setFieldId(response->mutable_field_id(), idField);
    // The data is sent whether modified or not, and the modified mark stays, so a pending change
    // is still reported by the next response that goes through addChangedValue.
    response->set_data(Protocol::toLatin1(idField->data()));
    response->set_supports_idsec(true);
    sendFromPage(page, envelope);
}

void ApplicationConnection::sendKeypress(VuFieldWidget* field, Pb::Key key)
{
    ClassicApplicationWidget* page = senderPage();
    if (!page)
        return;
    Pb::UIEnvelope envelope;
    Pb::GenericResponse* response = envelope.mutable_generic_response();
    response->set_command(Pb::GenericResponse::VUGUI_KEY);
    response->set_key_code(key);
    // Here the id and the data belong to the same field, unlike in a focus change. Without a field
    // the key goes out alone.
    if (field) {
        setFieldId(response->mutable_field_id(), field);
        addChangedValue(response, field);
    }
    sendFromPage(page, envelope);
}

void ApplicationConnection::buttonFieldClicked(VuFieldWidget* previous, VuFieldWidget* field)
{
    ClassicApplicationWidget* page = senderPage();
    if (!page || !field)
        return;
    Pb::UIEnvelope envelope;
    Pb::GenericResponse* response = envelope.mutable_generic_response();
    // The data is that of the field left, while the id set below is that of the button.
    addChangedValue(response, previous);
    response->set_command(Pb::GenericResponse::VUGUI_BUTTON_PRESSED);
    setFieldId(response->mutable_field_id(), field);
    sendFromPage(page, envelope);
}

void ApplicationConnection::charModeKeyPressed(int character)
{
    ClassicApplicationWidget* page = senderPage();
    if (!page)
        return;
    Pb::UIEnvelope envelope;
    Pb::GenericResponse* response = envelope.mutable_generic_response();
    response->set_command(Pb::GenericResponse::VUGUI_KEY);
    // A typed character travels in the same place and under the same command as a function key,
    // without a field or data.
    response->set_key_code(character);
    sendFromPage(page, envelope);
}

// A null text is a cancelled editor: the answer then carries no blob, so that the server
// keeps the text it has. Any other text, an emptied one included, is sent.
void ApplicationConnection::sendBlobEditFinished(QString result)
{
    ClassicApplicationWidget* page = senderPage();
    if (!page)
        return;
    Pb::UIEnvelope envelope;
    Pb::EditBlobResponse* response = envelope.mutable_edit_blob_response();
    if (!result.isNull())
        response->set_blob(Protocol::toLatin1(result));
    sendFromPage(page, envelope);
}

void ApplicationConnection::sendGridLookupFinished(QVariant rowId)
{
    ClassicApplicationWidget* page = senderPage();
    if (!page)
        return;
    Pb::UIEnvelope envelope;
    Pb::GridLookupResponse* response = envelope.mutable_grid_lookup_response();
    // Without a chosen row the response is sent with no value, so that the server can tell this
    // from a choice of row 0.
    if (rowId.isValid())
        response->set_value(rowId.toInt());
    sendFromPage(page, envelope);
}

// ---- Handlers ----

void ApplicationConnection::mh_create_session(quint32, const google::protobuf::Message& message)
{
    const Pb::CreateSession msg(dynamic_cast<const Pb::CreateSession&>(message));
    m_appName = latin1(msg.app_name());
    const QString path = latin1(msg.menupath());
    // A null title means the host has none for this path, and the former title stays; an empty but
    // non-null title is taken. The title is handed to pages when they are created, so this message
    // has to come before the first one that needs a page.
    const QString title = m_host->menuTitle(path);
    if (!title.isNull())
        m_menuTitle = title;
    qInfo() << "Creating session: channel:" << m_tranceiver->channelId() << " app_name =" << m_appName
            << " Menu item title:" << m_menuTitle << "(path:" << path << ")";
}

void ApplicationConnection::mh_set_title(quint32 windowId, const google::protobuf::Message& message)
{
    const Pb::SetTitle msg(dynamic_cast<const Pb::SetTitle&>(message));
    ClassicApplicationWidget* page = getAppWidget(windowId);
    const QString title = latin1(msg.window_title());
    page->setTitle(msg.screen_id(), title);
    qDebug() << "rcvd: window_title =" << title;
}

void ApplicationConnection::mh_hide(quint32 windowId, const google::protobuf::Message&)
{
    ClassicApplicationWidget* page = getAppWidget(windowId);
    qInfo() << "Channel" << m_tranceiver->channelId() << " Hide";
    if (!m_isMenuOpt) {
        // Only a page that is not hidden already is noted, so a repeated hide neither renews the
        // time nor prolongs the hand-over. Sessions of menu options take no part in this.
        if (!page->isHidden()) {
            m_hiddenTime = handOverClock()();
            m_hiddenApp = page;
        }
        if (!page->isAttached())
            page->setProperty(kDetachedGeometry, page->saveGeometry());
    }
    // The page stays in m_forms, so a later show of the same window id finds it with its contents.
    m_host->formRemove(page, false);
}

void ApplicationConnection::mh_show(quint32 windowId, const google::protobuf::Message&)
{
    // Held by a QPointer because the calls below reach into the host and the window system, and
    // the page may be gone when they return; it is tested again before formAdd.
    QPointer<ClassicApplicationWidget> page = getAppWidget(windowId);
    qInfo() << "Channel" << m_tranceiver->channelId() << " Show";
    // Another page was hidden a moment ago: this one takes its place, in the host if that page was
    // attached, as a window with the same geometry if it was detached. Showing the hidden page
    // itself again is no hand-over and falls to the next case.
    if (m_hiddenTime >= 0 && handOverClock()() - m_hiddenTime <= HandOverMs && m_hiddenApp && m_hiddenApp != page) {
        if (m_hiddenApp->isAttached())
            m_host->reattachForm(page);
        else
            takeDetachedPlace(page, m_hiddenApp);
    } else if (!page->isAttached()) {
        // Brings a detached page back where mh_hide found it. If no geometry was saved, the array
        // is empty and restoreGeometry changes nothing.
        page->restoreGeometry(page->property(kDetachedGeometry).toByteArray());
        page->show();
        page->activateWindow();
        page->setFocus(Qt::OtherFocusReason);
    }
    if (!m_isMenuOpt && page)
        m_host->formAdd(page);
}

void ApplicationConnection::mh_set_status(quint32 windowId, const google::protobuf::Message& message)
{
    const Pb::SetStatus msg(dynamic_cast<const Pb::SetStatus&>(message));
    getAppWidget(windowId)->setStatusText(replaceSpecialKeys(msg.status_text()));
}

void ApplicationConnection::mh_set_error(quint32 windowId, const google::protobuf::Message& message)
{
    const Pb::SetError msg(dynamic_cast<const Pb::SetError&>(message));
    getAppWidget(windowId)->setErrorText(replaceSpecialKeys(msg.error_text()));
}

void ApplicationConnection::mh_beep(quint32, const google::protobuf::Message&)
{
    QApplication::beep();
}

void ApplicationConnection::mh_p_prompt(quint32, const google::protobuf::Message&) { }

void ApplicationConnection::mh_clear_rows(quint32 windowId, const google::protobuf::Message& message)
{
    const Pb::ClearRows msg(dynamic_cast<const Pb::ClearRows&>(message));
    // Clearing rows may move the focus, which must not go back to the server as the user's doing.
    FlagGuard guard(m_serverUpdate);
    getAppWidget(windowId)->clearRows(msg.first_row(), msg.last_row());
}

void ApplicationConnection::mh_set_mode(quint32, const google::protobuf::Message&) { }

void ApplicationConnection::mh_load_screen(quint32 windowId, const google::protobuf::Message& message)
{
    loadScreen(windowId, dynamic_cast<const Pb::LoadScreen&>(message), false);
}

void ApplicationConnection::mh_load_popup(quint32 windowId, const google::protobuf::Message& message)
{
    // A popup has the fields of a screen; read it as one.
    Pb::LoadScreen msg;
    // The wire format holds field numbers and no message name, so the bytes of one type can be
    // read as the other as long as both use the same numbers and types for their fields.
    msg.ParseFromString(dynamic_cast<const Pb::LoadPopup&>(message).SerializeAsString());
    loadScreen(windowId, msg, true);
}

void ApplicationConnection::loadScreen(quint32 windowId, const Pb::LoadScreen& msg, bool popup)
{
    FlagGuard guard(m_serverUpdate);
    const char* const name = popup ? "ApplicationConnection::mh_load_popup" : "ApplicationConnection::mh_load_screen";
    QPointer<ClassicApplicationWidget> page;
    // A popup gets its page even if no screen data came with it; for a plain screen the page is
    // created only once there is something to render.
    if (popup)
        page = getAppWidget(windowId);
    const QByteArray screen = QByteArray::fromStdString(msg.screen());
    if (screen.isEmpty()) {
        if (popup)
            qCritical() << "Received no UI data";
        else
            qDebug() << "Received no UI data";
        return;
    }
    // -1 stands for "no position given", for the row as for the column. Values below it are
    // brought back to -1: a row of -5 becomes -1, while 0 stays a real position.
    int row = -1;
    if (msg.has_row() && msg.row() != -1) {
        row = msg.row();
        if (row < -1) {
            qCritical().noquote() << name << "- msg.row() < 0 ... adjusting";
            row = -1;
        }
    }
    int column = -1;
    if (msg.has_column() && msg.column() != -1) {
        column = msg.column();
        if (column < -1) {
            if (popup)
                qDebug().noquote() << name << "- msg.column() < 0 ... ignored";
            else
                qDebug().noquote() << name << "- msg.column() < -1 ... ignored";
            column = -1;
        }
    }
    if (!page)
        page = getAppWidget(windowId);
    // Screen data that can't be rendered is only logged; the session goes on with the page.
    if (!page->renderUi(screen, msg.screen_id(), popup, row, column))
        qDebug().noquote() << QStringLiteral("%1() - Failed to generate valid screen from UI data").arg(name);
}

// Applies just the parts the message carries, so a message with only a colour leaves the text as
// it is. A field the page doesn't have is skipped.
void ApplicationConnection::putField(ClassicApplicationWidget* page, const Pb::PutField& message)
{
    VuFieldWidget* field
        = page->getField(message.field_id().screen_id(), latin1(message.field_id().field_name()), false);
    if (!field)
        return;
    // Either of the two is enough; the one missing is then passed with its protocol default, not
    // with the field's present value.
    if (message.has_attribute_mask() || message.has_data_type())
        field->setDisplayAttributes(message.attribute_mask(), static_cast<VuFieldColumnType>(message.data_type()));
    if (message.has_color())
        field->setColor(latin1(message.color()));
    if (message.has_data()) {
        const QString data = latin1(message.data());
        // Character fields keep their blanks, as these may be part of the text; for other types "
        // 12 " is shown as "12".
        field->setData(message.data_type() == VuFieldWidget::VUGUI_CHAR ? data : data.trimmed());
    }
}

void ApplicationConnection::mh_put_field(quint32 windowId, const google::protobuf::Message& message)
{
    putField(getAppWidget(windowId), dynamic_cast<const Pb::PutField&>(message));
}

void ApplicationConnection::mh_activate_field(quint32 windowId, const google::protobuf::Message& message)
{
    const Pb::ActivateField msg(dynamic_cast<const Pb::ActivateField&>(message));
    ClassicApplicationWidget* page = getAppWidget(windowId);
    const bool activate = msg.activate();
    const bool previous = m_serverUpdate;
    // Only a deactivation is silenced. When a field is activated the flag stays as it was, so the
    // focus change this brings about is normally reported to the server through fieldFocusChanged.
    if (!activate)
        m_serverUpdate = true;
    page->activateField(msg.field_id().screen_id(), latin1(msg.field_id().field_name()), latin1(msg.comment()),
                        activate);
    m_serverUpdate = previous;
}

void ApplicationConnection::mh_deactivate(quint32 windowId, const google::protobuf::Message&)
{
    FlagGuard guard(m_serverUpdate);
    getAppWidget(windowId)->deactivateAllFields();
}

void ApplicationConnection::mh_set_focus(quint32 windowId, const google::protobuf::Message& message)
{
    const Pb::SetFocus msg(dynamic_cast<const Pb::SetFocus&>(message));
    // The server chose this field itself; without the flag, fieldFocusChanged would send the same
    // focus back to it.
    FlagGuard guard(m_serverUpdate);
    getAppWidget(windowId)->setFocusOnField(msg.field_id().screen_id(), latin1(msg.field_id().field_name()));
}

void ApplicationConnection::mh_screen_menu(quint32 windowId, const google::protobuf::Message& message)
{
    const Pb::ScreenMenu msg(dynamic_cast<const Pb::ScreenMenu&>(message));
    getAppWidget(windowId)->setMenu(msg);
}

void ApplicationConnection::mh_keyboard_mode(quint32 windowId, const google::protobuf::Message& message)
{
    const Pb::KeyboardMode msg(dynamic_cast<const Pb::KeyboardMode&>(message));
    // The cast relies on KeyboardMode having the same numbers as the modes of the protocol, so the
    // two must be changed together.
    getAppWidget(windowId)->setKeyboardMode(static_cast<ClassicApplicationWidget::KeyboardMode>(msg.mode()));
}

void ApplicationConnection::mh_minimize(quint32, const google::protobuf::Message&) { }

void ApplicationConnection::mh_restore(quint32, const google::protobuf::Message&) { }

void ApplicationConnection::mh_push_window(quint32 windowId, const google::protobuf::Message&)
{
    FlagGuard guard(m_serverUpdate);
    ClassicApplicationWidget* page = getAppWidget(windowId);
    // False means that the stack of saved screens is full and the present screen was not saved.
    if (page->pushScreen())
        return;
    // Refused as a message too large is: in the log and on the error line; the page goes on.
    qWarning().noquote() << QStringLiteral(
                                "ApplicationConnection::processMessage() - push window refused: more than %1 "
                                "saved screens")
                                .arg(ScreenStack::MaxDepth);
    page->setErrorText(tr("The application opened more than %1 windows over one another; closing the further ones "
                          "does not bring back what they covered.")
                           .arg(ScreenStack::MaxDepth));
}

void ApplicationConnection::mh_pop_window(quint32 windowId, const google::protobuf::Message&)
{
    {
        // The inner block ends the flag with the pop, before the status is set again.
        FlagGuard guard(m_serverUpdate);
        getAppWidget(windowId)->popScreen();
    }
    // The status of the same envelope was handled before the pop (by field order) and the
    // pop restored the one saved with the screen: the server's newer word is shown.
    if (m_dispatching && m_dispatching->has_set_status())
        mh_set_status(windowId, m_dispatching->set_status());
}

void ApplicationConnection::mh_file_message(quint32, const google::protobuf::Message& message)
{
    const Pb::FileMessage msg(dynamic_cast<const Pb::FileMessage&>(message));
    const QString name = latin1(msg.name());
    // The name decides the way of the contents: "prn" is a document to print and goes out as
    // Latin-1 text, anything else goes to the viewer as the unchanged bytes, which need not be
    // text.
    if (name == QLatin1String("prn"))
        emit printDocument(latin1(msg.file()));
    else
        emit viewData(name, QByteArray::fromStdString(msg.file()));
}

void ApplicationConnection::mh_row_count(quint32 windowId, const google::protobuf::Message& message)
{
    const Pb::RowCount msg(dynamic_cast<const Pb::RowCount&>(message));
    getAppWidget(windowId)->formbarSetRowCount(msg.current(), msg.maximum());
}

void ApplicationConnection::mh_lookup_status(quint32, const google::protobuf::Message& message)
{
    const Pb::LookupStatus msg(dynamic_cast<const Pb::LookupStatus&>(message));
    // The wait normally ends with an inactive status; the time limit given here covers the case
    // that nothing more comes.
    if (msg.is_active())
        BusyMouse::instance()->p_setBusy(kLookupStatusBusy, kLookupStatusBusyMs);
    else
        BusyMouse::instance()->p_clearBusy(kLookupStatusBusy);
}

void ApplicationConnection::mh_navbar_item_list(quint32 windowId, const google::protobuf::Message& message)
{
    const Pb::NavBarItemList msg(dynamic_cast<const Pb::NavBarItemList&>(message));
    getAppWidget(windowId)->formbarSetTableList(msg);
}

void ApplicationConnection::mh_navbar_current_item(quint32 windowId, const google::protobuf::Message& message)
{
    const Pb::NavBarCurrentItem msg(dynamic_cast<const Pb::NavBarCurrentItem&>(message));
    getAppWidget(windowId)->formbarSetCurrentTable(msg.index());
}

void ApplicationConnection::mh_navbar_status(quint32 windowId, const google::protobuf::Message& message)
{
    const Pb::NavBarStatus msg(dynamic_cast<const Pb::NavBarStatus&>(message));
    getAppWidget(windowId)->formbarSetNavEnabled(msg.is_enabled());
}

void ApplicationConnection::mh_dialog(quint32 windowId, const google::protobuf::Message& message)
{
    // The user has to answer the dialog, so the wait for a lookup ends before it shows.
    BusyMouse::instance()->p_clearBusy(kLookupStatusBusy);
    const Pb::Dialog msg(dynamic_cast<const Pb::Dialog&>(message));
    getAppWidget(windowId)->showDialog(msg);
}

void ApplicationConnection::mh_end_dialog(quint32 windowId, const google::protobuf::Message&)
{
    getAppWidget(windowId)->closeDialog();
}

void ApplicationConnection::mh_table_lookup(quint32 windowId, const google::protobuf::Message& message)
{
    // The lookup's own wait starts before the status wait ends, so that there is no moment between
    // the two without a busy mouse. It is held until the page has taken the items; the user's
    // choice comes back later through lookupSelected.
    BusyMouse::instance()->p_setBusy(kTableLookupBusy, kTableLookupBusyMs);
    BusyMouse::instance()->p_clearBusy(kLookupStatusBusy);
    const Pb::TableLookup msg(dynamic_cast<const Pb::TableLookup&>(message));
    ClassicApplicationWidget* page = getAppWidget(windowId);
    QStringList items;
    for (const std::string& item : msg.item())
        items << latin1(item);
    page->setTableLookup(items);
    BusyMouse::instance()->p_clearBusy(kTableLookupBusy);
}

void ApplicationConnection::mh_id_sec(quint32 windowId, const google::protobuf::Message& message)
{
    const Pb::IdSec msg(dynamic_cast<const Pb::IdSec&>(message));
    getAppWidget(windowId)->showIdSecurity(msg);
}

void ApplicationConnection::mh_edit_blob(quint32 windowId, const google::protobuf::Message& message)
{
    const Pb::EditBlob msg(dynamic_cast<const Pb::EditBlob&>(message));
    // The page answers through sendBlobEditFinished, where a null text means that the editor was
    // cancelled.
    getAppWidget(windowId)->editBlob(msg.field_id().screen_id(), latin1(msg.field_id().field_name()), msg.readonly(),
                                     latin1(msg.blob()));
}

void ApplicationConnection::mh_pause(quint32 windowId, const google::protobuf::Message& message)
{
    const Pb::Pause msg(dynamic_cast<const Pb::Pause&>(message));
    getAppWidget(windowId)->showPausePopup(replaceSpecialKeys(msg.message()));
}

void ApplicationConnection::mh_grid_lookup(quint32 windowId, const google::protobuf::Message& message)
{
    // Covers the decoding as well as the page's building of the grid, and starts before the status
    // wait ends, as for a table lookup. The chosen row comes back through sendGridLookupFinished.
    BusyMouse::instance()->p_setBusy(kGridLookupBusy, kGridLookupBusyMs);
    BusyMouse::instance()->p_clearBusy(kLookupStatusBusy);
    ClassicApplicationWidget* page = getAppWidget(windowId);
    const Pb::GridLookup msg(dynamic_cast<const Pb::GridLookup&>(message));
    const GridLookupDecoder::Result lookup = GridLookupDecoder::decode(msg);
    // The page owns the model from here, whether it shows the lookup or not.
    page->gridLookup(lookup.title, lookup.model, lookup.hiddenColumns);
    BusyMouse::instance()->p_clearBusy(kGridLookupBusy);
}
