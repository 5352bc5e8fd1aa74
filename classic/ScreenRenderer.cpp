#include "classic/ScreenRenderer.h"

#include "base/BusyMouse.h"
#include "base/ServerText.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/EntryStandIns.h"
#include "classic/FormDocument.h"
#include "classic/FormGridBounds.h"
#include "classic/FormPageState.h"
#include "classic/GridCells.h"
#include "classic/PageGrid.h"
#include "classic/VuFieldWidget.h"
#include "classic/VuScreen.h"
#include "classic/VuUiLoader.h"
#include "connection/LogFile.h"
#include "ui_ClassicApplicationWidget.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScopedPointer>
#include <QVBoxLayout>

#include <vector>

namespace {

const QString kScreenInfo = QStringLiteral("SCREEN_INFO");
const char* const kScreenIdProperty = "sid";

// A widget just placed on a page is normally its page's last child already, and so drawn
// over the cells it overlaps. raise() would find that out by searching the page's whole
// list of children, which made placing the cells of one long page grow with their square.
void raiseOverItsSiblings(QWidget* widget)
{
    const QObjectList& siblings = widget->parentWidget()->children();
    if (siblings.isEmpty() || siblings.constLast() != widget)
        widget->raise();
}

} // namespace

const QString ScreenRenderer::LoadingBusy = QStringLiteral("classicAppLoading");

ScreenRenderer::ScreenRenderer(ClassicApplicationWidget* page, FormPageState& state, FieldAdopter adoptField)
    : m_page(page)
    , m_state(state)
    , m_adoptField(std::move(adoptField))
    , m_standIns(new EntryStandIns(page))
{
}

bool ScreenRenderer::renderUi(const QByteArray& description, int screenId, bool popup, int row, int column)
{
    Ui::ClassicApplicationWidget* form = m_state.form();
    if (m_state.overlayMode() != 0) {
        qWarning() << "ClassicApplicationWidget::renderUi() - invalid mode:" << m_state.overlayMode();
        return false;
    }
    form->formBar->hide();

    // Read once and checked; the loader builds from that reading, never from the bytes.
    const FormDocument document = FormDocument::read(description);
    QString refusal = document.error();
    if (refusal.isEmpty())
        refusal = FormGridBounds::check(document, popup, row);
    if (!refusal.isEmpty()) {
        qWarning() << "ClassicApplicationWidget::renderUi - Failed to load UI:" << refusal;
        return refuse(refusal);
    }

    QScopedPointer<QWidget> root;
    {
        QBuffer buffer;
        buffer.setData(document.normalised());
        buffer.open(QIODevice::ReadOnly);
        VuUiLoader loader;
        root.reset(loader.load(&buffer));
        if (!root) {
            qWarning() << "ClassicApplicationWidget::renderUi - Failed to load UI:" << loader.errorString();
            return refuse(loader.errorString());
        }
    }
    // Before anything is laid out or shown: a label lays its markup out only then.
    ServerText::containMarkup(root.data());
    auto* screen = qobject_cast<VuScreen*>(root.data());
    if (!screen) {
        qWarning() << "ClassicApplicationWidget::renderUi - Root widget" << root->objectName()
                   << "is not a VuScreen. It is a:" << root->metaObject()->className();
        return refuse(QStringLiteral("the form is not a screen"));
    }
    // Refused before anything on the page changes, so that a screen that cannot be placed
    // leaves the page as it was.
    if (!popup && !qobject_cast<QGridLayout*>(screen->getVisibleFieldsContainer()->layout())) {
        qWarning() << "ClassicApplicationWidget::renderUi - Loaded screen's visible widget does not have grid layout";
        return refuse(QStringLiteral("the screen has no grid of fields"));
    }

    screen->setScreenId(screenId);
    QRect rect = screen->extents();
    // Checked: every break lands on a row of the grid.
    QList<int> breaks;
    for (const qint64 relative : document.relativeBreaks())
        breaks.append(int(relative + rect.top()));
    m_page->setPageBreaks(breaks);

    qDebug() << "loading screen ID:" << screenId << "extents:" << rect << "position(x,y)" << column << "," << row;
    if (row != -1)
        rect.moveTop(row);

    m_state.screenShown(screenId, screen->propHelpUrl(), screen->windowTitle());
    form->helpButton->setHidden(m_state.helpUrl().isEmpty());

    if (popup)
        placePopup(screen, rect, screenId);
    else
        placeScreen(screen, rect, screenId);

    root.reset();
    // A screen shown after one that could not be: the user no longer needs to hear of it.
    if (!m_refusalText.isEmpty() && form->errorLabel->text() == m_refusalText)
        m_page->setErrorText(QString());
    m_refusalText.clear();
    if (form->pageContainer->isHidden()) {
        form->pageContainer->show();
        BusyMouse::instance()->p_clearBusy(LoadingBusy);
    }
    form->pageStack->updateGeometry();
    return true;
}

bool ScreenRenderer::refuse(const QString& reason)
{
    m_refusalText
        = QCoreApplication::translate("ClassicApplicationWidget", "This screen could not be shown: %1.").arg(reason);
    m_page->setErrorText(m_refusalText);
    return false;
}

void ScreenRenderer::connectField(VuFieldWidget* field, int screenId, bool followHighlight)
{
    field->setProperty(kScreenIdProperty, screenId);
    field->setReadOnly(true);
    field->setStandIns(m_standIns);
    m_adoptField(field, followHighlight);
}

