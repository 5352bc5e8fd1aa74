#pragma once

#include "classic/AbstractOverlay.h"

#include <QPoint>
#include <QScopedPointer>

namespace Ui {
class OverlayBlobEdit;
}

// A plain-text editor of a text blob, laid over the page with its top at the height of the
// blob's field. accepted carries the edited text, never a null string (an emptied text is
// an empty one); rejected is a cancel. Read only, it has no Save or Cancel: every way out
// is a rejection.
class OverlayBlobEdit : public AbstractOverlay
{
    Q_OBJECT

public:
    // fieldPosition: the global screen position of the blob's field.
    OverlayBlobEdit(const QString& blob, bool readOnly, QPoint fieldPosition, QWidget* parent);
    ~OverlayBlobEdit() override;

    bool isModified() const { return m_modified; }

signals:
    void accepted(QString editedText);
    void rejected();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void p_modificationChanged(bool modified);
    void p_wideToggled(bool wide);
    void p_saveClicked();

private:
    QScopedPointer<Ui::OverlayBlobEdit> m_form;
    bool m_modified = false;
    bool m_readOnly;
};
