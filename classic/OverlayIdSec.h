#pragma once

#include "classic/AbstractDraggableOverlay.h"
#include "uidlg.pb.h"

#include <QScopedPointer>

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
    OverlayIdSec(const Pb::IdSec& message, QWidget* parent);
    ~OverlayIdSec() override;

    // The caller takes ownership.
    static QTableWidgetItem* tableItemFactory(const QString& text);
    void recalculateSize();

signals:
    void okayButtonPressed();

private:
    void fillTable(const Pb::IdSec& message);

    QScopedPointer<Ui::OverlayIdSec> m_form;
};
