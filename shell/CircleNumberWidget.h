#pragma once

#include <QFont>
#include <QWidget>

// A round badge with a number, invisible while the number is 0. It keeps itself square;
// the style sheet gives it its colours (Base for the disc, Text for the digits) and font.
// The number is drawn inside the disc: where the font, scaled up, would overflow the
// badge's small circle, it is drawn in a smaller size of that font.
class CircleNumberWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CircleNumberWidget(int number = 0, QWidget* parent = nullptr);

    int number() const { return m_number; }
    // Repaints only when the number changes.
    void setNumber(int number);

    // The font the number is drawn in: the widget's own, made smaller until the number's
    // ink lies within the disc.
    QFont numberFont() const;

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_number;
};
