#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

namespace vutest {

// Answers a blob editor by the action a test's table names: "save" presses Save, "empty"
// empties the text and presses Save, "esc" and "return" press that key in the text, and
// any other word is the object name of the editor's button to click.
inline void finishBlobEdit(QWidget* editor, const QString& action)
{
    auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("textEdit"));
    if (action == QLatin1String("empty")) {
        text->selectAll();
        QTest::keyClick(text, Qt::Key_Delete);
    }
    if (action == QLatin1String("save") || action == QLatin1String("empty"))
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    else if (action == QLatin1String("esc"))
        QTest::keyClick(text, Qt::Key_Escape);
    else if (action == QLatin1String("return"))
        QTest::keyClick(text, Qt::Key_Return);
    else
        QTest::mouseClick(editor->findChild<QPushButton*>(action), Qt::LeftButton);
}

} // namespace vutest
