#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

class ClassicApplicationWidget;
class QWidget;
class VuFieldWidget;
class VuScreen;

// Renders form descriptions onto a form page: a full screen is taken apart and its cells
// dropped into the page grid at their absolute positions, after what it covers has been
// cleared; a popup is framed whole over its rectangle.
class ScreenRenderer
{
public:
    explicit ScreenRenderer(ClassicApplicationWidget* page);

    bool renderUi(const QByteArray& description, int screenId, bool popup, int row, int column);

private:
    // Tells the user that the screen the application sent could not be shown, and why.
    bool refuse(const QString& reason);
    void placeScreen(VuScreen* screen, const QRect& rect, int screenId);
    void placePopup(VuScreen* screen, QRect rect, int screenId);
    // Makes a rendered field report to the page.
    void connectField(VuFieldWidget* field, int screenId, bool followHighlight);

    ClassicApplicationWidget* m_page;
    // The text of the last refusal while the error line may still show it.
    QString m_refusalText;
};
