#pragma once

#include <QString>
#include <QWidget>

// An in-page pop-up of a classic form page: a full-size layer without a background of its
// own, laid over the page's content while the content is disabled. Overlays report only
// through their own signals; the page that opened one connects them and closes it.
class AbstractOverlay : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString titleText READ titleText WRITE setTitleText NOTIFY titleTextChanged)

public:
    explicit AbstractOverlay(QWidget* parent = nullptr);

    QString titleText() const { return m_titleText; }
    // Emits titleTextChanged only when the text differs from the stored one.
    void setTitleText(const QString& titleText);

signals:
    void titleTextChanged(QString titleText);

private:
    QString m_titleText;
};
