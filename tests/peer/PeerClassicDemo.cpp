#include "PeerClassicDemo.h"

namespace {

constexpr int kMainId = 1;
constexpr int kPagesId = 2;
constexpr int kPopupId = 3;
// Display attributes of the screen protocol.
constexpr int kReverse = 0x8;
constexpr int kDropDown = 0x10;
constexpr int kButton = 0x20;
constexpr int kIdentifier = 0x40;
constexpr int kLabelField = 0x10000;
constexpr int kCharacterType = 512;

QByteArray label(int row, int column, int span, const QByteArray& name, const QByteArray& text)
{
    return "<item row=\"" + QByteArray::number(row) + "\" column=\"" + QByteArray::number(column)
        + "\" rowspan=\"1\" colspan=\"" + QByteArray::number(span) + "\"><widget class=\"QLabel\" name=\"" + name
        + "\"><property name=\"text\"><string>" + text + "</string></property></widget></item>";
}

QByteArray field(int row, int column, int length, const QByteArray& name)
{
    return "<item row=\"" + QByteArray::number(row) + "\" column=\"" + QByteArray::number(column)
        + "\" rowspan=\"1\" colspan=\"" + QByteArray::number(length) + "\"><widget class=\"VuFieldWidget\" name=\""
        + name + "\"><property name=\"propLength\"><number>" + QByteArray::number(length)
        + "</number></property></widget></item>";
}

QByteArray screen(const QByteArray& name, int x, int y, int width, int height, const QByteArray& title,
                  const QByteArray& breaks, const QByteArray& items)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><class>" + name
        + "</class><widget class=\"VuScreen\" name=\"" + name + "\"><property name=\"extents\"><rect><x>"
        + QByteArray::number(x) + "</x><y>" + QByteArray::number(y) + "</y><width>" + QByteArray::number(width)
        + "</width><height>" + QByteArray::number(height) + "</height></rect></property>";
    if (!breaks.isEmpty())
        text += "<property name=\"breaks\"><string>" + breaks + "</string></property>";
    text += "<property name=\"windowTitle\"><string>" + title + "</string></property>";
    text += "<widget class=\"QWidget\" name=\"visible_widgets\"><layout class=\"QGridLayout\" name=\"grid\">" + items
        + "</layout></widget></widget></ui>";
    return text;
}

Pb::UIEnvelope put(int screenId, const char* name, const QByteArray& data, int attributes, int dataType = 0)
{
    Pb::UIEnvelope envelope;
    Pb::PutField* put = envelope.mutable_put_field();
    *put->mutable_field_id() = PeerClassicApp::fieldId(screenId, QString::fromLatin1(name));
    put->set_attribute_mask(attributes);
    put->set_data_type(dataType);
    put->set_data(data.toStdString());
    return envelope;
}

Pb::UIEnvelope activate(int screenId, const char* name)
{
    Pb::UIEnvelope envelope;
    *envelope.mutable_activate_field()->mutable_field_id()
        = PeerClassicApp::fieldId(screenId, QString::fromLatin1(name));
    return envelope;
}

Pb::UIEnvelope status(const char* text)
{
    Pb::UIEnvelope envelope;
    envelope.mutable_set_status()->set_status_text(text);
    return envelope;
}

Pb::ScreenMenu mainMenu()
{
    Pb::ScreenMenu menu;
    menu.set_menu_info("Student:");
    *menu.add_menu_item() = PeerClassicApp::menuItem(0, "Query", PeerClassicDemo::QueryKey, "Look a student up");
    *menu.add_menu_item() = PeerClassicApp::menuItem(0, "Pages", PeerClassicDemo::PagesKey, "A screen of two pages");
    *menu.add_menu_item() = PeerClassicApp::menuItem(0, "Popup", PeerClassicDemo::PopupKey, "A popup over the screen");
    *menu.add_menu_item() = PeerClassicApp::menuItem(0, "Options", 'O', "More commands");
    *menu.add_menu_item() = PeerClassicApp::menuItem(1, "Sort by name", 'N', "Order the records by name");
    *menu.add_menu_item() = PeerClassicApp::menuItem(1, "Sort by number", 'R', "Order the records by number");
    return menu;
}

