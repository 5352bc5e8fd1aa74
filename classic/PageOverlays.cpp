/*
 * Keeps at most one dialog, list or editor up over a form page and passes its answer on. A show
 * method asks refuseShow() first, builds and connects its overlay and gives it to open(), which
 * blocks the page and enters the mode held in FormPageState. The close methods go through end(),
 * which leaves the mode, removes the overlay and restores the focus before a result is emitted.
 * The table lookup differs: it stays out of the overlay layout, is tracked by m_tableLookup and
 * leaves the page enabled.
 */
#include "classic/PageOverlays.h"

#include "classic/ClassicApplicationWidget.h"
#include "classic/FormPageState.h"
#include "classic/OverlayBlobEdit.h"
#include "classic/OverlayDialog.h"
#include "classic/OverlayGridLookup.h"
#include "classic/OverlayIdSec.h"
#include "classic/OverlayPause.h"
#include "classic/OverlaySelectorDialog.h"
#include "classic/TableLookupDialog.h"
#include "classic/VuFieldWidget.h"

#include <QDebug>
#include <QStackedLayout>
#include <QStandardItemModel>

namespace {

// The values FormPageState holds as a plain int. Anything but None bars a further show until the
// matching end().
enum Mode
{
    None = 0,
    TableLookupMode = 1,
    IdSecMode = 2,
    DialogMode = 3,
    PauseMode = 4,
    BlobMode = 5,
    GridMode = 6,
};

} // namespace

PageOverlays::PageOverlays(ClassicApplicationWidget* page, FormPageState& state)
    : m_page(page)
    , m_state(state)
{
}

// The state and its overlay layout must still be alive here, since overlay() looks the shown
// widget up in them.
PageOverlays::~PageOverlays()
{
    // The page is going, and has cut what its children say to it: nor may this hear from
    // an overlay or list in its last moments.
    if (m_tableLookup) {
        m_tableLookup->disconnect(this);
        delete m_tableLookup;
    }
    if (QWidget* shown = overlay()) {
        shown->disconnect(this);
        delete shown;
    }
}

QWidget* PageOverlays::overlay() const
{
    // Item 0 is the page's own content and open() appends the overlay behind it, so there is no
    // item 1 while nothing is shown.
    QLayoutItem* item = m_state.overlayLayout()->itemAt(1);
    return item ? item->widget() : nullptr;
}

bool PageOverlays::refuseShow(const char* prefix) const
{
    if (m_state.overlayMode() == None)
        return false;
    qWarning().noquote() << prefix << m_state.overlayMode();
    return true;
}

void PageOverlays::open(AbstractOverlay* overlay, int mode)
{
    // The page beneath takes no input until removeOverlay() enables it again.
    QStackedLayout* layout = m_state.overlayLayout();
    // Has to come before the overlay is made current, or this would disable the overlay instead of
    // the page.
    layout->currentWidget()->setEnabled(false);
    layout->addWidget(overlay);
    layout->setCurrentWidget(overlay);
    overlay->setFocus(Qt::OtherFocusReason);
    // Every show was checked against the mode before its overlay was made.
    m_state.enterOverlay(mode);
}

// Leaves the mode before anything is removed. A second or late answer finds the mode gone, gets
// the warning and false, and its caller then emits no result.
bool PageOverlays::end(int mode, const char* warning, Removal removal)
{
    if (!m_state.leaveOverlay(mode)) {
        qWarning().noquote() << warning;
        return false;
    }
    if (removal != Removal::None)
        removeOverlay(removal == Removal::Later);
    // The overlay had the keys; it is gone, and so would they be but for this.
    m_state.focusCurrentOrMenu();
    return true;
}

void PageOverlays::removeOverlay(bool later)
{
    QStackedLayout* layout = m_state.overlayLayout();
    if (QWidget* shown = overlay()) {
        if (later) {
            // Taken out of the layout at once, so that the look-up of the last widget below finds
            // the page's content; the object itself lives until the event loop deletes it.
            // Deleting a widget directly also takes it out of the layout.
            layout->removeWidget(shown);
            shown->hide();
            shown->deleteLater();
        } else {
            delete shown;
        }
    }
    if (QWidget* content = layout->widget(layout->count() - 1)) {
        layout->setCurrentWidget(content);
        content->setEnabled(true);
    }
}

void PageOverlays::setTableLookup(const QStringList& items)
{
    if (refuseShow("ClassicApplicationWidget::setTableLookup() - invalid mode:"))
        return;
    // The list belongs to a field and starts from its present data, so without a current field
    // nothing is shown and the mode stays None.
    VuFieldWidget* field = m_state.currentField();
    if (!field) {
        qWarning() << "ClassicApplicationWidget::setTableLookup() - No current field to attach table to.";
        return;
    }
    // The page, not the field, owns the list: the field may go while the list is up.
    m_tableLookup = new TableLookupDialog(field, items, field->data(), m_page);
    connect(m_tableLookup, &TableLookupDialog::itemSelected, this,
            [this, list = QPointer<TableLookupDialog>(m_tableLookup)](const QString& value) {
                // The list's one answer: the mode goes back to 0 and the list is deleted later.
                emit tableLookupSelected(value);
                // The receivers of the signal above may already have deleted the list, hence the
                // guarded pointer.
                if (list)
                    list->deleteLater();
                // Nothing was put in the overlay layout for a list, so there is nothing to remove
                // from it.
                end(TableLookupMode, "ClassicApplicationWidget::setTableLookup() - list not shown.", Removal::None);
            });
    m_tableLookup->show();
    m_state.enterOverlay(TableLookupMode);
}

