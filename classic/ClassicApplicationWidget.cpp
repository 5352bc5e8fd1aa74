/*
 * Builds the page of one form window and ties its parts together: form bar, grid, renderer,
 * overlays, screen stack and key router all work on one shared FormPageState, and most calls here
 * pass straight to one of them. The page itself handles what crosses those parts: the title shown,
 * the choice of help address, and the current field. Signals of adopted fields come in through
 * slots that find the field by sender(), update the shared state and go out again as the page's
 * own signals. Key presses reach the key router through an event filter on each adopted field.
 */
#include "classic/ClassicApplicationWidget.h"

#include "base/BusyMouse.h"
#include "base/ServerText.h"
#include "base/StyleManager.h"
#include "base/UiHelpers.h"
#include "classic/FormBar.h"
#include "classic/FormPageState.h"
#include "classic/KeyRouter.h"
#include "classic/PageGrid.h"
#include "classic/PageOverlays.h"
#include "classic/PaintedDropShadow.h"
#include "classic/RingMenuWidget.h"
#include "classic/ScreenRenderer.h"
#include "classic/ScreenStack.h"
#include "classic/TableLookupDialog.h"
#include "classic/VuFieldWidget.h"
#include "ui_ClassicApplicationWidget.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QStyle>

namespace {

// The ring menu key that a solo page answers itself by asking for help, provided the page has a
// help address; otherwise it is reported like any other key.
constexpr int kHelpKey = 2020;
constexpr int kHighlightDebounceMs = 200;

} // namespace

ClassicApplicationWidget::ClassicApplicationWidget(unsigned int windowId, const QString& appName, bool soloApp,
                                                   QWidget* parent)
    : TaskPageWidget(parent)
    , m_windowId(windowId)
    , m_soloApp(soloApp)
    , m_form(new Ui::ClassicApplicationWidget)
    , m_appName(appName)
{
    // StackAll keeps every layer visible at once, so a layer added above the content covers it
    // without hiding it.
    auto* overlayLayout = new QStackedLayout;
    overlayLayout->setStackingMode(QStackedLayout::StackAll);
    setLayout(overlayLayout);
    // The state comes first because every part below holds a reference to it, and the form bar
    // comes before the grid, which is given a pointer to it. The widgets in m_form do not exist
    // until setupUi runs further down, so none of these constructors may use them.
    m_state.reset(new FormPageState(m_form.data(), overlayLayout));
    m_formBar.reset(new FormBar(this, *m_state));
    m_grid.reset(new PageGrid(*m_state, m_formBar.data()));
    // The renderer gets adoptField as a callback, which connects a field to this page without the
    // renderer knowing the page's private slots.
    m_renderer.reset(new ScreenRenderer(
        this, *m_state, [this](VuFieldWidget* field, bool followHighlight) { adoptField(field, followHighlight); }));
    m_overlays.reset(new PageOverlays(this, *m_state));
    m_screenStack.reset(new ScreenStack(this, *m_state));
    m_keyRouter.reset(new KeyRouter(this, *m_state));
    connect(m_overlays.data(), &PageOverlays::tableLookupSelected, this,
            &ClassicApplicationWidget::p_tableLookupSelected);
    connect(m_overlays.data(), &PageOverlays::dialogButtonClicked, this,
            &ClassicApplicationWidget::p_dialogButtonClicked);

    m_content = new QWidget(this);
    m_form->setupUi(m_content);
    m_form->tablesCombo->clear();
    // Shown by the first screen that is placed.
    m_form->pageContainer->hide();
    BusyMouse::instance()->p_setBusy(ScreenRenderer::LoadingBusy, 8000);

    // The cast gives null if the status stack has some other kind of layout; its stacking is then
    // left as it is.
    if (auto* statusLayout = qobject_cast<QStackedLayout*>(m_form->statusStack->layout()))
        statusLayout->setStackingMode(QStackedLayout::StackAll);
    m_form->statusPanel->hide();
    m_form->formBar->hide();

    auto* pageButtons = new QHBoxLayout(m_form->pageButtonBox);
    pageButtons->setContentsMargins(1, 1, 1, 1);
    pageButtons->setSpacing(8);

    connect(StyleManager::instance(), &StyleManager::themeChanged, this, &ClassicApplicationWidget::themeChanged);

    new PaintedDropShadow(m_form->pageContainer, 4, QColor(0, 0, 0, 50), QPoint(2, 2));

    m_form->errorPanel->hide();
    m_form->helpButton->hide();

    setPageBreaks(QList<int>());
    overlayLayout->addWidget(m_content);

    // A page created with a parent starts attached. The base version is called by name, which
    // leaves out this class's restyling of the detach button.
    if (parent)
        TaskPageWidget::setAttached(true);

    connect(m_form->ringMenu, &RingMenuWidget::itemTriggered, this, &ClassicApplicationWidget::p_ringMenuTriggered);
    // A solo page cannot be detached, so its button is hidden and never connected.
    if (!m_soloApp)
        connect(m_form->detachButton, &QAbstractButton::clicked, this, &TaskPageWidget::detachClicked);
    else
        m_form->detachButton->hide();
    connect(m_form->helpButton, &QAbstractButton::clicked, this, &ClassicApplicationWidget::p_helpButtonClicked);
    connect(m_form->errorClose, &QAbstractButton::clicked, this, &ClassicApplicationWidget::errorClose);
    // Kept apart from the form bar's constructor, which runs before setupUi has made the widgets.
    m_formBar->connectActions();

    m_highlightTimer.setSingleShot(true);
    m_highlightTimer.setInterval(kHighlightDebounceMs);
    connect(&m_highlightTimer, &QTimer::timeout, this, &ClassicApplicationWidget::flipPageToHighlight);
}

