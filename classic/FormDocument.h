#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

// A form description read once and checked, and the same reading written back as the
// description the loader builds from.
//
// The server's bytes are read in one pass with the format's exact element and attribute
// names. Only the client's own form classes and a few plain Qt widgets (labels, frames,
// lines, plain widgets) and layouts may appear, each with the properties allowed for its
// class; every number they carry is bounded, whatever value type it is written with. A
// description that cannot be read this way, or that holds a number past its bound, is
// refused with a text saying why. What is accepted is written out again in one canonical
// form (each property in its own value type, nothing the loader could read another way),
// so the loader can build nothing that was not checked. Properties the client does not
// allow are left out of that document.
class FormDocument
{
public:
    // The most elements (widgets, layouts, layout items, spacers) and nesting levels a
    // description may hold: a character screen has some hundreds of fields, a few levels
    // deep, and the loader builds each element, recursively.
    static constexpr int MaxElements = 20000;
    static constexpr int MaxDepth = 64;
    // The most characters of one text value (a label, a tool tip, a help address).
    static constexpr int MaxText = 65535;
    // Pixel sizes and positions, far beyond any screen, and small enough that the layouts'
    // sums over a whole page stay within int.
    static constexpr int MaxPixels = 65535;
    // Font point sizes.
    static constexpr int MaxFontPointSize = 200;
    // Layout stretch factors (as a size policy's stretch).
    static constexpr int MaxStretch = 255;

    // One layout item's place, as written (row and column 0 and spans 1 when absent).
    struct Cell
    {
        qint64 row = 0;
        qint64 column = 0;
        qint64 rowSpan = 1;
        qint64 columnSpan = 1;
        // An item of the layout of a widget named "visible_widgets": placed on the page.
        bool inVisibleContainer = false;
    };

    // The root widget's extents in character cells; all 0 when the root has none (the
    // null rectangle).
    struct Extents
    {
        qint64 x = 0;
        qint64 y = 0;
        qint64 width = 0;
        qint64 height = 0;
    };

    static FormDocument read(const QByteArray& description);

    // Empty when the description was understood and its numbers keep their bounds.
    QString error() const { return m_error; }
    bool isValid() const { return m_error.isEmpty(); }

    // The checked reading as a form description; empty when refused.
    QByteArray normalised() const { return m_normalised; }

    QString rootClass() const { return m_rootClass; }
    Extents extents() const { return m_extents; }
    // The root's page breaks as the screen reads them: empty parts skipped, a part that is
    // not a number read as 0.
    QList<qint64> relativeBreaks() const { return m_relativeBreaks; }
    QVector<Cell> cells() const { return m_cells; }

private:
    friend class FormDocumentReader;

    QString m_error;
    QByteArray m_normalised;
    QString m_rootClass;
    Extents m_extents;
    QList<qint64> m_relativeBreaks;
    QVector<Cell> m_cells;
};
