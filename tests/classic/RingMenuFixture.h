#pragma once

#include "uidlg.pb.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <initializer_list>

namespace vutest {

struct RingItem
{
    int level;
    const char* label; // null: the item carries no label
    int key;
    const char* comment = nullptr;
};

inline Pb::ScreenMenu ringMenu(std::initializer_list<RingItem> items, const char* info = "")
{
    Pb::ScreenMenu menu;
    menu.set_menu_info(info);
    for (const RingItem& item : items) {
        Pb::ScreenMenu::MenuItem* made = menu.add_menu_item();
        made->set_level(item.level);
        if (item.label)
            made->set_label(item.label);
        if (item.comment)
            made->set_comment(item.comment);
        made->set_shortcut_key(item.key);
    }
    return menu;
}

// Closes the next pop-up (a drop-down menu) as soon as it is open, remembering which one
// it was, so that code that opens a menu with a nested event loop returns.
class PopupCloser : public QObject
{
public:
    PopupCloser()
    {
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                m_seen = popup;
                ++m_count;
                // The platform's activation of the pop-up, queued when it showed, is
                // delivered first: on a busy machine this poll may come before it, and an
                // activation delivered after the close would leave the closed pop-up the
                // active window, so that focus never returns to the window below.
                QCoreApplication::processEvents();
                popup->close();
            }
        });
        m_poll.start();
    }
    QWidget* seen() const { return m_seen; }
    int count() const { return m_count; }

private:
    QTimer m_poll;
    QPointer<QWidget> m_seen;
    int m_count = 0;
};

} // namespace vutest
