#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <functional>

class ClassicApplicationWidget;
class EntryStandIns;
class FormPageState;
class QWidget;
class VuFieldWidget;
class VuScreen;

// Renders form descriptions onto a form page: a full screen is taken apart and its cells
// dropped into the page grid at their absolute positions, after what it covers has been
// cleared; a popup is framed whole over its rectangle.
class ScreenRenderer
{
public:
    // Makes a placed field report to the page; followHighlight: the page follows changes of
    // the field's highlight (fields of full screens, not of popups).
    using FieldAdopter = std::function<void(VuFieldWidget* field, bool followHighlight)>;

    // The busy reason the page holds from its making until its first screen is shown.
    static const QString LoadingBusy;

    ScreenRenderer(ClassicApplicationWidget* page, FormPageState& state, FieldAdopter adoptField);

    bool renderUi(const QByteArray& description, int screenId, bool popup, int row, int column);

private:
    // Tells the user that the screen the application sent could not be shown, and why.
    bool refuse(const QString& reason);
    void placeScreen(VuScreen* screen, const QRect& rect, int screenId);
    void placePopup(VuScreen* screen, QRect rect, int screenId);
    // Makes a rendered field report to the page.
    void connectField(VuFieldWidget* field, int screenId, bool followHighlight);

    ClassicApplicationWidget* m_page;
    FormPageState& m_state;
    FieldAdopter m_adoptField;
    // Let read-only entries show their values before they make their line edits; a child of
    // the page, so that it outlives every field placed there.
    EntryStandIns* m_standIns;
    // The text of the last refusal while the error line may still show it.
    QString m_refusalText;
};
