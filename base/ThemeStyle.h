#pragma once

#include <QColor>
#include <QProxyStyle>

// The client's style under the theme's style sheet: the base style with one change. The
// icon of a control that cannot be used takes the theme's colour for disabled icons, so
// that it shows in every theme: the base style dims an icon towards a light window colour,
// which leaves the light icons of a dark theme as bright as enabled ones. An icon is one
// colour (the themed icons are recoloured to one); a picture of several colours keeps the
// base style's dimming, so that a disabled page does not turn its pictures into shapes.
class ThemeStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Takes ownership of the base style.
    explicit ThemeStyle(QStyle* base);

    // An invalid colour (a theme without one) leaves disabled icons to the base style.
    void setDisabledIconColour(const QColor& colour);

    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const override;

    // True when every pixel of the image that is more than faintly drawn has the same colour.
    static bool isOneColour(const QImage& image);

private:
    QColor m_disabledIconColour;
};