void ScreenRenderer::placeScreen(VuScreen* screen, const QRect& rect, int screenId)
{
    m_page->gridClearRect(rect);

    // The screen joins the page's window before its cells move: a widget moved from one
    // window to another walks the rest of the old window's focus chain, so moving the cells
    // one by one out of a window of their own grew with the square of the fields. Within one
    // window nothing is walked, and the focus chain keeps the screen's order.
    screen->setParent(m_page);
    screen->hide();

    auto* grid = static_cast<QGridLayout*>(screen->getVisibleFieldsContainer()->layout());
    std::vector<GridCells::Cell> cells = GridCells::read(grid);
    for (GridCells::Cell& cell : cells) {
        // A cell ending before row or column 0 reads back as reaching the grid's far end
        // (the layout's convention for a negative end); its own span is lost, so it takes
        // one cell, rather than thousands of rows past what the bounds check allowed.
        if (cell.row < 0 && cell.row + cell.rowSpan == grid->rowCount())
            cell.rowSpan = 1;
        if (cell.column < 0 && cell.column + cell.columnSpan == grid->columnCount())
            cell.columnSpan = 1;
    }
    // Out of the layout, and the layout gone, before any widget leaves.
    GridCells::takeAll(grid);
    delete grid;

    for (const GridCells::Cell& cell : cells) {
        QScopedPointer<QLayoutItem> item(cell.item);
        int row = cell.row + rect.top();
        int column = cell.column + rect.left();
        if (row < 0 || column < 0) {
            qWarning() << "ClassicApplicationWidget::renderUi - widget out of bounds:" << row << column;
            row = qMax(row, 0);
            column = qMax(column, 0);
        }

        if (QWidget* widget = item->widget()) {
            if (widget->objectName() == kScreenInfo) {
                // The item goes while its widget is still there to let go of it.
                item.reset();
                delete widget;
                continue;
            }
            widget->setProperty(kScreenIdProperty, screenId);
            m_page->gridAddWidget(widget, row, column, cell.rowSpan, cell.columnSpan);
            raiseOverItsSiblings(widget);
            if (LogFile::level(QtDebugMsg) >= logLevel)
                qDebug() << "adding widget" << widget->objectName() << "@" << column << row;

            QList<VuFieldWidget*> fields;
            if (auto* field = qobject_cast<VuFieldWidget*>(widget))
                fields.append(field);
            else
                fields = widget->findChildren<VuFieldWidget*>();
            // Fields nested in a cell carry the screen id too: responses and getField read
            // it from the field itself.
            for (VuFieldWidget* field : qAsConst(fields))
                connectField(field, screenId, true);
        } else if (item->spacerItem()) {
            auto* spacer = new QWidget;
            spacer->setObjectName(QStringLiteral("spacer_vert"));
            spacer->setMinimumHeight(18);
            spacer->setProperty(kScreenIdProperty, screenId);
            m_page->gridAddWidget(spacer, row, 0, 1, 1);
        }
    }
}

void ScreenRenderer::placePopup(VuScreen* screen, QRect rect, int screenId)
{
    rect.setLeft(rect.left() - 1);
    rect.setRight(rect.right() + 1);
    rect.setTop(rect.top() - 3);
    rect.setBottom(rect.bottom() - 1);
    if (rect.left() < 0) {
        qWarning() << "ClassicApplicationWidget::renderUi - Adjusting negative popup location x:" << rect.left();
        rect.moveLeft(0);
    }
    if (rect.top() < 0) {
        qWarning() << "ClassicApplicationWidget::renderUi - Adjusting negative popup location Y:" << rect.top();
        rect.moveTop(0);
    }

    QWidget* container = screen->getVisibleFieldsContainer();
    bool titleBar = false;
    const QList<VuFieldWidget*> found = container->findChildren<VuFieldWidget*>();
    const QList<QPointer<VuFieldWidget>> fields(found.cbegin(), found.cend());
    for (const QPointer<VuFieldWidget>& field : fields) {
        if (!field)
            continue;
        if (field->objectName() == kScreenInfo) {
            titleBar = true;
            delete field.data();
            continue;
        }
        if (m_page->getField(screenId, field->objectName(), false)) {
            qWarning() << "ClassicApplicationWidget::renderUi() - New overlay contains a duplicate field."
                       << field->objectName();
        }
        connectField(field, screenId, false);
    }

    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("popupFrame"));
    // The frame takes the width of the columns it covers and asks for none of its own, so
    // that the screen underneath keeps its place; its rows still grow to show its content.
    frame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    frame->setAutoFillBackground(true);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    auto* frameLayout = new QVBoxLayout(frame);
    if (titleBar) {
        auto* bar = new QFrame(frame);
        bar->setObjectName(QStringLiteral("popupTitleBar"));
        bar->setFrameShape(QFrame::Box);
        bar->setFrameShadow(QFrame::Plain);
        auto* barLayout = new QVBoxLayout(bar);
        barLayout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("popupTitleLabel"));
        label->setProperty(kScreenIdProperty, screenId);
        barLayout->addWidget(label);
        frameLayout->addWidget(bar);
    }
    frameLayout->addStretch(1);
    auto* inner = new QVBoxLayout;
    inner->addStretch(1);
    inner->addWidget(container);
    inner->addStretch(1);
    frameLayout->addLayout(inner);
    frameLayout->addStretch(2);

    qDebug() << "Placing frame @" << rect;
    m_page->gridAddWidget(frame, rect.top(), rect.left(), rect.height(), rect.width());
    raiseOverItsSiblings(frame);
}
