#pragma once

// Reads printed output back: the text of each page of a PDF file, and where a piece of
// text stands on its page. Header-only, for tests that link Qt's PDF module.

#include <QCoreApplication>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRectF>
#include <QRegularExpression>
#include <QVector>
#include <QString>
#include <QStringList>

namespace vutest {

class PdfText
{
public:
    explicit PdfText(const QString& fileName) { m_error = m_document.load(fileName); }

    bool isLoaded() const { return m_error == QPdfDocument::NoError; }
    int pageCount() const { return m_document.pageCount(); }
    // The text extractor breaks runs of glyphs into lines where their spacing differs from
    // the font's, so tests compare page text with all white space removed.
    QString pageText(int page) { return compact(m_document.getAllText(page).text()); }
    QStringList pageTexts()
    {
        QStringList texts;
        for (int page = 0; page < pageCount(); ++page)
            texts << pageText(page);
        return texts;
    }
    // The bounds, in points from the page's top left, of the first occurrence of text on
    // the page (white space ignored); a null rectangle when it is not there.
    QRectF boundsOf(int page, const QString& text)
    {
        const QString raw = m_document.getAllText(page).text();
        QVector<int> rawIndex;
        QString packed;
        for (int i = 0; i < raw.size(); ++i) {
            if (!raw.at(i).isSpace()) {
                packed += raw.at(i);
                rawIndex << i;
            }
        }
        const QString needle = compact(text);
        const int at = packed.indexOf(needle);
        if (at < 0 || needle.isEmpty())
            return QRectF();
        const int first = rawIndex.at(at);
        const int last = rawIndex.at(at + needle.size() - 1);
        return m_document.getSelectionAtIndex(page, first, last - first + 1).boundingRectangle();
    }
    static QString compact(QString text)
    {
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        return text;
    }
    QSizeF pageSize(int page) const { return m_document.pageSize(page); }
    QImage render(int page, const QSize& size) { return m_document.render(page, size); }

private:
    QPdfDocument m_document;
    QPdfDocument::DocumentError m_error = QPdfDocument::UnknownError;
};

} // namespace vutest
