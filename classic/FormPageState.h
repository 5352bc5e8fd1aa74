#pragma once

#include "classic/ScreenState.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVector>

class QStackedLayout;
class QWidget;
class VuFieldWidget;

namespace Ui {
class ClassicApplicationWidget;
}

// What the parts of one form page share: the page's widgets, the current field, the
// overlay mode, the saved screens and the texts the page shows around its screen. The page
// (ClassicApplicationWidget) owns it and hands it to its helpers; nobody keeps a copy of
// any of it. Who may change what, and through which operation:
// - the current field: the page, when a field takes the focus or opens its drop-down and
//   when the session focuses, activates or deactivates fields (setCurrentField,
//   clearCurrentField); FormBar, when a menu comes while no field is editable and the ring
//   menu takes the focus (clearCurrentField); PageGrid and ScreenStack, when they take a
//   widget out of the page (forgetWidget). Everyone reads it.
// - the overlay mode: PageOverlays alone (enterOverlay, leaveOverlay); a show begins only
//   when no overlay is up, an end only for the overlay that is up, and every end gives the
//   keyboard back (focusCurrentOrMenu). ScreenRenderer reads it.
// - the saved screens: ScreenStack pushes and drops them; PageGrid sets widgets of the top
//   one aside (setAside) when a screen is drawn over them. The page reads the depth.
// - the title: the page (setTitle) and ScreenStack's pop. The status text and the ring
//   menu's prompt: FormBar. The help address and the screen title: ScreenRenderer for each
//   screen it shows (screenShown), ScreenStack's pop (restoreScreenTexts).
// The keyboard mode is the page's own: only the session sets it, KeyRouter reads it.
class FormPageState
{
public:
    FormPageState(Ui::ClassicApplicationWidget* form, QStackedLayout* overlayLayout);
    // Drops the saved screens (dropSavedScreens).
    ~FormPageState();
    FormPageState(const FormPageState&) = delete;
    FormPageState& operator=(const FormPageState&) = delete;

    // The page's widgets, and the layout that stacks overlays over its content.
    Ui::ClassicApplicationWidget* form() const { return m_form; }
    QStackedLayout* overlayLayout() const { return m_overlayLayout; }

    // The field the user works in; null when none.
    VuFieldWidget* currentField() const { return m_currentField; }
    void setCurrentField(VuFieldWidget* field);
    void clearCurrentField();
    // The widget leaves the page (deleted or set aside): when the current field is that
    // widget or lies inside it, there is no current field any more.
    void forgetWidget(QWidget* widget);
    // Gives the keyboard back to the page: the current field takes the focus, or the ring
    // menu when there is none. Wherever else the focus were left, the page would hear no
    // key.
    void focusCurrentOrMenu();

    // 0 while no overlay is up, else the overlay's mode (see PageOverlays).
    int overlayMode() const { return m_overlayMode; }
    // False, changing nothing, while another overlay is up (or for mode 0).
    bool enterOverlay(int mode);
    // False, changing nothing, unless mode is the overlay that is up.
    bool leaveOverlay(int mode);

    int savedScreens() const { return m_savedScreens.size(); }
    void pushScreen(const ScreenState& state);
    // The last screen saved, or an empty state when none is.
    const ScreenState& topScreen() const;
    void dropTopScreen();
    // Drops every saved screen, deleting the covered widgets still waiting in them.
    void dropSavedScreens();
    // True when the widget is alive and one of the top saved screen's widgets.
    bool topScreenHolds(QWidget* widget) const;
    // A widget of the top saved screen taken out of the grid, kept with its place until the
    // screen comes back; refused for a widget the top screen does not hold.
    bool setAside(const ScreenState::Placement& placement);

    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    QString statusText() const { return m_statusText; }
    void setStatusText(const QString& text) { m_statusText = text; }
    QString ringMenuPrompt() const { return m_ringMenuPrompt; }
    void setRingMenuPrompt(const QString& prompt) { m_ringMenuPrompt = prompt; }

    // The help address and the screen title of the screen last shown.
    QString helpUrl() const { return m_helpUrl; }
    QString screenTitle() const { return m_screenTitle; }
    // Those of the screen last shown with that screen id; empty when none.
    QString helpUrlOf(int screenId) const { return m_helpUrlByScreen.value(screenId); }
    QString screenTitleOf(int screenId) const { return m_screenTitleByScreen.value(screenId); }
    // A screen is shown: its title becomes the page's, and so does its help address unless
    // it has none; both are kept for its screen id.
    void screenShown(int screenId, const QString& helpUrl, const QString& screenTitle);
    // A saved screen comes back with the help address and title it had.
    void restoreScreenTexts(const QString& helpUrl, const QString& screenTitle);

private:
    Ui::ClassicApplicationWidget* m_form;
    QStackedLayout* m_overlayLayout;
    QPointer<VuFieldWidget> m_currentField;
    int m_overlayMode = 0;
    QVector<ScreenState> m_savedScreens;
    QString m_title;
    QString m_statusText;
    QString m_ringMenuPrompt;
    QString m_helpUrl;
    QHash<int, QString> m_helpUrlByScreen;
    QString m_screenTitle;
    QHash<int, QString> m_screenTitleByScreen;
};