void PageOverlays::showIdSecurity(const Pb::IdSec& message)
{
    if (refuseShow("ClassicApplicationWidget::showImage() - invalid mode:"))
        return;
    auto* overlay = new OverlayIdSec(message, m_page);
    connect(overlay, &OverlayIdSec::okayButtonPressed, this, &PageOverlays::closeImage);
    open(overlay, IdSecMode);
}

void PageOverlays::closeImage()
{
    end(IdSecMode, "ClassicApplicationWidget::p_closeImage() - image not shown.", Removal::Now);
}

void PageOverlays::showDialog(const Pb::Dialog& message)
{
    if (refuseShow("ClassicApplicationWidget::showDialog() - invalid mode:"))
        return;
    qDebug() << "ClassicApplicationWidget::showDialog() - type:" << message.type()
             << " allowCancel:" << (message.allow_cancel() ? "true" : "false");
    // Refused before the page is touched, so that an unknown kind cannot leave it blocked.
    if (message.type() != 1 && message.type() != 2) {
        qCritical() << "ClassicApplicationWidget::showDialog() - Invalid dialog type";
        return;
    }
    AbstractOverlay* overlay = nullptr;
    if (message.type() == 1) {
        auto* dialog = new OverlayDialog(message, m_page);
        // Both kinds answer by the same signal with one number. The dialog is taken down by
        // closeDialog().
        connect(dialog, &OverlayDialog::buttonPressed, this, &PageOverlays::dialogButtonClicked);
        overlay = dialog;
    } else {
        auto* selector = new OverlaySelectorDialog(message, m_page);
        connect(selector, &OverlaySelectorDialog::selectionClicked, this, &PageOverlays::dialogButtonClicked);
        overlay = selector;
    }
    open(overlay, DialogMode);
}

void PageOverlays::closeDialog()
{
    end(DialogMode, "ClassicApplicationWidget::closeDialog() - Dialog not shown.", Removal::Now);
}

void PageOverlays::showPausePopup(const QString& message)
{
    if (refuseShow("ClassicApplicationWidget::showPausePopup() - invalid mode:"))
        return;
    auto* overlay = new OverlayPause(message, m_page);
    connect(overlay, &OverlayPause::keyPressed, this, &PageOverlays::closePause);
    open(overlay, PauseMode);
}

void PageOverlays::closePause(int key)
{
    if (!end(PauseMode, "ClassicApplicationWidget::showPausePopup() - closing - pause overlay not shown.",
             Removal::Now))
        return;
    // Sent only once the overlay is gone and the mode is left, so a receiver can open the next
    // overlay straight from this signal.
    emit m_page->charModeKeyPressed(key);
}

void PageOverlays::editBlob(int screenId, const QString& fieldName, bool readOnly, const QString& blob)
{
    if (refuseShow("ClassicApplicationWidget::editBlob() - invalid mode:"))
        return;
    // Looked up before anything is built: an unknown field leaves the page enabled and the mode
    // untouched.
    VuFieldWidget* field = m_page->getField(screenId, fieldName, false);
    if (!field) {
        qDebug() << "ClassicApplicationWidget::editBlob() - field not found:" << screenId << fieldName;
        return;
    }
    // The editor gets the field's top left corner in screen coordinates.
    auto* overlay = new OverlayBlobEdit(blob, readOnly, field->mapToGlobal(QPoint(0, 0)), m_page);
    connect(overlay, &OverlayBlobEdit::accepted, this, [this](const QString& text) {
        closeBlobEditor("ClassicApplicationWidget::editBlob()::accepted - Editor not shown.", text);
    });
    // Cancelling ends in the same blobEditComplete(), with a null string in place of the text.
    connect(overlay, &OverlayBlobEdit::rejected, this, [this] {
        closeBlobEditor("ClassicApplicationWidget::editBlob()::rejected - Editor not shown.", QString());
    });
    open(overlay, BlobMode);
}

void PageOverlays::closeBlobEditor(const char* warning, const QString& result)
{
    if (!end(BlobMode, warning, Removal::Now))
        return;
    emit m_page->blobEditComplete(result);
}

// Takes over the model in every case: a refused show deletes it, otherwise the overlay's table
// view owns it. A null model is shown as an empty table.
void PageOverlays::gridLookup(const QString& title, QAbstractItemModel* model, const QList<int>& hiddenColumns)
{
    if (refuseShow("ClassicApplicationWidget::gridLookup() - invalid mode:")) {
        delete model;
        return;
    }
    if (!model)
        model = new QStandardItemModel;
    auto* overlay = new OverlayGridLookup(title, model, hiddenColumns, m_page);
    connect(overlay, &OverlayGridLookup::accepted, this, [this](int key) {
        closeGridLookup("ClassicApplicationWidget::gridLookup()::accepted - Grid not shown.", QVariant(key));
    });
    // Cancelling gives an invalid QVariant, which stays distinct from a row whose key is 0.
    connect(overlay, &OverlayGridLookup::rejected, this, [this] {
        closeGridLookup("ClassicApplicationWidget::gridLookup()::rejected - Grid not shown.", QVariant());
    });
    open(overlay, GridMode);
}

void PageOverlays::closeGridLookup(const char* warning, const QVariant& rowId)
{
    // Removed later because the overlay emits its answer from its own handler, which must still
    // return into a living object. The page is enabled again at once all the same.
    if (!end(GridMode, warning, Removal::Later))
        return;
    emit m_page->gridLookupComplete(rowId);
}
