#pragma once

#include "classic/ApplicationConnection.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/VuFieldWidget.h"
#include "connection/MainConnection.h"
#include "shell/MainWindow.h"
#include "shell/TaskManager.h"

#include "FormDescription.h"
#include "uidlg.pb.h"

#include <QApplication>
#include <QHash>
#include <QList>
#include <QTest>

#include <memory>

namespace vutest {

inline Pb::UIEnvelope fullScreenEnvelope(quint32 pid = 4711);
inline Pb::FieldId fieldId(int screenId, const char* name);

// Classic sessions on hub channels of a real main window, fed and read as the hub
// connection would: every message the client sends on a channel is kept, parsed.
struct SessionRig
{
    MainConnection menu;
    std::unique_ptr<MainWindow> window { new MainWindow(&menu, nullptr) };
    QHash<ushort, QList<QByteArray>> sent;

    SessionRig()
    {
        QObject::connect(window.get(), &MainWindow::hubChannelMessageSend, window.get(),
                         [this](ushort id, const QByteArray& data) { sent[id].append(data); });
        window->resize(1000, 700);
    }

    // Opens a channel and sends the application's handshake.
    ApplicationConnection* open(ushort id, bool menuOpt = false)
    {
        window->hubChannelState(id, true);
        Pb::UIEnvelope envelope;
        envelope.mutable_handshake()->set_ui_version("4.2.0");
        envelope.mutable_handshake()->set_is_menuopt(menuOpt);
        receive(id, envelope);
        const QList<ApplicationConnection*> sessions = window->sessions();
        return sessions.isEmpty() ? nullptr : sessions.last();
    }
    void receive(ushort id, const QByteArray& bytes)
    {
        window->hubChannelMessageRcvd(id, bytes.constData(), bytes.size());
    }
    void receive(ushort id, const Pb::UIEnvelope& envelope)
    {
        receive(id, QByteArray::fromStdString(envelope.SerializeAsString()));
    }
    QList<Pb::UIEnvelope> responses(ushort id) const
    {
        QList<Pb::UIEnvelope> parsed;
        for (const QByteArray& bytes : sent.value(id)) {
            Pb::UIEnvelope envelope;
            envelope.ParseFromArray(bytes.constData(), bytes.size());
            if (!envelope.has_handshake())
                parsed.append(envelope);
        }
        return parsed;
    }
    Pb::UIEnvelope last(ushort id) const
    {
        const QList<Pb::UIEnvelope> all = responses(id);
        return all.isEmpty() ? Pb::UIEnvelope() : all.last();
    }
    void clearSent() { sent.clear(); }
    // The screen of fullScreenEnvelope, with "code" and "city" shown as plain input fields.
    void showScreen(ushort id, quint32 pid = 4711)
    {
        receive(id, fullScreenEnvelope(pid));
        for (const char* name : { "code", "city" }) {
            Pb::UIEnvelope envelope;
            *envelope.mutable_put_field()->mutable_field_id() = fieldId(1, name);
            envelope.mutable_put_field()->set_attribute_mask(0);
            receive(id, envelope);
        }
    }
    ClassicApplicationWidget* page(ApplicationConnection* session) { return session->getAppWidget(0); }
};

inline Pb::FieldId fieldId(int screenId, const char* name)
{
    Pb::FieldId id;
    id.set_screen_id(screenId);
    id.set_field_name(name);
    return id;
}

// Screen 1: editable fields "name" and "code", and "city" below them.
inline QByteArray twoFieldScreen()
{
    return screen(extents(0, 0, 80, 4) + stringProperty("windowTitle", "Person"),
                  field("row=\"0\" column=\"10\" colspan=\"12\"", "name")
                      + field("row=\"1\" column=\"10\" colspan=\"12\"", "code")
                      + field("row=\"2\" column=\"10\" colspan=\"12\"", "city"));
}

// One envelope that shows screen 1 with values, name focused, field mode and a ring menu
// of a bar button "Query" (Q) and a drop-down "Options" with the entry "Sort" (O).
inline Pb::UIEnvelope fullScreenEnvelope(quint32 pid)
{
    Pb::UIEnvelope envelope;
    envelope.set_pid(pid);
    envelope.set_window_id(7);
    envelope.mutable_load_screen()->set_screen(twoFieldScreen().toStdString());
    envelope.mutable_load_screen()->set_screen_id(1);
    Pb::PutField* put = envelope.mutable_put_field();
    *put->mutable_field_id() = fieldId(1, "name");
    put->set_attribute_mask(0);
    put->set_data("  Ada  ");
    // One activate_field per envelope: the other fields are opened by their own.
    *envelope.mutable_activate_field()->mutable_field_id() = fieldId(1, "name");
    *envelope.mutable_set_focus()->mutable_field_id() = fieldId(1, "name");
    envelope.mutable_keyboard_mode()->set_mode(2);
    Pb::ScreenMenu* menu = envelope.mutable_screen_menu();
    menu->set_menu_info("Person:");
    Pb::ScreenMenu::MenuItem* query = menu->add_menu_item();
    query->set_level(0);
    query->set_label("Query");
    query->set_comment("Look people up");
    query->set_shortcut_key('Q');
    Pb::ScreenMenu::MenuItem* options = menu->add_menu_item();
    options->set_level(0);
    options->set_label("Options");
    options->set_shortcut_key('T');
    Pb::ScreenMenu::MenuItem* sort = menu->add_menu_item();
    sort->set_level(1);
    sort->set_label("Sort");
    sort->set_shortcut_key('O');
    return envelope;
}

inline Pb::UIEnvelope activate(int screenId, const char* name, bool on = true)
{
    Pb::UIEnvelope envelope;
    *envelope.mutable_activate_field()->mutable_field_id() = fieldId(screenId, name);
    envelope.mutable_activate_field()->set_activate(on);
    return envelope;
}

} // namespace vutest
