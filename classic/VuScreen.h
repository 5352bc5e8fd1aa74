#pragma once

#include "classic/UndesignableProperties.h"

#include <QIcon>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

// The root of every form description. Its properties describe the screen as a whole;
// its descendant "visible_widgets" holds the fields that are shown.
class VuScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString breaks READ breaks WRITE setBreaks)
    Q_PROPERTY(QString propHelpUrl READ propHelpUrl WRITE setPropHelpUrl)
    Q_PROPERTY(QString propInstructions READ propInstructions WRITE setPropInstructions)
    Q_PROPERTY(QStringList propTables READ propTables WRITE setPropTables)
    Q_PROPERTY(QRect extents READ extents WRITE setExtents)
    // Inherited widget properties, hidden from a form designer's property editor.
    Q_PROPERTY(Qt::WindowModality windowModality READ windowModality WRITE setWindowModality DESIGNABLE false)
    Q_PROPERTY(QIcon windowIcon READ windowIcon WRITE setWindowIcon DESIGNABLE false)
    Q_PROPERTY(double windowOpacity READ windowOpacity WRITE setWindowOpacity DESIGNABLE false)
    Q_PROPERTY(QString windowFilePath READ windowFilePath WRITE setWindowFilePath DESIGNABLE false)
    VU_UNDESIGNABLE_WIDGET_PROPERTIES

public:
    explicit VuScreen(QWidget* parent = nullptr);
    ~VuScreen() override;

    // Page breaks as the description gives them: row numbers relative to the screen's
    // first row, separated by ",".
    QString breaks() const { return m_breaks; }
    void setBreaks(const QString& breaks);
    // The breaks read as numbers: empty parts skipped, a part that is not a number read
    // as 0. An empty list means one page.
    QList<int> relativeBreaks() const;

    QString propHelpUrl() const { return m_propHelpUrl; }
    void setPropHelpUrl(const QString& url);
    QString propInstructions() const { return m_propInstructions; }
    void setPropInstructions(const QString& instructions);
    QStringList propTables() const { return m_propTables; }
    void setPropTables(const QStringList& tables);

    // The screen's place on the page grid in character cells: x the first column, y the
    // first row, width the columns, height the rows.
    QRect extents() const { return m_extents; }
    void setExtents(const QRect& extents);

    // The screen id of the message that brought the description; -1 until the page sets it.
    int screenId() const { return m_screenId; }
    void setScreenId(int screenId);

    // The descendant named "visible_widgets"; when there is none, a new empty child of
    // that name without a layout is made (once) and returned.
    QWidget* getVisibleFieldsContainer();

private:
    QString m_propInstructions;
    QStringList m_propTables;
    int m_screenId = -1;
    QRect m_extents;
    QString m_propHelpUrl;
    QString m_breaks;
};