ClassicApplicationWidget::~ClassicApplicationWidget()
{
    releaseChildren();
    // Overlays go first, while every part of the page they may call on is still there.
    m_overlays.reset();
    // The page may still be loading: its busy reason must not outlive it.
    BusyMouse::instance()->p_clearBusy(ScreenRenderer::LoadingBusy);
    // Covered widgets of stacked screens have no parent: they go before the page does.
    m_state->dropSavedScreens();
}

QString ClassicApplicationWidget::title() const
{
    return m_state->title();
}

QString ClassicApplicationWidget::acronym() const
{
    return makeButtonAcro(m_appName);
}

bool ClassicApplicationWidget::isSoloApp() const
{
    return m_soloApp;
}

// A non-zero screen id first looks for a pop-up title label whose "sid" property matches. If one
// is found, only that label changes: the page title stays and titleChanged is not emitted. With id
// 0, or an id that no label carries, the text becomes the title of the whole page.
void ClassicApplicationWidget::setTitle(int screenId, const QString& text)
{
    if (screenId != 0) {
        for (int i = 0; i < m_form->pageStack->count(); ++i) {
            const QList<QLabel*> labels
                = m_form->pageStack->widget(i)->findChildren<QLabel*>(QStringLiteral("popupTitleLabel"));
            for (QLabel* label : labels) {
                if (label->property("sid").toInt() == screenId) {
                    ServerText::setPlain(label, text);
                    return;
                }
            }
        }
    }
    m_state->setTitle(text);
    updateTitleDisplay();
    emit titleChanged(text);
}

// Joins the page title with a screen title, preferring the one of the current field's screen over
// the page's own. For example, "Orders" and "Lines" give "Orders - Lines" on the form, and with
// the display name "Client" the window shows "Orders - Lines - Client". Nothing calls this on its
// own, so code that changes the title or the current field has to call it afterwards.
void ClassicApplicationWidget::updateTitleDisplay()
{
    QString shown = m_state->title();
    QString screenPart;
    if (VuFieldWidget* field = m_state->currentField())
        screenPart = m_state->screenTitleOf(field->property("sid").toInt());
    if (screenPart.isEmpty())
        screenPart = m_state->screenTitle();
    if (!screenPart.isEmpty())
        shown += QStringLiteral(" - ") + screenPart;
    m_form->formTitle->setText(shown);

    const QString displayName = QGuiApplication::applicationDisplayName();
    if (!displayName.isEmpty())
        setWindowTitle(shown + QStringLiteral(" - ") + displayName);
}

void ClassicApplicationWidget::suspendUpdates() { }

void ClassicApplicationWidget::unsuspendUpdates() { }

bool ClassicApplicationWidget::renderUi(const QByteArray& description, int screenId, bool popup, int row, int column)
{
    return m_renderer->renderUi(description, screenId, popup, row, column);
}

VuFieldWidget* ClassicApplicationWidget::getField(int screenId, const QString& name, bool quiet) const
{
    return m_grid->findField(screenId, name, quiet);
}

void ClassicApplicationWidget::gridAddWidget(QWidget* widget, int row, int column, int rowSpan, int columnSpan,
                                             Qt::Alignment alignment)
{
    m_grid->addWidget(widget, row, column, rowSpan, columnSpan, alignment);
}

void ClassicApplicationWidget::gridClearRect(const QRect& rect)
{
    m_grid->clearRect(rect);
}

void ClassicApplicationWidget::setPageBreaks(const QList<int>& breaks)
{
    m_grid->setPageBreaks(breaks);
}

