/*
 * Decodes a lookup in three steps: settle which model column each column entry feeds, append the
 * rows through that mapping, then list the hidden columns. The mapping is held both ways,
 * columnMap from entry to model column and entryOf from model column back to entry. A form, when
 * present, decides the order by matching its field names to the entries' header texts. No state is
 * kept between calls.
 */
#include "classic/GridLookupDecoder.h"

#include "connection/ProtocolUtil.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QHash>
#include <QMap>
#include <QVector>

#include <vector>

namespace {

// A column entry whose field the form lacks has no model column: its items are dropped.
constexpr int kNoColumn = -1;

// The columns here are those of the form's layout and may have gaps; decode turns them into
// consecutive model columns.
struct FormColumns
{
    QHash<QString, int> fieldColumns;
    QStringList headers;
    QString title;
};

// Searches the whole document, so fields are found at any depth. If a field name occurs twice, the
// later column replaces the earlier one.
FormColumns readForm(const QByteArray& description)
{
    FormColumns form;
    QDomDocument document;
    // An unparsable description has no elements.
    document.setContent(description);
    const QDomNodeList widgets = document.elementsByTagName(QStringLiteral("widget"));
    for (int i = 0; i < widgets.size(); ++i) {
        const QDomElement widget = widgets.at(i).toElement();
        const QString widgetClass = widget.attribute(QStringLiteral("class"));
        if (widgetClass == QLatin1String("VuFieldWidget")) {
            // The layout item around the widget carries the grid place. Without a column attribute
            // the field counts as column 0.
            const QDomElement item = widget.parentNode().toElement();
            form.fieldColumns.insert(widget.attribute(QStringLiteral("name")),
                                     item.attribute(QStringLiteral("column")).toInt());
        } else if (widgetClass == QLatin1String("VuScreen")) {
            // Walks direct children only, so properties of widgets nested inside the screen are
            // not taken for its own.
            for (QDomElement property = widget.firstChildElement(QStringLiteral("property")); !property.isNull();
                 property = property.nextSiblingElement(QStringLiteral("property"))) {
                const QString name = property.attribute(QStringLiteral("name"));
                if (name == QLatin1String("scrdotable_headers")) {
                    const QDomNodeList strings = property.elementsByTagName(QStringLiteral("string"));
                    for (int s = 0; s < strings.size(); ++s)
                        form.headers << strings.at(s).toElement().text();
                } else if (name == QLatin1String("windowTitle")) {
                    const QDomNodeList strings = property.elementsByTagName(QStringLiteral("string"));
                    if (!strings.isEmpty())
                        form.title = strings.at(0).toElement().text();
                }
            }
        }
    }
    return form;
}

// A type not named here becomes text, which sorts by its bytes and gets no right alignment.
GridLookupModel::Kind kindOf(Pb::DisplayType type)
{
    switch (type) {
    case Pb::INTEGER:
        return GridLookupModel::Kind::Integer;
    case Pb::FLOAT:
        return GridLookupModel::Kind::Float;
    case Pb::DATE:
        return GridLookupModel::Kind::Date;
    default:
        return GridLookupModel::Kind::Text;
    }
}

} // namespace

GridLookupDecoder::Result GridLookupDecoder::decode(const Pb::GridLookup& message)
{
    Result result;
    const int entries = message.column_size();
    int columnCount = entries;
    // With no column entries the first row sets the width; longer rows are cut to it below.
    if (entries == 0 && message.row_size() > 0)
        columnCount = message.row(0).item_size();
    QVector<int> columnMap(columnCount, 0);
    QStringList headers;

    if (!message.has_screen()) {
        for (int i = 0; i < columnCount; ++i) {
            columnMap[i] = i;
            if (i < entries)
                headers << Protocol::fromLatin1(message.column(i).header());
        }
    } else {
        const FormColumns form = readForm(QByteArray::fromStdString(message.screen().screen()));
        headers = form.headers;
        result.title = form.title;
        // A QMap iterates in key order, which yields the fields from left to right whatever order
        // the entries came in.
        QMap<int, QString> order;
        QHash<QString, int> entryIndex;
        for (int i = 0; i < entries; ++i) {
            const QString name = Protocol::fromLatin1(message.column(i).header());
            columnMap[i] = kNoColumn;
            if (form.fieldColumns.contains(name)) {
                order.insert(form.fieldColumns.value(name), name);
                entryIndex.insert(name, i);
            } else {
                qWarning() << "ApplicationConnection::mh_grid_lookup() - header field not found:" << name;
            }
        }
        // Numbering closes the gaps. For entries B, A, X and a form with A in column 2 and B in
        // column 5, A becomes 0 and B becomes 1, so columnMap is 1, 0, -1.
        int position = 0;
        for (const QString& name : qAsConst(order))
            columnMap[entryIndex.value(name)] = position++;
    }

    // A title in the message wins over the form's.
    if (message.has_title())
        result.title = Protocol::fromLatin1(message.title());

    // Each model column's entry and kind; an entry without a column has its items dropped.
    QVector<GridLookupModel::Kind> kinds(columnCount, GridLookupModel::Kind::Text);
    // The model keeps columnCount columns even when entries were dropped, so the last ones may
    // have no entry. The example above gives 1, 0, -1, and model column 2 stays empty.
    std::vector<int> entryOf(static_cast<size_t>(columnCount), -1);
    for (int i = 0; i < columnCount; ++i) {
        const int column = columnMap.at(i);
        if (column == kNoColumn)
            continue;
        entryOf[size_t(column)] = i;
        if (i < entries)
            kinds[column] = kindOf(message.column(i).type());
    }
    // Counts dropped items too, so it is an upper bound for the text the model will store.
    size_t textBytes = 0;
    for (const Pb::GridLookup::GridRow& row : message.row()) {
        for (const std::string& item : row.item())
            textBytes += item.size();
    }
    auto* model = new GridLookupModel(kinds, headers);
    model->reserve(message.row_size(), textBytes);
    // Reused for each row. The pointers lead into the message and serve only until appendRow has
    // copied the bytes.
    std::vector<const std::string*> cells(static_cast<size_t>(columnCount));
    for (int r = 0; r < message.row_size(); ++r) {
        const Pb::GridLookup::GridRow& row = message.row(r);
        if (row.item_size() > columnCount)
            qWarning() << "ApplicationConnection::mh_grid_lookup() - row" << r << "has" << row.item_size()
                       << "items for" << columnCount << "columns; the surplus is dropped.";
        for (int c = 0; c < columnCount; ++c) {
            const int entry = entryOf[size_t(c)];
            // A row may be shorter than the columns: an item it lacks becomes null, an absent
            // cell, which the model tells apart from an empty text.
            cells[size_t(c)] = entry >= 0 && entry < row.item_size() ? &row.item(entry) : nullptr;
        }
        // Every row answers with its key, even one whose items left column 0 empty.
        model->appendRow(row.index(), cells);
    }

    for (int i = 0; i < entries; ++i) {
        if (!message.column(i).is_hidden())
            continue;
        qDebug() << "Col:" << Protocol::fromLatin1(message.column(i).header()) << " isHidden:"
                 << "true";
        // A hidden entry without a model column has nothing to hide.
        if (columnMap.at(i) != kNoColumn)
            result.hiddenColumns << columnMap.at(i);
    }
    result.model = model;
    return result;
}
