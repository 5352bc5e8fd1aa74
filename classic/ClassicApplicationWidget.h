#pragma once

#include "base/TaskPageWidget.h"
#include "classic/RingMenuWidget.h"
#include "classic/ScreenState.h"
#include "uidlg.pb.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QScopedPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVector>

class FormBar;
class FormPageState;
class KeyRouter;
class QStackedLayout;
class QAbstractItemModel;
class PageGrid;
class PageOverlays;
class ScreenRenderer;
class ScreenStack;
class VuFieldWidget;

namespace Ui {
class ClassicApplicationWidget;
}

// The task page of one window of a classic application. The server's screens are rendered
// into its character grid (a stack of pages, each a grid layout of character cells), under
// a title line with help and detach buttons and above the status line; the ring menu
// offers the application's commands. What the user does comes out as signals, which the
// application's session turns into responses.
class ClassicApplicationWidget : public TaskPageWidget
{
    Q_OBJECT

public:
    // 0 ring-menu mode, 1 character mode, 2 field mode; other values make the page ignore keys.
    // The type is fixed so that any value the server sends can be held as it came.
    enum KeyboardMode : int
    {
        RingMenuMode = 0,
        CharacterMode = 1,
        FieldMode = 2,
    };
    Q_ENUM(KeyboardMode)

    ClassicApplicationWidget(unsigned int windowId, const QString& appName, bool soloApp, QWidget* parent = nullptr);
    ~ClassicApplicationWidget() override;

    QString title() const override;
    QString acronym() const override;
    bool isSoloApp() const override;

    unsigned int windowId() const { return m_windowId; }

    // Screen id 0 sets the page's title; another id fills the title bar of that popup,
    // and the page's title when no popup of that id has one.
    void setTitle(int screenId, const QString& text);
    void updateTitleDisplay();
    void suspendUpdates();

    // Renders a form description as a full screen or as a popup framed over the page.
    // row -1 keeps the description's own first row. False when nothing was placed.
    bool renderUi(const QByteArray& description, int screenId, bool popup, int row, int column);
    // The field of that name whose screen id is screenId, null when none.
    VuFieldWidget* getField(int screenId, const QString& name, bool quiet = false) const;
    // Places a widget at absolute grid coordinates, on the page that holds the row.
    void gridAddWidget(QWidget* widget, int row, int column, int rowSpan, int columnSpan,
                       Qt::Alignment alignment = Qt::Alignment());
    // Clears the widgets whose cells lie wholly inside the absolute rectangle.
    void gridClearRect(const QRect& rect);
    // Rebuilds the pages and page buttons; pages whose breaks stay keep their widgets.
    void setPageBreaks(const QList<int>& breaks);

    QList<int> pageBreaks() const;

    // The overlays and the table lookup list. Each show is refused while another overlay is
    // up; answers leave through the signals below.
    void setTableLookup(const QStringList& items);
    void showIdSecurity(const Pb::IdSec& message);
    void showDialog(const Pb::Dialog& message);
    void closeDialog();
    void showPausePopup(const QString& message);
    void editBlob(int screenId, const QString& fieldName, bool readOnly, const QString& blob);
    // The page takes ownership of the model, also when it refuses the lookup.
    void gridLookup(const QString& title, QAbstractItemModel* model, const QList<int>& hiddenColumns);
    PageOverlays* overlays() const { return m_overlays.data(); }

    // The index of the page that holds a grid row.
    int gridRow2PageNum(int row) const;

    // Stores the mode that the routing of key presses follows.
    void setKeyboardMode(KeyboardMode mode);
    // Routes a key press by the keyboard mode; true when it was consumed.
    bool processKeyPress(QObject* object, QKeyEvent* event);

    // Saves what the page shows; popScreen deletes what was drawn since and restores it.
    // False when the push is refused: ScreenStack::MaxDepth screens are saved already.
    bool pushScreen();
    void popScreen();
    int screenStackDepth() const;
    // Clears rows first to last in every column; last -1 means first + 998.
    void clearRows(int firstRow, int lastRow);

