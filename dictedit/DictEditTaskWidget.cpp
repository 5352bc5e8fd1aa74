/*
 * Edits a data dictionary over one channel: the server's begin_edit fills the page, the user
 * changes sources in a single shared set of editor widgets, and an edit_complete message saves or
 * cancels. m_sources owns the records by name and m_currentSource points at the one on screen. Its
 * newest texts live in the widgets until storeEditor writes them back, so a source has to be
 * stored before another is shown. markSent records the state that unsavedChanges later compares
 * with. When the channel closes, channelEnded passes that on or, with changes unsaved, keeps the
 * page for reading.
 */
#include "dictedit/DictEditTaskWidget.h"

#include "ui_DictEditTaskWidget.h"

#include "base/DeferredModals.h"
#include "base/ModalDialog.h"
#include "base/ServerText.h"
#include "base/SettingsKeys.h"
#include "base/UiHelpers.h"
#include "connection/AppTranceiver.h"
#include "connection/EnvelopeDispatcher.h"
#include "connection/EnvelopeScan.h"
#include "connection/Latin1Refusal.h"
#include "connection/ProtocolUtil.h"
#include "dictedit/DictEditTestDialog.h"
#include "dictedit/Highlighter.h"

#include "dictedit.pb.h"

#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>

#include <google/protobuf/descriptor.h>

#include <algorithm>

namespace {

// Built on first use and shared by all pages: the lambda fills a local policy that stays constant
// afterwards. The trace logs a message's field name, not its contents.
const EnvelopeDispatcher::Policy& dictEditPolicy()
{
    static const EnvelopeDispatcher::Policy policy = [] {
        EnvelopeDispatcher::Policy p;
        p.trace = [](const google::protobuf::FieldDescriptor& field) {
            qDebug() << "dictedit message received message type:" << QString::fromStdString(field.name());
        };
        p.noHandlerLevel = QtDebugMsg;
        p.noHandlerText = "No 'dictedit' message handler found for";
        p.parseFailureLevel = QtWarningMsg;
        p.parseFailureText = "DictEditTaskWidget::processRawMessage() - Unable to parse envelope";
        return p;
    }();
    return policy;
}

} // namespace

// Wires widgets and channel first and sends the handshake last, so the handlers are in place when
// the server answers. With a null tranceiver the page is still built: no channel is connected and
// sendEnvelope drops the handshake.
DictEditTaskWidget::DictEditTaskWidget(AppTranceiver* tranceiver, QWidget* parent)
    : TaskPageWidget(parent)
    , m_ui(new Ui::DictEditTaskWidget)
    , m_tranceiver(tranceiver)
{
    if (tranceiver)
        tranceiver->setParent(this);
    m_modals = new DeferredModals(this);

    m_stackLayout = new QStackedLayout(this);
    m_stackLayout->setStackingMode(QStackedLayout::StackAll);
    auto* container = new QWidget(this);
    m_ui->setupUi(container);
    m_stackLayout->addWidget(container);

    m_highlighter = new Highlighter(m_ui->dataDefinitionEdit->document());

    auto* shadow = new QGraphicsDropShadowEffect(m_ui->pageContainer);
    shadow->setBlurRadius(4);
    shadow->setColor(QColor(0, 0, 0, 50));
    shadow->setOffset(2, 2);
    m_ui->pageContainer->setGraphicsEffect(shadow);

    connect(m_ui->detachButton, &QPushButton::clicked, this, &TaskPageWidget::detachClicked);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &DictEditTaskWidget::cancelClicked);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &DictEditTaskWidget::cancelClicked);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &DictEditTaskWidget::saveClicked);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &DictEditTaskWidget::removeClicked);
    connect(m_ui->addButton, &QPushButton::clicked, this, &DictEditTaskWidget::addClicked);
    connect(m_ui->testButton, &QPushButton::clicked, this, &DictEditTaskWidget::testClicked);
    // Both combo boxes also report changes made by code, so sourceSelected and sourceTypeChanged
    // run in the middle of mh_begin_edit or updateDisplay too. Where that would do harm, a
    // QSignalBlocker holds the signal back.
    connect(m_ui->dataSourceName, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { sourceSelected(index); });
    connect(m_ui->sourceType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { sourceTypeChanged(index); });
    if (tranceiver) {
        connect(tranceiver, &AppTranceiver::disconnected, this, &DictEditTaskWidget::channelEnded);
        connect(tranceiver, &AppTranceiver::rawMessageRcvd, this, &DictEditTaskWidget::processRawMessage);
    }

    dictedit::Envelope envelope;
    dictedit::Handshake* handshake = envelope.mutable_handshake();
    handshake->set_ui_version(Protocol::ClientVersion);
    if (dictedit::Handshake_Type_IsValid(dictedit::Handshake::DICTEDIT))
        handshake->set_type(dictedit::Handshake::DICTEDIT);
    sendEnvelope(envelope);
}

