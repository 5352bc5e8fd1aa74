#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Small form descriptions written in the tests themselves, for cases the shared fixtures
// do not show.
namespace vutest {

inline QByteArray extents(qint64 x, qint64 y, qint64 width, qint64 height)
{
    return QStringLiteral("<property name=\"extents\"><rect><x>%1</x><y>%2</y><width>%3</width>"
                          "<height>%4</height></rect></property>")
        .arg(x)
        .arg(y)
        .arg(width)
        .arg(height)
        .toLatin1();
}

inline QByteArray breaks(const QByteArray& text)
{
    return "<property name=\"breaks\"><string>" + text + "</string></property>";
}

// Breaks 1 to count, each followed by a comma.
inline QByteArray manyBreaks(int count)
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += QByteArray::number(i) + ',';
    return text;
}

inline QByteArray stringProperty(const QByteArray& name, const QByteArray& text)
{
    return "<property name=\"" + name + "\"><string>" + text + "</string></property>";
}

// A grid item holding one widget.
inline QByteArray item(const QByteArray& attributes, const QByteArray& name = "f",
                       const QByteArray& widgetClass = "QLabel")
{
    return "<item " + attributes + "><widget class=\"" + widgetClass + "\" name=\"" + name + "\"/></item>";
}

inline QByteArray field(const QByteArray& attributes, const QByteArray& name)
{
    return item(attributes, name, "VuFieldWidget");
}

inline QByteArray spacerItem(const QByteArray& attributes)
{
    return "<item " + attributes
        + "><spacer name=\"gap\"><property name=\"orientation\"><enum>Qt::Vertical</enum></property></spacer></item>";
}

// A screen description: root properties, then the items of the visible-field container's
// grid, then anything else inside the root.
inline QByteArray screen(const QByteArray& properties, const QByteArray& items, const QByteArray& more = QByteArray())
{
    return "<?xml version=\"1.0\"?><ui version=\"4.0\"><widget class=\"VuScreen\" name=\"s\">" + properties
        + "<widget class=\"QWidget\" name=\"visible_widgets\"><layout class=\"QGridLayout\" name=\"g\">" + items
        + "</layout></widget>" + more + "</widget></ui>";
}

// One of the shared fixture descriptions (add VU_CLASSIC_FIXTURES to the test's sources).
inline QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(":/fixtures/%1.ui").arg(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace vutest