QList<int> ClassicApplicationWidget::pageBreaks() const
{
    return m_grid->breaks();
}

// Works only inside a slot that a signal is running: sender() is null when the slot is called as a
// plain function, and the cast gives null for a sender that is not a field.
VuFieldWidget* ClassicApplicationWidget::senderField() const
{
    return qobject_cast<VuFieldWidget*>(sender());
}

// Starting a running timer restarts it, so a burst of changes leads to one page flip. Changes at
// 0, 50 and 100 ms flip once, at about 300 ms, when the highlights have settled.
void ClassicApplicationWidget::fieldHighlightChanged(bool val)
{
    Q_UNUSED(val)
    m_highlightTimer.start();
}

void ClassicApplicationWidget::flipPageToHighlight()
{
    m_grid->flipToHighlight();
}

// Reaches fields at any depth below the page stack, since findChildren searches recursively.
void ClassicApplicationWidget::themeChanged()
{
    for (VuFieldWidget* field : m_form->pageStack->findChildren<VuFieldWidget*>())
        field->calculateMinimumWidth();
}

void ClassicApplicationWidget::p_ringMenuTriggered(bool isChild, int key)
{
    if (key == kHelpKey && m_soloApp && !m_state->helpUrl().isEmpty()) {
        p_helpButtonClicked();
        return;
    }
    emit ringMenuKeyPressed(isChild, key, m_state->currentField());
    // The current field is read again after the signal, because a receiver may have changed it.
    // Focus then goes back from the menu to that field.
    if (VuFieldWidget* field = m_state->currentField())
        field->setFocus();
}

// Takes the most specific address there is: the field's own, then that of the field's screen, then
// the page's. Without a current field only the page's address is left, and the signal is emitted
// even if that is empty.
void ClassicApplicationWidget::p_helpButtonClicked()
{
    VuFieldWidget* field = m_state->currentField();
    QString url;
    if (field)
        url = field->propHelpUrl();
    if (url.isEmpty() && field)
        url = m_state->helpUrlOf(field->property("sid").toInt());
    if (url.isEmpty())
        url = m_state->helpUrl();
    emit helpRequested(url);
}

void ClassicApplicationWidget::errorClose()
{
    m_form->errorLabel->setText(QString());
    m_form->errorPanel->hide();
    // Clicking the close button can take the focus, so it is handed back to the field the user was
    // in.
    if (VuFieldWidget* field = m_state->currentField())
        field->setFocus();
}

void ClassicApplicationWidget::p_fieldFocusIn()
{
    QPointer<VuFieldWidget> field = senderField();
    if (!field)
        return;
    // Runs only when focus enters a field other than the current one. The modified mark is cleared
    // on entry, so that it tells of changes made from here on. The state still holds the previous
    // field at this point, which is how the signal can name both; setting the current field
    // earlier would lose the previous one.
    if (field != m_state->currentField()) {
        field->resetModified();
        emit fieldFocusChanged(m_state->currentField(), field);
        // A receiver may have run an event loop that deleted the field.
        if (!field)
            return;
    }
    // Climbs to the page that contains the field and clicks that page's button, so flipping by
    // focus takes the same path as flipping by hand. This comes before the scrolling below, which
    // needs the field's page to be the one on show.
    for (QWidget* parent = field->parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent->objectName() == QLatin1String("pageContents")) {
            const int index = m_form->pageStack->indexOf(parent);
            if (QAbstractButton* button = m_grid->pageButton(index))
                button->click();
            break;
        }
    }
    m_form->scrollArea->ensureWidgetVisible(field, 50, 50);
    // A read-only field can hold the focus without becoming current. The title, and the previous
    // field named in later signals, then still follow the field that was current before.
    if (!field->isReadOnly())
        m_state->setCurrentField(field);
    updateTitleDisplay();
}

void ClassicApplicationWidget::p_fieldDropdownClicked()
{
    QPointer<VuFieldWidget> field = senderField();
    if (!field)
        return;
    // As with focus, the signal goes out while the state still holds the previous field, and the
    // field is checked again afterwards because a receiver may have deleted it. Unlike focus, the
    // dropdown makes even a read-only field current.
    emit fieldDropdownClicked(m_state->currentField(), field);
    if (!field)
        return;
    m_state->setCurrentField(field);
    updateTitleDisplay();
}