// The records are plain messages outside Qt's parent tree, so the page deletes them itself;
// qDeleteAll on a map deletes its values. m_currentSource points at one of them and must not be
// deleted separately.
DictEditTaskWidget::~DictEditTaskWidget()
{
    releaseChildren();
    qDeleteAll(m_sources);
    delete m_ui;
}

QString DictEditTaskWidget::title() const
{
    return QStringLiteral("Data Dictionary Editor");
}

QString DictEditTaskWidget::acronym() const
{
    return QStringLiteral("DE");
}

void DictEditTaskWidget::setAttached(bool attached)
{
    TaskPageWidget::setAttached(attached);
    // The detach button's icon follows the page's attached property in the style sheet.
    QStyle* style = m_ui->detachButton->style();
    // Qt does not evaluate style sheet selectors again when a property changes; unpolishing and
    // polishing the button forces it.
    style->unpolish(m_ui->detachButton);
    style->polish(m_ui->detachButton);
}

// Limits the sources of a single message; mh_begin_edit applies the same limit again to the sum of
// these and the sources the page holds already.
void DictEditTaskWidget::processRawMessage(const char* data, int dataLength)
{
    // Counted before parsing: the parser alone would make an object of every source.
    const EnvelopeScan::RepeatedField sources { { dictedit::Envelope::kBeginEditFieldNumber,
                                                  dictedit::BeginDictionaryEdit::kDictionarySourcesFieldNumber } };
    // A negative result stands for more than MaxSources entries, and the message is then dropped
    // unparsed.
    if (EnvelopeScan::countEntries(data, dataLength, sources, MaxSources) < 0) {
        refuseEdit();
        return;
    }
    dictedit::Envelope envelope;
    EnvelopeDispatcher::parseAndDispatch(this, envelope, data, dataLength, dictEditPolicy());
}

void DictEditTaskWidget::sendEnvelope(const dictedit::Envelope& envelope)
{
    // The channel is gone; what the page still shows is for reading only.
    if (m_ended)
        return;
    QByteArray bytes;
    if (m_tranceiver && Protocol::serialize(envelope, bytes))
        m_tranceiver->rawMessageSend(bytes);
}

