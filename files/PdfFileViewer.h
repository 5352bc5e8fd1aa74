#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPdfView>
#include <QSizeF>
#include <QString>
#include <QVector>

#include <atomic>

class PageSelector;
class QThread;
class QLabel;
class QPdfDocument;
class ZoomSelector;
namespace Ui {
class PdfFileViewer;
}

// A window showing a server file's PDF document, scrolled continuously through its pages,
// with zoom steps, fit modes and page navigation. Save writes the file's bytes unchanged,
// also when they are not a readable document (the view then shows why).
class PdfFileViewer : public QDialog
{
    Q_OBJECT
public:
    PdfFileViewer(const QString& name, const QByteArray& data, QWidget* parent = nullptr);
    ~PdfFileViewer() override;

    // No page is rendered to more pixels than this (4 bytes each: 256 MiB): larger zoom
    // factors are lowered to the largest one that keeps every page within it.
    static constexpr qint64 maxPagePixels = qint64(64) * 1024 * 1024;
    // A document that does not load is reported by name: at most this many characters of
    // it, none of its stretches that cannot wrap wider than this many.
    static constexpr int ErrorNameCharacters = 200;
    static constexpr int ErrorWordCharacters = 40;
    // Every page of a document takes at least this many bytes of its file (its own object,
    // an entry in its parent's list and in the cross-reference, compressed or not): a page
    // tree that names more pages than its file's bytes can hold shares its nodes, and the
    // document is damaged. Real documents take hundreds or thousands of bytes a page.
    static constexpr int LeastPageBytes = 16;
    // The view lays out every page again as it is shown and resized (some twenty microseconds
    // a page): past this many pages, each page takes at least LeastLongPageBytes of the file,
    // so that laying out a document costs what its bytes allow. The longest real documents
    // take thousands of bytes a page; a page of text with its own objects, two hundred or more.
    static constexpr int PagesOfAnyBytes = 2000;
    static constexpr int LeastLongPageBytes = 256;
    // The sizes of a document of at most this many pages are read as it loads; a longer
    // document's are read off the GUI thread first (the first reading of a page's size
    // parses the page: a millisecond each in real documents), the viewer saying so, and the
    // pages shown once they are all read.
    static constexpr int PagesReadAtOnce = 100;

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void clickedSave();

private:
    void setZoomMode(QPdfView::ZoomMode mode);
    void setZoomFactor(double factor);
    // Sets the chosen zoom on the view, the page being read kept in view.
    void applyZoom();
    // Sets the chosen zoom on the view, within the cap: a factor that would render a page
    // past it is lowered, and a fit to the width that would is shown at the factor that
    // fits the widest page, lowered alike.
    void setViewZoom();
    // The largest factor up to factor at which no page is rendered past the cap, its sides
    // rounded to whole pixels.
    qreal cappedFactor(qreal factor) const;
    // Checks the page count against the file and reads each page's size, at once or off the
    // GUI thread.
    void documentLoaded();
    // Shows the pages of these sizes; a document with a page of no finite, positive size is
    // damaged.
    void pageSizesRead(const QVector<QSizeF>& sizes);
    void showDamaged();
    void showLoadError();
    // Says what the viewer does or why it shows no pages, in place of the pages.
    QLabel* showMessage(const QString& objectName, const QString& text);
    // The zoom's controls can be used only while there are pages to zoom.
    void setZoomUsable(bool usable);

    Ui::PdfFileViewer* ui;
    ZoomSelector* zoomSelector;
    PageSelector* pageSelector;
    QPdfDocument* document;
    QString name;
    QByteArray data;
    // Says why no pages are shown, or that they are being read; none while pages show.
    QLabel* messageLabel = nullptr;
    // Reads every page's size off the GUI thread, into readSizes; stopped when stopReading.
    QThread* sizeReader = nullptr;
    QVector<QSizeF> readSizes;
    std::atomic<bool> stopReading { false };
    // True while the document loads from the data.
    bool loading = false;
    // Each page's size in points, read once the document has loaded.
    QVector<QSizeF> pageSizes;
    QPdfView::ZoomMode zoomMode = QPdfView::CustomZoom;
    qreal zoomFactor = 1.0;
};
