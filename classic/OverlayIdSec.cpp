/*
 * Fills a read-only box with a person's photograph and a table of who may act for that person. The
 * constructor does the work once: it sets the title, decodes the picture within a pixel limit,
 * lets fillTable() build the rows and then measures them into m_tableSize. Later sizings go
 * through sizeBox() to recalculateSize(), which fits that stored size to the page and does not
 * measure the table again. Closing only emits okayButtonPressed(); whoever opened the box takes it
 * down.
 */
#include "classic/OverlayIdSec.h"

#include "base/BoundedImageReader.h"
#include "base/ImageDecodeSize.h"
#include "base/ServerText.h"
#include "classic/OverlayBoxFit.h"
#include "connection/ProtocolUtil.h"
#include "ui_OverlayIdSec.h"

#include <QByteArray>
#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

namespace {

// Both go to roomOnPage() in recalculateSize(), to hold back the part of the page that the table
// may not take.
constexpr int kWidthReserve = 224;
constexpr int kHeightReserve = 232;

// A cell of the server's markup (names, relations and permissions are placed in it as they
// came, so that their markup shows formatted), contained as every server markup is. The
// table lays each cell out several times as it sizes its rows and columns to them: a cell
// shows what about a screen holds.
QLabel* richLabel(const QString& markup)
{
    // Made without a parent: setCellWidget() hands the label to the table, which then owns it.
    auto* label = new QLabel;
    const BoundedMarkup::Contained shown = ServerText::sizedMarkup(markup);
    if (shown.markup) {
        label->setTextFormat(Qt::RichText);
        label->setText(shown.text);
    } else {
        ServerText::setPlain(label, shown.text);
    }
    label->setAlignment(Qt::AlignTop);
    return label;
}

} // namespace

OverlayIdSec::OverlayIdSec(const Pb::IdSec& message, QWidget* parent)
    : AbstractDraggableOverlay(parent)
    , m_form(new Ui::OverlayIdSec)
{
    m_form->setupUi(this);
    setWidget(m_form->idSecBox);
    connect(m_form->closeButton, &QPushButton::clicked, this, &OverlayIdSec::okayButtonPressed);
    // Connected before setTitleText() below, so that the first title reaches the label too.
    connect(this, &AbstractOverlay::titleTextChanged, m_form->formTitle,
            [label = m_form->formTitle](const QString& text) { ServerText::setPlain(label, text); });

    const QString title = Protocol::fromLatin1(message.title());
    setTitleText(title.isEmpty() ? tr("Unknown User") : title);

    // A message without a picture leaves the container as the form has it; one that cannot be
    // shown hides it. The limit is 16777216 pixels, which is 4096 x 4096.
    if (message.has_image()) {
        const BoundedImageReader::Result picture
            = BoundedImageReader::read(QByteArray::fromStdString(message.image()), MaxPicturePixels);
        if (picture.outcome == BoundedImageReader::Outcome::Read) {
            m_form->image->setPixmap(QPixmap::fromImage(picture.image));
        } else {
            m_form->imageContainer->hide();
            if (picture.outcome == BoundedImageReader::Outcome::TooLarge) {
                // A named stream gathers the pieces into one log message, written when it goes out
                // of scope.
                QDebug warning = qWarning();
                warning << "ClassicApplicationWidget::showImage() - invalid image data." << picture.declaredSize;
                // A picture with deeper pixels can be refused at a smaller pixel count, so the
                // message then gives the bytes as well.
                if (picture.bytesPerPixel > ImageDecodeSize::ShownBytesPerPixel)
                    warning << "at" << picture.bytesPerPixel << "bytes a pixel is more than" << MaxPicturePixels
                            << "pixels of" << ImageDecodeSize::ShownBytesPerPixel << "bytes";
                else
                    warning << "is more than" << MaxPicturePixels << "pixels";
            } else {
                qWarning() << "ClassicApplicationWidget::showImage() - invalid image data.";
            }
        }
    }

    fillTable(message);
    m_form->tableWidget->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
    m_form->tableWidget->resizeColumnsToContents();
    // Measured once, from the contents: a table squeezed into a small page would measure
    // its stretched last column.
    QTableWidget* table = m_form->tableWidget;
    // For example, a header of 30 and three rows of 40 give 30 + 24 + 120 = 174.
    int height = table->horizontalHeader()->height() + 24;
    for (int row = 0; row < table->rowCount(); ++row)
        height += table->rowHeight(row);
    m_tableSize = QSize(fitColumns(table), height);
    boxFit()->addLine(m_form->formTitle);
    // Comes last, because sizeBox() depends on m_tableSize.
    fitBox();
}

