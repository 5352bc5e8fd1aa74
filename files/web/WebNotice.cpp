/*
 * Shows a warning box and returns at once; callers may still adjust the box but must not keep the
 * plain pointer, which dangles after closing.
 */
#include "files/web/WebNotice.h"
#include "base/MessageBoxTexts.h"

#include <QMessageBox>

QMessageBox* WebNotice::open(const QString& title, const QString& text, const QString& informativeText)
{
    auto* box = new QMessageBox(QMessageBox::Warning, title, QString(), QMessageBox::Ok);
    MessageBoxTexts::set(box, text, informativeText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}