Pb::ScreenMenu singleMenu(const char* info, const char* label, int key, const char* comment)
{
    Pb::ScreenMenu menu;
    menu.set_menu_info(info);
    *menu.add_menu_item() = PeerClassicApp::menuItem(0, QString::fromLatin1(label), key, QString::fromLatin1(comment));
    return menu;
}

// The main screen with its values, focus, field mode and menu, in as few envelopes as the
// protocol allows (one payload of a kind per envelope).
QList<QByteArray> showMain(bool withSession, const char* statusText)
{
    QList<QByteArray> messages;
    Pb::UIEnvelope first;
    first.set_pid(31337);
    first.set_window_id(7);
    if (withSession) {
        first.mutable_create_session()->set_app_name("studentdemo");
        first.mutable_create_session()->set_menupath("demos/student.opt");
    }
    first.mutable_set_title()->set_window_title("Student Records");
    first.mutable_load_screen()->set_screen(PeerClassicDemo::mainScreen().toStdString());
    first.mutable_load_screen()->set_screen_id(kMainId);
    Pb::UIEnvelope number = put(kMainId, "number", "  20261207", 0);
    first.MergeFrom(number);
    messages << PeerClassicApp::bytes(first);
    messages << PeerClassicApp::bytes(put(kMainId, "name", "LOVELACE, ADA", 0x4));
    messages << PeerClassicApp::bytes(put(kMainId, "program", "MATH", kDropDown));
    messages << PeerClassicApp::bytes(put(kMainId, "identity", "123-45-6789", kIdentifier));
    messages << PeerClassicApp::bytes(put(kMainId, "save", "Save", kButton));
    messages << PeerClassicApp::bytes(
        put(kMainId, "standing", "  Good standing  ", kLabelField | kReverse, kCharacterType));
    for (const char* name : { "name", "program", "identity" })
        messages << PeerClassicApp::bytes(activate(kMainId, name));
    Pb::UIEnvelope last = activate(kMainId, "number");
    *last.mutable_set_focus()->mutable_field_id() = PeerClassicApp::fieldId(kMainId, QStringLiteral("number"));
    last.mutable_keyboard_mode()->set_mode(2);
    *last.mutable_screen_menu() = mainMenu();
    last.mutable_set_status()->set_status_text(statusText);
    messages << PeerClassicApp::bytes(last);
    return messages;
}

} // namespace