OverlayIdSec::~OverlayIdSec() = default;

QTableWidgetItem* OverlayIdSec::tableItemFactory(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Keeps a category level with the first line of a taller permissions cell beside it.
    item->setTextAlignment(Qt::AlignTop);
    return item;
}

void OverlayIdSec::fillTable(const Pb::IdSec& message)
{
    QTableWidget* table = m_form->tableWidget;
    if (message.permitted_person_size() == 0) {
        table->setColumnCount(1);
        table->setRowCount(1);
        table->setItem(0, 0, tableItemFactory(tr("No permissions have been granted")));
        table->horizontalHeader()->hide();
        return;
    }

    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    table->setColumnCount(3);
    table->setHorizontalHeaderLabels({ tr("Name"), tr("Category"), tr("Permissions") });
    // The next free row. A first person with two categories takes rows 0 and 1 and leaves 2 here;
    // a second without categories takes row 2 and leaves 3.
    int cursor = 0;
    for (const Pb::IdSec::PermittedPerson& person : message.permitted_person()) {
        const int firstRow = cursor;
        // Makes the person's first row before the categories are known; the first category then
        // uses this same row.
        table->setRowCount(cursor + 1);
        for (const auto& category : person.category()) {
            const int row = cursor++;
            table->setRowCount(cursor);
            table->setItem(row, 1, tableItemFactory(Protocol::fromLatin1(category.name())));
            QStringList permissions;
            for (const std::string& permission : category.permission())
                permissions << Protocol::fromLatin1(permission);
            table->setCellWidget(row, 2, richLabel(permissions.join(QStringLiteral("<br>"))));
            if (category.permission_size() >= 2)
                table->resizeRowToContents(row);
        }
        // A person without categories still owns the row of its name.
        if (cursor == firstRow)
            cursor = firstRow + 1;
        // The name spans the rows of all the person's categories; a single row needs no span.
        const int rowsUsed = cursor - firstRow;
        if (rowsUsed > 1)
            table->setSpan(firstRow, 0, rowsUsed, 1);
        const QString name = Protocol::fromLatin1(person.name());
        // Both values go in by one arg() call, so a "%2" within a name is not taken for the place
        // of the relation.
        const QString text = person.has_relation()
            ? QStringLiteral("<b>%1</b><br><i>%2</i>").arg(name, Protocol::fromLatin1(person.relation()))
            : QStringLiteral("<b>%1</b>").arg(name);
        table->setCellWidget(firstRow, 0, richLabel(text));
        // Done after the label is in place, since its height counts. A name over several rows has
        // their joint height instead.
        if (rowsUsed == 1)
            table->resizeRowToContents(firstRow);
    }
}

void OverlayIdSec::sizeBox()
{
    recalculateSize();
}

void OverlayIdSec::recalculateSize()
{
    // The smaller of each dimension counts: contents of 600 x 900 in a room of 800 x 500 give a
    // minimum of 600 x 500.
    m_form->tableWidget->setMinimumSize(m_tableSize.boundedTo(roomOnPage(QSize(kWidthReserve, kHeightReserve))));
    m_form->idSecBox->adjustSize();
}
