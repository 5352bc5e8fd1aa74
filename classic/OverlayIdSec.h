#pragma once

#include "classic/AbstractDraggableOverlay.h"
#include "uidlg.pb.h"

#include <QScopedPointer>
#include <QSize>

class QTableWidgetItem;

namespace Ui {
class OverlayIdSec;
}

// A person's photograph with the table of people permitted to act for that person, their
// categories and permissions. Read only; closing it answers nothing.
class OverlayIdSec : public AbstractDraggableOverlay
{
    Q_OBJECT

public:
    // The most pixels the photograph may declare (16 million: the largest camera picture
    // is some 4000 x 4000); a larger one is not decoded.
    static constexpr qint64 MaxPicturePixels = 16 * 1024 * 1024;

    OverlayIdSec(const Pb::IdSec& message, QWidget* parent);
    ~OverlayIdSec() override;

    // The caller takes ownership.
    static QTableWidgetItem* tableItemFactory(const QString& text);
    void recalculateSize();

signals:
    void okayButtonPressed();

protected:
    void sizeBox() override;
    bool sizesWithPage() const override { return true; }

private:
    void fillTable(const Pb::IdSec& message);

    QScopedPointer<Ui::OverlayIdSec> m_form;
    // What the table's rows and columns ask for.
    QSize m_tableSize;
};