// Call this once per field: Qt keeps duplicate connections, so a second call would make every slot
// run twice for one signal. The event filter lets the page see the field's keys before the field
// does.
void ClassicApplicationWidget::adoptField(VuFieldWidget* field, bool followHighlight)
{
    field->installEventFilter(this);
    connect(field, &VuFieldWidget::focusIn, this, &ClassicApplicationWidget::p_fieldFocusIn);
    connect(field, &VuFieldWidget::dropdownClicked, this, &ClassicApplicationWidget::p_fieldDropdownClicked);
    connect(field, &VuFieldWidget::idSecClicked, this, &ClassicApplicationWidget::p_idSecClicked);
    connect(field, &VuFieldWidget::buttonClicked, this, &ClassicApplicationWidget::p_buttonFieldClicked);
    if (followHighlight)
        connect(field, &VuProperties::propHighlightChanged, this, &ClassicApplicationWidget::fieldHighlightChanged);
}

void ClassicApplicationWidget::p_idSecClicked()
{
    if (VuFieldWidget* field = senderField())
        emit idSecButtonClicked(field);
}

void ClassicApplicationWidget::p_buttonFieldClicked()
{
    if (VuFieldWidget* field = senderField())
        emit buttonFieldClicked(m_state->currentField(), field);
}

void ClassicApplicationWidget::setAttached(bool attached)
{
    // The base call goes first, so that the restyling below sees the new state.
    TaskPageWidget::setAttached(attached);
    // The style sheet picks the detach button's icon by the page's attached property.
    style()->unpolish(m_form->detachButton);
    style()->polish(m_form->detachButton);
}

void ClassicApplicationWidget::renderMenu(Pb::ScreenMenu msgMenu)
{
    m_formBar->renderMenu(msgMenu);
}

void ClassicApplicationWidget::setMenu(const Pb::ScreenMenu& menu)
{
    p_setMenu(menu);
}

void ClassicApplicationWidget::p_setMenu(Pb::ScreenMenu msgMenu)
{
    // The page keeps its own copy of the menu; renderMenu called directly draws a menu without
    // replacing this copy.
    m_menu = msgMenu;
    renderMenu(m_menu);
}

void ClassicApplicationWidget::setTableLookup(const QStringList& items)
{
    m_overlays->setTableLookup(items);
}

void ClassicApplicationWidget::showIdSecurity(const Pb::IdSec& message)
{
    m_overlays->showIdSecurity(message);
}

void ClassicApplicationWidget::showDialog(const Pb::Dialog& message)
{
    m_overlays->showDialog(message);
}

void ClassicApplicationWidget::closeDialog()
{
    m_overlays->closeDialog();
}

void ClassicApplicationWidget::showPausePopup(const QString& message)
{
    m_overlays->showPausePopup(message);
}

void ClassicApplicationWidget::editBlob(int screenId, const QString& fieldName, bool readOnly, const QString& blob)
{
    m_overlays->editBlob(screenId, fieldName, readOnly, blob);
}

void ClassicApplicationWidget::gridLookup(const QString& title, QAbstractItemModel* model,
                                          const QList<int>& hiddenColumns)
{
    m_overlays->gridLookup(title, model, hiddenColumns);
}

void ClassicApplicationWidget::setStatusText(QString status)
{
    m_formBar->setStatusText(status);
}

void ClassicApplicationWidget::setRingMenuPrompt(QString prompt)
{
    m_formBar->setRingMenuPrompt(prompt);
}

void ClassicApplicationWidget::updateStatusDisplay()
{
    m_formBar->updateStatusDisplay();
}

void ClassicApplicationWidget::setErrorText(QString error)
{
    m_formBar->setErrorText(error);
}

void ClassicApplicationWidget::p_tableLookupSelected(QString value)
{
    emit lookupSelected(value);
}

void ClassicApplicationWidget::p_dialogButtonClicked(int key)
{
    qDebug() << "Dialog button pressed. Key:" << key;
    emit dialogButtonPressed(key);
}

void ClassicApplicationWidget::formbarSetRowCount(int current, int maximum)
{
    m_formBar->setRowCount(current, maximum);
}

void ClassicApplicationWidget::formbarSetTableList(Pb::NavBarItemList msg)
{
    m_formBar->setTableList(msg);
}

void ClassicApplicationWidget::formbarSetCurrentTable(int index)
{
    m_formBar->setCurrentTable(index);
}

void ClassicApplicationWidget::formbarSetNavEnabled(bool enabled)
{
    m_formBar->setNavEnabled(enabled);
}

int ClassicApplicationWidget::overlayMode() const
{
    return m_state->overlayMode();
}

VuFieldWidget* ClassicApplicationWidget::currentField() const
{
    return m_state->currentField();
}

QString ClassicApplicationWidget::helpUrl() const
{
    return m_state->helpUrl();
}