namespace PeerClassicDemo {

QByteArray mainScreen()
{
    const QByteArray items = label(0, 0, 14, "lblNumber", "Student number") + field(0, 16, 10, "number")
        + label(1, 0, 14, "lblName", "Name") + field(1, 16, 30, "name") + label(2, 0, 14, "lblProgram", "Program")
        + field(2, 16, 8, "program") + label(3, 0, 14, "lblIdentity", "Identity") + field(3, 16, 11, "identity")
        + label(4, 0, 14, "lblStanding", "Standing") + field(4, 16, 20, "standing") + field(6, 16, 8, "save");
    return screen("student", 0, 0, 80, 8, "Student Records", QByteArray(), items);
}

QByteArray twoPageScreen()
{
    QByteArray items = label(0, 0, 30, "lblTerms", "Terms (page 1 of 2)");
    const char* terms[] = { "Fall 2025", "Spring 2026", "Summer 2026" };
    for (int i = 0; i < 3; ++i) {
        items += label(2 + i, 0, 14, "term" + QByteArray::number(i), terms[i]);
        items += field(2 + i, 16, 4, "credits" + QByteArray::number(i));
    }
    items += label(20, 0, 30, "lblGrades", "Grades (page 2 of 2)");
    items += label(22, 0, 14, "lblAverage", "Average");
    items += field(22, 16, 4, "average");
    return screen("history", 0, 0, 80, 30, "Course History", "20", items);
}

QByteArray popupScreen()
{
    const QByteArray items = label(0, 1, 26, "lblConfirm", "Save the changed record?")
        + label(1, 1, 10, "lblBy", "Saved by") + field(1, 12, 12, "saved_by");
    return screen("confirm", 20, 3, 30, 3, "Confirm", QByteArray(), items);
}

QList<PeerClassicApp::Step> script()
{
    using Command = Pb::GenericResponse;
    QList<PeerClassicApp::Step> steps;

    steps << PeerClassicApp::Step { showMain(true, "Choose Pages (P) to see a screen of two pages."),
                                    PeerClassicApp::generic(Command::VUGUI_KEY, PagesKey) };

    QList<QByteArray> pages;
    Pb::UIEnvelope history;
    history.mutable_load_screen()->set_screen(twoPageScreen().toStdString());
    history.mutable_load_screen()->set_screen_id(kPagesId);
    pages << PeerClassicApp::bytes(history);
    pages << PeerClassicApp::bytes(put(kPagesId, "credits0", "15", 0));
    pages << PeerClassicApp::bytes(put(kPagesId, "credits1", "12", 0));
    pages << PeerClassicApp::bytes(put(kPagesId, "credits2", "6", 0));
    Pb::UIEnvelope pagesLast = put(kPagesId, "average", "3.7", kReverse);
    pagesLast.mutable_keyboard_mode()->set_mode(0);
    *pagesLast.mutable_screen_menu()
        = singleMenu("History:", "Back", BackKey, "Back to the student; the Screen buttons turn the pages");
    pagesLast.mutable_set_status()->set_status_text("Use the Screen buttons to turn pages; Back (B) returns.");
    pages << PeerClassicApp::bytes(pagesLast);
    steps << PeerClassicApp::Step { pages, PeerClassicApp::generic(Command::VUGUI_KEY, BackKey) };

    steps << PeerClassicApp::Step { showMain(false, "Choose Popup (U) to open a popup over the screen."),
                                    PeerClassicApp::generic(Command::VUGUI_KEY, PopupKey) };

    QList<QByteArray> popup;
    Pb::UIEnvelope open;
    open.mutable_push_window();
    open.mutable_load_popup()->set_screen(popupScreen().toStdString());
    open.mutable_load_popup()->set_screen_id(kPopupId);
    popup << PeerClassicApp::bytes(open);
    Pb::UIEnvelope popupLast = put(kPopupId, "saved_by", "registrar", 0);
    *popupLast.mutable_screen_menu() = singleMenu("Confirm:", "OK", OkKey, "Close the popup and bring the screen back");
    popupLast.mutable_set_status()->set_status_text("OK (K) closes the popup and brings the screen back.");
    popupLast.mutable_keyboard_mode()->set_mode(0);
    popup << PeerClassicApp::bytes(popupLast);
    steps << PeerClassicApp::Step { popup, PeerClassicApp::generic(Command::VUGUI_KEY, OkKey) };

    Pb::UIEnvelope close;
    close.mutable_pop_window();
    close.mutable_keyboard_mode()->set_mode(2);
    close.mutable_set_status()->set_status_text("Click the drop-down button of the Program field.");
    steps << PeerClassicApp::Step { { PeerClassicApp::bytes(close) },
                                    PeerClassicApp::generic(Command::VUGUI_DO_TABLE) };

    Pb::UIEnvelope lookup;
    for (const char* program : { "ARTS", "BIOL", "CHEM", "HIST", "MATH", "PHYS" })
        lookup.mutable_table_lookup()->add_item(program);
    lookup.mutable_set_status()->set_status_text("Pick a program; the tour then starts again.");
    steps << PeerClassicApp::Step { { PeerClassicApp::bytes(lookup) }, [](const Pb::UIEnvelope& response) {
                                       return response.has_table_lookup_response()
                                           || (response.has_generic_response()
                                               && response.generic_response().command() == Command::VUGUI_KEY);
                                   } };
    return steps;
}

void start(PeerClassicApp* app)
{
    app->sendHandshake(false);
    app->setScriptLoop(MainScreen);
    app->runScript(script());
}

} // namespace PeerClassicDemo
