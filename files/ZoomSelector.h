#pragma once

#include <QComboBox>
#include <QPdfView>

// The zoom steps of the PDF viewer: two fit modes and fixed percentages from 12% to 400%.
// Stepping past either end, or choosing the step already shown, changes nothing.
class ZoomSelector : public QComboBox
{
    Q_OBJECT
public:
    explicit ZoomSelector(QWidget* parent = nullptr);

signals:
    void zoomModeChanged(QPdfView::ZoomMode zoomMode);
    void zoomFactorChanged(double zoomFactor);

public slots:
    void zoomIn();
    void zoomOut();
    void reset();

private slots:
    void onCurrentIndexChanged(int index);
};
