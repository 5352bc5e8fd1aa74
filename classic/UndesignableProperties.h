/*
 * Two macros expand to Q_PROPERTY lines that moc reads while it builds the meta-object of the
 * class that uses them. A name lookup in a meta-object starts at the most derived class, so the
 * redeclared entry, with its DESIGNABLE false, is found before the one QWidget registers. Its READ
 * and WRITE name QWidget's own accessors, so no second copy of a value exists:
 * setProperty("enabled", false) finds the new entry and still ends in setEnabled(false).
 */
#pragma once

// The inherited QWidget properties that the form item classes redeclare as not designable,
// so that a form designer's property editor does not offer them; behaviour is unchanged.
// Used inside a Q_OBJECT class body; the class includes what the property types need.

#include <QCursor>
#include <QFont>
#include <QLocale>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QSizePolicy>
#include <QString>

// Kept apart from the longer list below, so a class can hide its other properties and still leave
// position and size editable, or the reverse.
#define VU_UNDESIGNABLE_GEOMETRY Q_PROPERTY(QRect geometry READ geometry WRITE setGeometry DESIGNABLE false)

// Each entry must keep the name and type QWidget uses, since an entry under another name would
// hide nothing. The RESET functions of cursor, layoutDirection and locale are repeated because a
// redeclaration inherits nothing from the entry it hides; without them, resetting through the
// meta-object would fail. Every line but the last needs its trailing backslash, and a line comment
// inside the list would swallow the entries after it, because lines are joined before comments are
// removed.
#define VU_UNDESIGNABLE_WIDGET_PROPERTIES                                                                              \
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled DESIGNABLE false)                                          \
    Q_PROPERTY(QSizePolicy sizePolicy READ sizePolicy WRITE setSizePolicy DESIGNABLE false)                            \
    Q_PROPERTY(QSize minimumSize READ minimumSize WRITE setMinimumSize DESIGNABLE false)                               \
    Q_PROPERTY(QSize maximumSize READ maximumSize WRITE setMaximumSize DESIGNABLE false)                               \
    Q_PROPERTY(QSize sizeIncrement READ sizeIncrement WRITE setSizeIncrement DESIGNABLE false)                         \
    Q_PROPERTY(QSize baseSize READ baseSize WRITE setBaseSize DESIGNABLE false)                                        \
    Q_PROPERTY(QPalette palette READ palette WRITE setPalette DESIGNABLE false)                                        \
    Q_PROPERTY(QFont font READ font WRITE setFont DESIGNABLE false)                                                    \
    Q_PROPERTY(QCursor cursor READ cursor WRITE setCursor RESET unsetCursor DESIGNABLE false)                          \
    Q_PROPERTY(bool mouseTracking READ hasMouseTracking WRITE setMouseTracking DESIGNABLE false)                       \
    Q_PROPERTY(Qt::FocusPolicy focusPolicy READ focusPolicy WRITE setFocusPolicy DESIGNABLE false)                     \
    Q_PROPERTY(                                                                                                        \
        Qt::ContextMenuPolicy contextMenuPolicy READ contextMenuPolicy WRITE setContextMenuPolicy DESIGNABLE false)    \
    Q_PROPERTY(bool acceptDrops READ acceptDrops WRITE setAcceptDrops DESIGNABLE false)                                \
    Q_PROPERTY(QString toolTip READ toolTip WRITE setToolTip DESIGNABLE false)                                         \
    Q_PROPERTY(int toolTipDuration READ toolTipDuration WRITE setToolTipDuration DESIGNABLE false)                     \
    Q_PROPERTY(QString statusTip READ statusTip WRITE setStatusTip DESIGNABLE false)                                   \
    Q_PROPERTY(QString whatsThis READ whatsThis WRITE setWhatsThis DESIGNABLE false)                                   \
    Q_PROPERTY(QString accessibleName READ accessibleName WRITE setAccessibleName DESIGNABLE false)                    \
    Q_PROPERTY(                                                                                                        \
        QString accessibleDescription READ accessibleDescription WRITE setAccessibleDescription DESIGNABLE false)      \
    Q_PROPERTY(Qt::LayoutDirection layoutDirection READ layoutDirection WRITE setLayoutDirection RESET                 \
                   unsetLayoutDirection DESIGNABLE false)                                                              \
    Q_PROPERTY(bool autoFillBackground READ autoFillBackground WRITE setAutoFillBackground DESIGNABLE false)           \
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet DESIGNABLE false)                                \
    Q_PROPERTY(QLocale locale READ locale WRITE setLocale RESET unsetLocale DESIGNABLE false)                          \
    Q_PROPERTY(Qt::InputMethodHints inputMethodHints READ inputMethodHints WRITE setInputMethodHints DESIGNABLE false)
