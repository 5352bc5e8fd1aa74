#include "classic/GridLookupDecoder.h"

#include "connection/ProtocolUtil.h"

#include <QDate>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QStandardItemModel>
#include <QVector>

namespace {

// A column entry whose field the form lacks has no model column: its items are dropped.
constexpr int kNoColumn = -1;

struct FormColumns
{
    QHash<QString, int> fieldColumns;
    QStringList headers;
    QString title;
};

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
            const QDomElement item = widget.parentNode().toElement();
            form.fieldColumns.insert(widget.attribute(QStringLiteral("name")),
                                     item.attribute(QStringLiteral("column")).toInt());
        } else if (widgetClass == QLatin1String("VuScreen")) {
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

QVariant sortValue(const QString& text, Pb::DisplayType type)
{
    const QLocale english(QLocale::English);
    switch (type) {
    case Pb::INTEGER:
        return english.toInt(text);
    case Pb::FLOAT:
        return english.toFloat(text);
    case Pb::DATE:
        return QDate::fromString(text, QStringLiteral("MM/dd/yyyy"));
    default:
        return text;
    }
}

} // namespace

GridLookupDecoder::Result GridLookupDecoder::decode(const Pb::GridLookup& message)
{
    Result result;
    const int entries = message.column_size();
    int columnCount = entries;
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
        int position = 0;
        for (const QString& name : qAsConst(order))
            columnMap[entryIndex.value(name)] = position++;
    }

    if (message.has_title())
        result.title = Protocol::fromLatin1(message.title());

    auto* model = new QStandardItemModel(message.row_size(), columnCount);
    model->setSortRole(SortRole);
    for (int c = 0; c < columnCount && c < headers.size(); ++c)
        model->setHorizontalHeaderItem(c, new QStandardItem(headers.at(c)));

    for (int r = 0; r < message.row_size(); ++r) {
        const Pb::GridLookup::GridRow& row = message.row(r);
        if (row.item_size() > columnCount)
            qWarning() << "ApplicationConnection::mh_grid_lookup() - row" << r << "has" << row.item_size()
                       << "items for" << columnCount << "columns; the surplus is dropped.";
        for (int i = 0; i < row.item_size() && i < columnCount; ++i) {
            const int column = columnMap.at(i);
            if (column == kNoColumn)
                continue;
            const QString text = Protocol::fromLatin1(row.item(i));
            const QVariant value = i < entries ? sortValue(text, message.column(i).type()) : QVariant(text);
            auto* item = new QStandardItem(text);
            item->setData(value, SortRole);
            if (value.type() != QVariant::String)
                item->setData(int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
            model->setItem(r, column, item);
        }
        // Every row answers with its key, even one whose items left column 0 empty.
        if (columnCount > 0) {
            if (!model->item(r, 0))
                model->setItem(r, 0, new QStandardItem);
            model->item(r, 0)->setData(row.index(), Qt::UserRole);
        }
    }

    for (int i = 0; i < entries; ++i) {
        if (!message.column(i).is_hidden())
            continue;
        qDebug() << "Col:" << Protocol::fromLatin1(message.column(i).header()) << " isHidden:"
                 << "true";
        if (columnMap.at(i) != kNoColumn)
            result.hiddenColumns << columnMap.at(i);
    }
    result.model = model;
    return result;
}