// Fills the page from the server's edit. The order matters: the limit is checked before anything
// changes, the database list is filled before a source is shown that looks its database up in it,
// and markSent comes last.
void DictEditTaskWidget::mh_begin_edit(const google::protobuf::Message& msgBase)
{
    const auto& edit = dynamic_cast<const dictedit::BeginDictionaryEdit&>(msgBase);
    printMessage(edit);
    // m_refused is not reset, so a smaller edit that follows a refused one does not open either.
    if (m_refused) {
        qWarning() << "DictEditTaskWidget::mh_begin_edit() - edit ignored: an earlier edit was refused";
        return;
    }
    // A later edit adds to what the page holds; names it holds already are replaced.
    QSet<QString> added;
    for (const dictedit::DataSource& source : edit.dictionary_sources()) {
        const QString name = Protocol::fromLatin1(source.name());
        if (!m_sources.contains(name))
            added.insert(name);
    }
    // Counts distinct new names, not entries: with A, B and C held, a message bringing B, D and D
    // adds one name and makes four. A refusal at this point leaves the sources and widgets with
    // their earlier contents.
    if (m_sources.size() + added.size() > MaxSources) {
        refuseEdit();
        return;
    }

    // The empty item stands for "no database": showDatabaseControls selects it by its empty text,
    // and a query without a database finds it in updateDisplay.
    m_ui->database->addItem(QString());
    for (const std::string& name : edit.databases())
        m_ui->database->addItem(Protocol::fromLatin1(name));
    // findText gives -1 for a default that is not in the list; the selection then stays as it is.
    const int defaultIndex = m_ui->database->findText(Protocol::fromLatin1(edit.default_database()));
    if (defaultIndex >= 0)
        m_ui->database->setCurrentIndex(defaultIndex);

    ServerText::setPlain(m_ui->dictName, Protocol::fromLatin1(edit.dict_name()));
    m_ui->dictDescEdit->setPlainText(Protocol::fromLatin1(edit.dict_desc()));

    // The message lives no longer than processRawMessage, so each source is copied to the heap;
    // insertDataSources takes the copies over.
    QList<dictedit::DataSource*> sources;
    sources.reserve(edit.dictionary_sources_size());
    for (const dictedit::DataSource& source : edit.dictionary_sources())
        sources.append(new dictedit::DataSource(source));
    insertDataSources(sources);

    if (!m_sources.isEmpty()) {
        // insertDataSources leaves the last source that came on screen. Selecting the first key
        // stores that one and shows the first by name: after B, A, C, source C is stored and A
        // shown. If the first is on screen already, no signal comes and nothing needs to change.
        m_ui->dataSourceName->setCurrentText(m_sources.firstKey());
    } else {
        // With no source there is nothing to edit, but adding stays possible; updateDisplay
        // enables these widgets again, as far as the source allows, once one is added.
        m_ui->descriptionEdit->clear();
        for (QWidget* w : { static_cast<QWidget*>(m_ui->descriptionEdit), static_cast<QWidget*>(m_ui->cacheMode),
                            static_cast<QWidget*>(m_ui->sourceType), static_cast<QWidget*>(m_ui->removeButton),
                            static_cast<QWidget*>(m_ui->databaseLabel), static_cast<QWidget*>(m_ui->database),
                            static_cast<QWidget*>(m_ui->dataDefinitionEdit) })
            w->setEnabled(false);
        m_ui->testButton->hide();
        m_ui->database->setCurrentText(QString());
    }
    // What the server opened is what a change counts against.
    markSent();
}

// Takes ownership of source. It may be deleted before this returns, when its name is held already,
// so the caller must not use the pointer afterwards.
void DictEditTaskWidget::insertDataSource(dictedit::DataSource* source)
{
    insertDataSources({ source });
}

// Takes ownership of the sources: a new name's record goes into m_sources, one whose name is held
// is copied into the held record and deleted. For A, B, A the second A overwrites the first, B's
// edits are stored, and A ends up on screen with the selector listing A and B.
void DictEditTaskWidget::insertDataSources(const QList<dictedit::DataSource*>& sources)
{
    // Every name is known before any definition is shown, so the one left on screen is
    // marked against all of them.
    QStringList names = m_sources.keys();
    for (const dictedit::DataSource* source : sources)
        names << Protocol::fromLatin1(source->name());
    m_highlighter->setKeys(names);

    // Each source is shown and the one before it left (its edits stored), in the order
    // they came, as selecting each in turn would.
    for (dictedit::DataSource* source : sources) {
        // operator[] makes a null entry for a new name, and held refers to that slot, so assigning
        // to it fills the map.
        dictedit::DataSource*& held = m_sources[Protocol::fromLatin1(source->name())];
        if (!held) {
            held = source;
        } else {
            // A name already held (twice in one edit, or in a later one): the held record
            // takes the newer contents in place, so pointers to it stay valid and the
            // selector lists the name once. On screen, it is shown again without storing
            // the editor over the new contents.
            held->CopyFrom(*source);
            delete source;
            if (held == m_currentSource) {
                updateDisplay(nullptr, held);
                continue;
            }
        }
        // Stores the source being left before m_currentSource moves on; the other way round, the
        // old texts would be written into the new record.
        updateDisplay(m_currentSource, held);
        m_currentSource = held;
    }
    listSources();
}

// Rebuilds the selector in the map's key order. clear() and addItems() change the current index
// themselves, and without the blocker sourceSelected would switch sources halfway. The index is
// therefore set explicitly at the end, to -1 when no source is current.
void DictEditTaskWidget::listSources()
{
    QComboBox* selector = m_ui->dataSourceName;
    const QSignalBlocker quiet(selector);
    selector->clear();
    selector->addItems(m_sources.keys());
    selector->setCurrentIndex(m_currentSource ? selector->findText(Protocol::fromLatin1(m_currentSource->name())) : -1);
}

