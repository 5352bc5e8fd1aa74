#pragma once

#include "uidlg.pb.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class AbstractOverlay;
class ClassicApplicationWidget;
class FormPageState;
class QAbstractItemModel;
class TableLookupDialog;

// The overlays of one form page: at most one at a time, recorded in the page's overlay
// mode (0 none, 1 table lookup list, 2 identity, 3 dialog, 4 pause, 5 blob editor, 6 grid
// lookup), which only this class changes. A show is refused unless the mode is 0, a close
// unless the mode is its own; refusals are log lines only. While an overlay is up the
// page's content is disabled; the user's answer leaves through the page's signals, a
// dialog's button and the list's choice through this class's own, which the page relays.
// Every overlay, however it ends, gives the keyboard back to the page (end()).
class PageOverlays : public QObject
{
    Q_OBJECT

public:
    PageOverlays(ClassicApplicationWidget* page, FormPageState& state);
    ~PageOverlays() override;

    void setTableLookup(const QStringList& items);
    void showIdSecurity(const Pb::IdSec& message);
    void showDialog(const Pb::Dialog& message);
    void closeDialog();
    void showPausePopup(const QString& message);
    void editBlob(int screenId, const QString& fieldName, bool readOnly, const QString& blob);
    // Takes ownership of the model, also when the lookup is refused.
    void gridLookup(const QString& title, QAbstractItemModel* model, const QList<int>& hiddenColumns);

    // The overlay above the page's content, null when none is shown.
    QWidget* overlay() const;
    TableLookupDialog* tableLookup() const { return m_tableLookup; }

signals:
    // The key of the dialog button or selector entry the user chose.
    void dialogButtonClicked(int key);
    // The entry the user chose in the table lookup list; the list is gone after.
    void tableLookupSelected(QString value);

private:
    // How the overlay of an ending mode leaves the page's layout: the table lookup list is
    // no part of it; the grid lookup may answer from inside its own table's event handling.
    enum class Removal
    {
        None,
        Now,
        Later,
    };

    bool refuseShow(const char* prefix) const;
    void open(AbstractOverlay* overlay, int mode);
    // Ends the overlay of that mode: the mode goes back to 0, the overlay goes, the content
    // takes input again and the current field or the ring menu the keys. False, with the
    // warning logged, when that overlay is not the one up.
    bool end(int mode, const char* warning, Removal removal);
    void removeOverlay(bool later);

    void closeImage();
    void closePause(int key);
    void closeBlobEditor(const char* warning, const QString& result);
    void closeGridLookup(const char* warning, const QVariant& rowId);

    ClassicApplicationWidget* m_page;
    FormPageState& m_state;
    QPointer<TableLookupDialog> m_tableLookup;
};