QString ClassicApplicationWidget::screenTitle() const
{
    return m_state->screenTitle();
}

QStackedLayout* ClassicApplicationWidget::overlayLayout() const
{
    return m_state->overlayLayout();
}

int ClassicApplicationWidget::gridRow2PageNum(int row) const
{
    return m_grid->pageOfRow(row);
}

void ClassicApplicationWidget::setKeyboardMode(KeyboardMode mode)
{
    if (mode == m_keyboardMode)
        qDebug() << "Keyboard mode:" << int(mode) << " (redundant)";
    else
        qDebug() << "Keyboard mode:" << int(mode);
    m_keyboardMode = mode;
}

bool ClassicApplicationWidget::processKeyPress(QObject* object, QKeyEvent* event)
{
    return m_keyRouter->processKeyPress(object, event);
}

void ClassicApplicationWidget::keyPressEvent(QKeyEvent* event)
{
    // Keys the router does not take go to QWidget's handler, which ignores them so that they
    // travel on to the parent widget.
    if (!m_keyRouter->pageKeyPress(event))
        QWidget::keyPressEvent(event);
}

bool ClassicApplicationWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, which is valid only for key events. Returning true stops
    // the key here, and the field never receives it.
    if (event->type() == QEvent::KeyPress && processKeyPress(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

bool ClassicApplicationWidget::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        // The focus is put back before focusReceived is emitted, so receivers find it already on
        // the current field or the menu. The event still goes on to the base class.
        m_state->focusCurrentOrMenu();
        emit focusReceived();
    }
    return TaskPageWidget::event(event);
}

// The page does not keep the focus for itself but passes it on to the current field or the menu.
void ClassicApplicationWidget::focusInEvent(QFocusEvent* event)
{
    Q_UNUSED(event)
    m_state->focusCurrentOrMenu();
}

void ClassicApplicationWidget::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the page open: neither the window's close button nor a call to
    // close() shuts it.
    event->ignore();
}

void ClassicApplicationWidget::resizeEvent(QResizeEvent* event)
{
    m_formBar->fitColumns(event->size().width());
    TaskPageWidget::resizeEvent(event);
}

bool ClassicApplicationWidget::pushScreen()
{
    return m_screenStack->push();
}

void ClassicApplicationWidget::popScreen()
{
    m_screenStack->pop();
}

int ClassicApplicationWidget::screenStackDepth() const
{
    return m_screenStack->depth();
}

void ClassicApplicationWidget::clearRows(int firstRow, int lastRow)
{
    m_screenStack->clearRows(firstRow, lastRow);
}

// Activating makes a field writable but does not make it current. Deactivating the current field
// also clears it from the state, in line with p_fieldFocusIn, which does not make a read-only
// field current.
void ClassicApplicationWidget::activateField(int screenId, const QString& name, const QString& comment, bool activate)
{
    Q_UNUSED(comment)
    VuFieldWidget* field = getField(screenId, name, true);
    if (!field) {
        qWarning() << "ClassicApplicationWidget::activateField() - Field" << name << "not found";
        return;
    }
    field->setReadOnly(!activate);
    if (!activate && field == m_state->currentField())
        m_state->clearCurrentField();
}

void ClassicApplicationWidget::deactivateAllFields()
{
    for (VuFieldWidget* field : m_form->pageStack->findChildren<VuFieldWidget*>())
        field->setReadOnly(true);
    m_state->clearCurrentField();
}

// Pending events are handled first, but socket notifiers are left out, so no new server data is
// read in the middle of this call. Those events may delete the page, hence the guarded pointer, or
// replace its fields, hence the lookup only afterwards.
void ClassicApplicationWidget::setFocusOnField(int screenId, const QString& name)
{
    QPointer<ClassicApplicationWidget> self(this);
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    if (!self)
        return;
    VuFieldWidget* field = getField(screenId, name, true);
    if (!field) {
        qDebug() << "ClassicApplicationWidget::setFocusOnField() - focus field not found";
        return;
    }
    // The order matters: if the focus arrives at once, p_fieldFocusIn still sees the old current
    // field and reports the change from it. In an inactive window Qt delivers the focus later, so
    // the field is also made current here without waiting for it.
    field->setFocus();
    m_state->setCurrentField(field);
    updateTitleDisplay();
}

// Debugging aid that logs the screen id and name of each field below root; for a null root only
// the heading is written.
void printAllFields(QWidget* root)
{
    qDebug() << "ALL fields:";
    if (!root)
        return;
    for (VuFieldWidget* field : root->findChildren<VuFieldWidget*>())
        qDebug() << "*" << field->property("sid").toInt() << field->objectName();
}