    // Makes a field editable or read-only; deactivating the current field forgets it.
    void activateField(int screenId, const QString& name, const QString& comment, bool activate);
    void deactivateAllFields();
    // Lays out what was just built, then focuses the field and makes it current.
    void setFocusOnField(int screenId, const QString& name);

    void setMenu(const Pb::ScreenMenu& menu);
    const Pb::ScreenMenu& menu() const { return m_menu; }
    void updateStatusDisplay();
    int overlayMode() const;
    KeyboardMode keyboardMode() const { return m_keyboardMode; }
    VuFieldWidget* currentField() const;
    QString helpUrl() const;
    QString screenTitle() const;
    QStackedLayout* overlayLayout() const;
    QTimer* highlightTimer() { return &m_highlightTimer; }

signals:
    void closeRequested();
    void helpRequested(QString url);
    void dialogButtonPressed(int key);
    void dialogCanceled();
    void fieldDropdownClicked(VuFieldWidget* previous, VuFieldWidget* current);
    void lookupSelected(QString value);
    void fieldFocusChanged(VuFieldWidget* previous, VuFieldWidget* current);
    void ringMenuKeyPressed(bool isChild, int key, VuFieldWidget* currentField);
    void idSecButtonClicked(VuFieldWidget* idField);
    void keyPressed(VuFieldWidget* field, Pb::Key key);
    void buttonFieldClicked(VuFieldWidget* previous, VuFieldWidget* field);
    void charModeKeyPressed(int key);
    void blobEditComplete(QString result);
    void gridLookupComplete(QVariant rowId);

public slots:
    void setAttached(bool attached) override;
    virtual void renderMenu(Pb::ScreenMenu msgMenu);
    void setStatusText(QString status);
    void setRingMenuPrompt(QString prompt);
    void setErrorText(QString error);
    void errorClose();

private slots:
    void unsuspendUpdates();
    void fieldHighlightChanged(bool val);
    void flipPageToHighlight();
    void themeChanged();
    void p_setMenu(Pb::ScreenMenu msgMenu);
    void p_ringMenuTriggered(bool isChild, int key);
    void p_tableLookupSelected(QString value);
    void p_dialogButtonClicked(int key);
    void p_fieldFocusIn();
    void p_fieldDropdownClicked();
    void p_idSecClicked();
    void p_buttonFieldClicked();
    void p_helpButtonClicked();

public slots:
    void formbarSetRowCount(int current, int maximum);
    void formbarSetTableList(Pb::NavBarItemList msg);
    void formbarSetCurrentTable(int index);
    void formbarSetNavEnabled(bool enabled);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Every close request is refused: the server ends its pages.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    VuFieldWidget* senderField() const;
    // Makes a field that a screen placed report to the page.
    void adoptField(VuFieldWidget* field, bool followHighlight);

    QTimer m_highlightTimer;
    unsigned int m_windowId;
    KeyboardMode m_keyboardMode = RingMenuMode;
    bool m_soloApp;
    QScopedPointer<Ui::ClassicApplicationWidget> m_form;
    QString m_appName;
    Pb::ScreenMenu m_menu;

    QWidget* m_content = nullptr;
    // What the helpers below share; the rule for who changes what is written at its class.
    QScopedPointer<FormPageState> m_state;
    QScopedPointer<PageGrid> m_grid;
    QScopedPointer<ScreenRenderer> m_renderer;
    QScopedPointer<PageOverlays> m_overlays;
    QScopedPointer<ScreenStack> m_screenStack;
    QScopedPointer<KeyRouter> m_keyRouter;
    QScopedPointer<FormBar> m_formBar;
};

Q_DECLARE_METATYPE(Pb::NavBarItemList)

// Diagnostic dump of every field below root: its screen id and name, at debug level.
void printAllFields(QWidget* root);