// Can be reached by each oversized message: all are logged, but the widgets are disabled and the
// box is opened once. The cancel button is left out of the list because the box directs the user
// to it. The timer has the page as its context, so no box opens if the page is destroyed first.
void DictEditTaskWidget::refuseEdit()
{
    qWarning() << "DictEditTaskWidget::mh_begin_edit() - edit refused: more than" << MaxSources << "data sources";
    if (m_refused)
        return;
    m_refused = true;
    for (QWidget* w : { static_cast<QWidget*>(m_ui->pageContainer), static_cast<QWidget*>(m_ui->saveButton),
                        static_cast<QWidget*>(m_ui->addButton), static_cast<QWidget*>(m_ui->removeButton),
                        static_cast<QWidget*>(m_ui->testButton) })
        w->setEnabled(false);
    // Not from inside the message handler: the box opens once the handler has returned.
    QTimer::singleShot(0, this, [this] {
        auto* box
            = new QMessageBox(QMessageBox::Critical, QString(), tr("Dictionary Too Large"), QMessageBox::Ok, this);
        box->setInformativeText(tr("The dictionary holds more than %L1 data sources, more than the editor takes, "
                                   "so it was not opened. Cancel ends the edit.")
                                    .arg(MaxSources));
        // open() returns at once, so the box has to delete itself when it closes.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
}

// Run after a removal, so that the highlighter no longer knows the removed name.
void DictEditTaskWidget::refreshHighlighterKeys()
{
    m_highlighter->setKeys(m_sources.keys());
}

// Switches the editor to the chosen source, storing the one it leaves. Both the user's choice and
// a change of index made by code lead here.
void DictEditTaskWidget::sourceSelected(int index)
{
    // When the selector becomes empty the index is -1 and its text empty; no record is found and
    // the editor is left alone.
    dictedit::DataSource* found = m_sources.value(m_ui->dataSourceName->itemText(index));
    if (!found)
        return;
    if (m_ended) {
        // Read-only: nothing is stored, and the source left at the end shows its texts as
        // they were typed.
        updateDisplay(nullptr, found);
        m_currentSource = found;
        // The record holds the Latin-1 form that channelEnded stored, in which other characters
        // are lost; the m_ended texts still have them.
        if (Protocol::fromLatin1(found->name()) == m_endedName) {
            m_ui->descriptionEdit->setPlainText(m_endedDescription);
            m_ui->dataDefinitionEdit->setPlainText(m_endedDefinition);
        }
        // Has to follow updateDisplay, which has just enabled the widgets of an editable source
        // again.
        showReadOnly();
        return;
    }
    // A refusal implies a current source, since without the dictionary description editsSendable
    // has no other texts to check; m_currentSource can be used below without a null test. The
    // blocker keeps the selector's return from running this slot again.
    if (found != m_currentSource && !editsSendable(false)) {
        // The edits stay on screen with their source until the user has changed them.
        const QSignalBlocker blocker(m_ui->dataSourceName);
        m_ui->dataSourceName->setCurrentText(Protocol::fromLatin1(m_currentSource->name()));
        return;
    }
    updateDisplay(m_currentSource, found);
    m_currentSource = found;
}

// The type box lists its items in the order of the Type values, so an index can be compared with
// one directly.
void DictEditTaskWidget::sourceTypeChanged(int index)
{
    showDatabaseControls(index == dictedit::DataSource::QUERY);
}

// Enables by type alone. For a source that is not mutable, updateDisplay narrows this afterwards.
void DictEditTaskWidget::showDatabaseControls(bool query)
{
    m_ui->testButton->setVisible(query);
    m_ui->databaseLabel->setEnabled(query);
    m_ui->database->setEnabled(query);
    if (!query)
        m_ui->database->setCurrentText(QString());
}

// Writes the editor widgets into store, which need not be the current source: sourcesAsShown
// passes a copy. A null or immutable store is left untouched. Texts should have passed
// editsSendable first, because toLatin1 cannot keep characters outside Latin-1.
void DictEditTaskWidget::storeEditor(dictedit::DataSource* store) const
{
    if (!store || !store->is_mutable())
        return;
    store->set_description(Protocol::toLatin1(m_ui->descriptionEdit->toPlainText()));
    const int scope = m_ui->cacheMode->currentIndex();
    // An index that is no value of the enum, such as that of an empty selection, leaves the stored
    // scope as it was; the type below is treated alike.
    if (dictedit::DataSource::CacheScope_IsValid(scope))
        store->set_scope(dictedit::DataSource::CacheScope(scope));
    const int type = m_ui->sourceType->currentIndex();
    if (dictedit::DataSource::Type_IsValid(type))
        store->set_type(dictedit::DataSource::Type(type));
    // A database the list lacks is shown as no item: it stays the source's own
    // until the user picks one.
    if (type != dictedit::DataSource::QUERY)
        store->clear_database();
    else if (m_ui->database->currentIndex() >= 0)
        store->set_database(Protocol::toLatin1(m_ui->database->currentText()));
    store->set_source_string(Protocol::toLatin1(m_ui->dataDefinitionEdit->toPlainText()));
}

// Stores first, then shows, and either pointer may be null to skip its half. saveClicked passes
// the same record twice, which works because of this order: showing first would overwrite the
// edits with the old contents.
void DictEditTaskWidget::updateDisplay(dictedit::DataSource* store, dictedit::DataSource* show)
{
    storeEditor(store);
    if (!show)
        return;
    const bool editable = show->is_mutable();
    m_ui->descriptionEdit->setPlainText(Protocol::fromLatin1(show->description()));
    m_ui->descriptionEdit->setEnabled(editable);
    m_ui->cacheMode->setCurrentIndex(show->scope());
    m_ui->cacheMode->setEnabled(editable);
    // Can run sourceTypeChanged on the spot, which enables the database controls by type alone and
    // may clear the database. The database is therefore set below, after the type.
    m_ui->sourceType->setCurrentIndex(show->type());
    m_ui->sourceType->setEnabled(editable);
    m_ui->removeButton->setEnabled(editable);
    if (show->type() == dictedit::DataSource::QUERY) {
        m_ui->testButton->show();
        m_ui->databaseLabel->setEnabled(true);
        const QString name = Protocol::fromLatin1(show->database());
        const int database = m_ui->database->findText(name);
        // A database missing from the list gives -1, no item. The placeholder then shows its name,
        // and storeEditor keeps the record's own value.
        m_ui->database->setCurrentIndex(database);
        m_ui->database->setPlaceholderText(name);
        m_ui->database->setEnabled(editable);
    } else {
        showDatabaseControls(false);
    }
    m_ui->dataDefinitionEdit->setPlainText(Protocol::fromLatin1(show->source_string()));
    m_ui->dataDefinitionEdit->setEnabled(editable);
}

// Used for test queries, so that a test runs against the database the user sees even when the list
// lacks it.
QString DictEditTaskWidget::shownDatabase() const
{
    // Without an item the box shows the source's own database as its placeholder.
    return m_ui->database->currentIndex() >= 0 ? m_ui->database->currentText() : m_ui->database->placeholderText();
}

// Tells whether the texts on screen fit into Latin-1, and shows the user the first that does not.
// Other sources are not looked at: sourceSelected and addClicked make this check before they leave
// one. Texts of an immutable source are skipped, as they are neither stored nor sent.
bool DictEditTaskWidget::editsSendable(bool withDictionary)
{
    QList<QPair<QString, QString>> texts;
    if (withDictionary)
        texts.append(
            { tr("The dictionary description cannot be sent to the server."), m_ui->dictDescEdit->toPlainText() });
    if (m_currentSource && m_currentSource->is_mutable()) {
        const QString name = Protocol::fromLatin1(m_currentSource->name());
        texts.append({ tr("The description of data source '%1' cannot be sent to the server.").arg(name),
                       m_ui->descriptionEdit->toPlainText() });
        texts.append({ tr("The data definition of data source '%1' cannot be sent to the server.").arg(name),
                       m_ui->dataDefinitionEdit->toPlainText() });
    }
    for (const auto& [refusal, text] : qAsConst(texts)) {
        if (!Protocol::isLatin1(text)) {
            showLatin1Refusal(this, refusal, text);
            return false;
        }
    }
    return true;
}

void DictEditTaskWidget::addClicked()
{
    // The new source is shown at once, which stores the edits of the one left.
    if (!editsSendable(false))
        return;
    // The channel can close while the question is open, deleting the page and the dialog
    // with it; nothing is added then.
    ModalDialog<QInputDialog> dialog(this, this);
    dialog->setWindowTitle(tr("Add New Data Source"));
    dialog->setLabelText(tr("Please enter new data source name."));
    dialog->setTextEchoMode(QLineEdit::Normal);
    dialog->setTextValue(QString());
    dialog->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhLowercaseOnly);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // ownerAlive() has to be asked first: if the page is gone, reading m_ended would touch freed
    // memory.
    if (!dialog.ownerAlive() || m_ended)
        return;
    const QString name = dialog->textValue();
    if (!accepted || name.isEmpty())
        return;
    // The whole name: "$" alone would also match before a final line break.
    static const QRegularExpression letters(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]+")));
    if (!letters.match(name).hasMatch())
        return;
    // Checked after the dialog, since an edit that arrived while it was open may have brought the
    // name. The comparison is case-sensitive: "abc" and "ABC" are two sources.
    if (m_sources.contains(name)) {
        qInfo() << "Data source name already exists";
        return;
    }
    auto* source = new dictedit::DataSource;
    source->set_name(Protocol::toLatin1(name));
    source->set_is_mutable(true);
    // markSent is not called, so the source counts as new in unsavedChanges until the next save.
    insertDataSource(source);
}

// Removes the current source from the page alone; the server learns of it from the next save,
// whose list lacks the source.
void DictEditTaskWidget::removeClicked()
{
    if (!m_currentSource)
        return;
    m_sources.remove(Protocol::fromLatin1(m_currentSource->name()));
    delete m_currentSource;
    // Must be null before removeItem below: that can run sourceSelected, which would otherwise
    // store the editor into the deleted record.
    m_currentSource = nullptr;
    refreshHighlighterKeys();
    m_ui->dataSourceName->removeItem(m_ui->dataSourceName->currentIndex());
}

void DictEditTaskWidget::saveClicked()
{
    if (!editsSendable(true))
        return;
    // Brings the record on screen up to date, as the loop below reads the records and not the
    // widgets.
    updateDisplay(m_currentSource, m_currentSource);
    dictedit::Envelope envelope;
    dictedit::EditComplete* complete = envelope.mutable_edit_complete();
    complete->set_mode(dictedit::EditComplete::SAVE);
    complete->set_dict_desc(Protocol::toLatin1(m_ui->dictDescEdit->toPlainText()));
    for (const dictedit::DataSource* source : qAsConst(m_sources)) {
        // Immutable sources cannot have changed here and are left out of the message.
        if (source->is_mutable())
            *complete->add_mutable_sources() = *source;
    }
    sendEnvelope(envelope);
    markSent();
}

// Closes nothing itself while the channel is open: it sends the cancellation and waits for the
// channel to end. Because markSent leaves no changes, channelEnded then emits disconnected instead
// of keeping the page.
void DictEditTaskWidget::cancelClicked()
{
    // After the channel closed, closing the page is all that is left to do.
    if (m_ended) {
        emit disconnected();
        return;
    }
    dictedit::Envelope envelope;
    envelope.mutable_edit_complete()->set_mode(dictedit::EditComplete::CANCEL);
    sendEnvelope(envelope);
    // Cancelled, the changes are given up: none is unsaved.
    markSent();
}

// Gives each source's serialized contents by name, including edits still in the widgets, without
// storing those edits.
QMap<QString, std::string> DictEditTaskWidget::sourcesAsShown() const
{
    QMap<QString, std::string> shown;
    for (auto it = m_sources.constBegin(); it != m_sources.constEnd(); ++it) {
        // Once the channel has ended, channelEnded has stored the editor into its record, so the
        // records alone are complete.
        if (it.value() != m_currentSource || m_ended) {
            shown.insert(it.key(), it.value()->SerializeAsString());
            continue;
        }
        // storeEditor works on this copy, so merely asking for unsaved changes does not alter the
        // held record.
        dictedit::DataSource edited(*it.value());
        storeEditor(&edited);
        shown.insert(it.key(), edited.SerializeAsString());
    }
    return shown;
}

// Takes the present state as the one without unsaved changes. Both parts are read back through the
// widgets rather than taken from a message, so that line breaks an editor converts do not count as
// the user's changes.
void DictEditTaskWidget::markSent()
{
    m_sentSources = sourcesAsShown();
    m_sentDescription = m_ui->dictDescEdit->toPlainText();
}

// Names what differs from the state of the last markSent, for the log and the user. With A and B
// sent and B and C held now, A is listed as removed, C as new, and B if its contents differ.
QStringList DictEditTaskWidget::unsavedChanges() const
{
    QStringList changes;
    if (m_ui->dictDescEdit->toPlainText() != m_sentDescription)
        changes << tr("the dictionary description");
    const QMap<QString, std::string> shown = sourcesAsShown();
    // A text Latin-1 cannot hold was never sent; stored, it would read as question marks.
    const bool editorOutsideLatin1 = m_currentSource && m_currentSource->is_mutable()
        && !(Protocol::isLatin1(m_ui->descriptionEdit->toPlainText())
             && Protocol::isLatin1(m_ui->dataDefinitionEdit->toPlainText()));
    QStringList names = shown.keys();
    for (auto it = m_sentSources.constBegin(); it != m_sentSources.constEnd(); ++it) {
        if (!shown.contains(it.key()))
            names << it.key();
    }
    // The removed names were appended behind the held ones; sorting puts both into one order.
    std::sort(names.begin(), names.end());
    for (const QString& name : qAsConst(names)) {
        const auto sent = m_sentSources.constFind(name);
        const auto now = shown.constFind(name);
        if (sent == m_sentSources.constEnd())
            changes << tr("data source %1 (new)").arg(name);
        else if (now == shown.constEnd())
            changes << tr("data source %1 (removed)").arg(name);
        else if (*sent != *now || (editorOutsideLatin1 && name == Protocol::fromLatin1(m_currentSource->name())))
            changes << tr("data source %1").arg(name);
    }
    return changes;
}

// Ends the page's work with the server. With nothing unsaved it emits disconnected at once;
// otherwise the page stays, read-only, until cancelClicked emits that signal. A second call does
// nothing.
void DictEditTaskWidget::channelEnded()
{
    if (m_ended)
        return;
    const QStringList changes = unsavedChanges();
    if (changes.isEmpty()) {
        emit disconnected();
        return;
    }
    qInfo().noquote() << "DictEditTaskWidget: the channel closed before these changes were saved:"
                      << changes.join(QStringLiteral(", "));
    if (m_currentSource) {
        // The texts are kept as typed before storeEditor reduces them to Latin-1. Storing is still
        // needed, because from now on sourceSelected leaves a source without storing it.
        m_endedName = Protocol::fromLatin1(m_currentSource->name());
        m_endedDescription = m_ui->descriptionEdit->toPlainText();
        m_endedDefinition = m_ui->dataDefinitionEdit->toPlainText();
        storeEditor(m_currentSource);
    }
    m_ended = true;
    showReadOnly();

    m_unsavedMessage = new QLabel(m_ui->contentBar->parentWidget());
    m_unsavedMessage->setObjectName(QStringLiteral("unsavedMessage"));
    m_unsavedMessage->setWordWrap(true);
    m_unsavedMessage->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The list contains source names that came from the server, so the text is set through
    // ServerText, as the dictionary's name is.
    ServerText::setPlain(m_unsavedMessage,
                         tr("The connection to the server ended before these changes were saved: %1. They stay "
                            "here, read-only, for you to copy; closing the page discards them.")
                             .arg(changes.join(QStringLiteral(", "))));
    m_ui->verticalLayout->insertWidget(m_ui->verticalLayout->indexOf(m_ui->contentBar) + 1, m_unsavedMessage);
}

// The text editors become read-only rather than disabled, so that their text can still be selected
// and copied. The source selector and the close button are left out: the user can still look
// through the sources and then close the page.
void DictEditTaskWidget::showReadOnly()
{
    for (QPlainTextEdit* edit : { m_ui->dictDescEdit, m_ui->descriptionEdit, m_ui->dataDefinitionEdit })
        edit->setReadOnly(true);
    for (QWidget* w : { static_cast<QWidget*>(m_ui->cacheMode), static_cast<QWidget*>(m_ui->sourceType),
                        static_cast<QWidget*>(m_ui->database), static_cast<QWidget*>(m_ui->saveButton),
                        static_cast<QWidget*>(m_ui->cancelButton), static_cast<QWidget*>(m_ui->addButton),
                        static_cast<QWidget*>(m_ui->removeButton), static_cast<QWidget*>(m_ui->testButton) })
        w->setEnabled(false);
}

// Collects the @@names in the query, asks for their values in a dialog and sends the test when it
// is accepted. The query is captured here, as it was at the click. One without placeholders opens
// the dialog too, with an empty list of names.
void DictEditTaskWidget::testClicked()
{
    QSettings settings;
    settings.beginGroup(SettingsKeys::DictEditTestDataGroup);
    const QString query = m_ui->dataDefinitionEdit->toPlainText();
    if (!Protocol::isLatin1(query)) {
        showLatin1Refusal(this, tr("The query cannot be sent to the server."), query);
        return;
    }

    const auto refuse = [](const QString& text, const QString& informativeText) {
        QMessageBox box(QMessageBox::Critical, QString(), text);
        box.setInformativeText(informativeText);
        box.exec();
    };
    QStringList names;
    QHash<QString, QString> defaults;
    int at = query.indexOf(QLatin1String("@@"));
    while (at >= 0) {
        int end = at + 2;
        // A name ends at the first character that is not a letter. In "a=@@id,@@id" the first mark
        // is at 2, end stops at 6 and the name is "id"; the search goes on from 6 and finds the
        // next mark at 7.
        while (end < query.size() && query.at(end).isLetter())
            ++end;
        const QString name = query.mid(at + 2, end - at - 2);
        if (name.isEmpty()) {
            refuse(tr("Invlaid Data Definition"), tr("Invalid @@key"));
            return;
        }
        if (name.size() > MaxTestNameLength) {
            refuse(tr("Placeholder Too Long"),
                   tr("A @@name of more than %1 letters cannot be tested.").arg(MaxTestNameLength));
            return;
        }
        // The limit counts different names: a repeated one goes into names again but needs no
        // second default. The value offered is the one remembered from an earlier test, or empty.
        if (!defaults.contains(name)) {
            if (defaults.size() == MaxTestNames) {
                refuse(tr("Too Many Placeholders"),
                       tr("A test takes values for at most %1 different @@names.").arg(MaxTestNames));
                return;
            }
            defaults.insert(name, settings.value(name).toString());
        }
        names << name;
        at = query.indexOf(QLatin1String("@@"), end);
    }

    // show() does not block, so the dialog outlives this call. As the page's child it goes with
    // the page if it is still open then.
    auto* dialog = new DictEditTestDialog(names, defaults, this);
    dialog->setModal(true);
    connect(dialog, &QDialog::accepted, this, [this, dialog, names, query] {
        QSettings store;
        store.beginGroup(SettingsKeys::DictEditTestDataGroup);
        dictedit::Envelope envelope;
        dictedit::TestQuery* test = envelope.mutable_test_query();
        test->set_database(Protocol::toLatin1(shownDatabase()));
        test->set_query(Protocol::toLatin1(query));
        // names keeps repetitions, so a placeholder used twice is sent as two pairs with the same
        // value.
        for (const QString& name : names) {
            const QString value = dialog->value(name);
            dictedit::TestQuery::Pair* pair = test->add_values();
            pair->set_key(Protocol::toLatin1(name));
            pair->set_val(Protocol::toLatin1(value));
            store.setValue(name, value);
        }
        // Runs after the new values are stored, so that they are counted towards the limit.
        forgetTestValuesBut(store, names);
        sendEnvelope(envelope);
        // The dialog is still emitting accepted at this point, so its deletion has to wait for the
        // event loop.
        dialog->deleteLater();
    });
    connect(dialog, &QDialog::rejected, dialog, &QObject::deleteLater);
    dialog->show();
}

// Trims the remembered values to MaxRememberedTestValues; store must already be in the test data
// group. Names just used are kept, even if that leaves more than the limit. Two keys too many
// means that the first two others are removed, in the order childKeys lists them and not by age.
void DictEditTaskWidget::forgetTestValuesBut(QSettings& store, const QStringList& names)
{
    const QStringList keys = store.childKeys();
    const QSet<QString> kept(names.cbegin(), names.cend());
    int excess = keys.size() - MaxRememberedTestValues;
    for (const QString& key : keys) {
        if (excess <= 0)
            break;
        if (!kept.contains(key)) {
            store.remove(key);
            --excess;
        }
    }
}

// Shows the result or the error of a test query as it arrives, without matching it to the query
// that was sent.
void DictEditTaskWidget::mh_test_query_response(const google::protobuf::Message& msgBase)
{
    const auto& response = dynamic_cast<const dictedit::TestQueryResponse&>(msgBase);
    // The answer opens from the event loop: the channel goes on being read while it is open.
    if (response.success()) {
        const QString result = Protocol::fromLatin1(response.result());
        qInfo() << "Test result:" << result;
        m_modals->postMessage(QMessageBox::Information, QString(), tr("Query Test Result"), result);
    } else {
        const QString error = Protocol::fromLatin1(response.error());
        qInfo() << "Test failed:" << error;
        m_modals->postMessage(QMessageBox::Critical, QString(), tr("Query Test Failed"), error);
    }
}
