/*
 * Plays a scripted student-records program against the client, one protobuf envelope at a time.
 * After start() has sent the handshake and the first screen, respond() drives everything: it
 * stores the value a response carries, then offers a key to fieldKey() and, if that declines it,
 * to command(). These two choose the next step, such as another screen, the popup or the ring
 * menu. m_screen selects the field list, screen id, menu and status text, so showMain(),
 * showPages(), showPopup() and closePopup() set it before they open fields or the menu. m_current
 * names the field with the focus, and m_values keeps field data from one screen to the next.
 */
#include "PeerClassicDemo.h"

#include "PeerOverlayDemo.h"

namespace {

// Display attributes of the screen protocol.
constexpr int kReverse = 0x8;
constexpr int kDropDown = 0x10;
constexpr int kButton = 0x20;
constexpr int kIdentifier = 0x40;
constexpr int kLabelField = 0x10000;
constexpr int kCharacterType = 512;

// The logical keys the client reports (Pb::Key).
constexpr int kAbort = 2000;
constexpr int kDone = 2001;
constexpr int kTable = 2003;
constexpr int kEnter = 2004;
constexpr int kUp = 2005;
constexpr int kDown = 2006;
constexpr int kLeft = 2007;
constexpr int kPageUp = 2009;
constexpr int kPageDown = 2010;

// Places of the Options drop-down's entries, as the client reports them (their place in
// the menu less their level).
constexpr int kSortByName = 3;
// Counted from 0, "Sort by name" is item 4 of mainMenu() and "Sort by number" item 5, both at
// level 1, so the client reports 4 - 1 = 3 and 5 - 1 = 4. An item added before them in mainMenu()
// shifts both constants.
constexpr int kSortByNumber = 4;

// The order of each list is the order in which moveFocus() walks the fields, and enterFields()
// opens exactly these. "standing" is on the student screen but not listed, so it is never
// activated. No list may be empty, since enterFields() takes the last name and moveFocus() divides
// by the size.
const QStringList kMainFields = { "number", "name", "program", "identity", "save" };
const QStringList kPagesFields = { "credits0", "credits1", "credits2", "average" };
const QStringList kPopupFields = { "saved_by" };

// One grid cell of the screen's XML. Name and text go in unescaped, so they must not contain
// characters such as & or <.
QByteArray label(int row, int column, int span, const QByteArray& name, const QByteArray& text)
{
    return "<item row=\"" + QByteArray::number(row) + "\" column=\"" + QByteArray::number(column)
        + "\" rowspan=\"1\" colspan=\"" + QByteArray::number(span) + "\"><widget class=\"QLabel\" name=\"" + name
        + "\"><property name=\"text\"><string>" + text + "</string></property></widget></item>";
}

// The length is used twice, as the columns the widget spans and as its propLength: field(0, 16,
// 10, "number") covers columns 16 to 25 and has length 10.
QByteArray field(int row, int column, int length, const QByteArray& name)
{
    return "<item row=\"" + QByteArray::number(row) + "\" column=\"" + QByteArray::number(column)
        + "\" rowspan=\"1\" colspan=\"" + QByteArray::number(length) + "\"><widget class=\"VuFieldWidget\" name=\""
        + name + "\"><property name=\"propLength\"><number>" + QByteArray::number(length)
        + "</number></property></widget></item>";
}

// Wraps the grid items into a whole screen description. The extents are in the same rows and
// columns as the items, and the breaks property is written only for a screen of several pages.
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

// Puts a value and its display attributes into one field. The data goes out exactly as given, so
// padding around a value reaches the client.
Pb::UIEnvelope put(int screenId, const QString& name, const QByteArray& data, int attributes, int dataType = 0)
{
    Pb::UIEnvelope envelope;
    Pb::PutField* put = envelope.mutable_put_field();
    *put->mutable_field_id() = PeerClassicApp::fieldId(screenId, name);
    put->set_attribute_mask(attributes);
    put->set_data_type(dataType);
    put->set_data(data.toStdString());
    return envelope;
}

Pb::UIEnvelope activate(int screenId, const QString& name)
{
    Pb::UIEnvelope envelope;
    *envelope.mutable_activate_field()->mutable_field_id() = PeerClassicApp::fieldId(screenId, name);
    return envelope;
}

// Keeps the order of the items, which matters because the client reports a drop-down entry by its
// place.
Pb::ScreenMenu menu(const char* info, const QList<Pb::ScreenMenu::MenuItem>& items)
{
    Pb::ScreenMenu menu;
    menu.set_menu_info(info);
    for (const Pb::ScreenMenu::MenuItem& item : items)
        *menu.add_menu_item() = item;
    return menu;
}

// Built anew at each call, both for sending and for overlaysIndex(), so that the place found there
// matches the menu the client gets. The number after a drop-down's own entry is the level: Options
// is at 0 and its two entries at 1.
Pb::ScreenMenu mainMenu()
{
    QList<Pb::ScreenMenu::MenuItem> items = {
        PeerClassicApp::menuItem(0, "Query", PeerClassicDemo::QueryKey, "Edit the student's fields"),
        PeerClassicApp::menuItem(0, "Pages", PeerClassicDemo::PagesKey, "A screen of two pages"),
        PeerClassicApp::menuItem(0, "Popup", PeerClassicDemo::PopupKey, "A popup over the screen"),
        PeerClassicApp::menuItem(0, "Options", PeerClassicDemo::OptionsKey, "More commands"),
        PeerClassicApp::menuItem(1, "Sort by name", 'N', "Order the records by name"),
        PeerClassicApp::menuItem(1, "Sort by number", 'R', "Order the records by number"),
    };
    items += PeerOverlayDemo::menuItems();
    items << PeerClassicApp::menuItem(0, "Exit", PeerClassicDemo::ExitKey, "End the program");
    return menu("Student:", items);
}

// The place of the Overlays drop-down in the main menu.
int overlaysIndex()
{
    const Pb::ScreenMenu main = mainMenu();
    // The entries inside drop-downs are counted too, and the level is not subtracted here, unlike
    // in the places the client reports.
    for (int i = 0; i < main.menu_item_size(); ++i) {
        if (main.menu_item(i).shortcut_key() == PeerOverlayDemo::OverlaysKey)
            return i;
    }
    return -1;
}

} // namespace

// The labels stand in column 0 and the fields in column 16. "standing" and "save" are built as
// fields like the others; only the attributes sent in showMain() make one a label and the other a
// button.
QByteArray PeerClassicDemo::mainScreen()
{
    const QByteArray items = label(0, 0, 14, "lblNumber", "Student number") + field(0, 16, 10, "number")
        + label(1, 0, 14, "lblName", "Name") + field(1, 16, 30, "name") + label(2, 0, 14, "lblProgram", "Program")
        + field(2, 16, 8, "program") + label(3, 0, 14, "lblIdentity", "Identity") + field(3, 16, 11, "identity")
        + label(4, 0, 14, "lblStanding", "Standing") + field(4, 16, 20, "standing") + field(6, 16, 8, "save");
    return screen("student", 0, 0, 80, 8, "Student Records", QByteArray(), items);
}

QByteArray PeerClassicDemo::twoPageScreen()
{
    QByteArray items = label(0, 0, 30, "lblTerms", "Terms (page 1 of 2)");
    const char* terms[] = { "Fall 2025", "Spring 2026", "Summer 2026" };
    // The names formed here, credits0 to credits2, must match those in kPagesFields and the keys
    // of m_values.
    for (int i = 0; i < 3; ++i) {
        items += label(2 + i, 0, 14, "term" + QByteArray::number(i), terms[i]);
        items += field(2 + i, 16, 4, "credits" + QByteArray::number(i));
    }
    items += label(20, 0, 30, "lblGrades", "Grades (page 2 of 2)");
    items += label(22, 0, 14, "lblAverage", "Average");
    items += field(22, 16, 4, "average");
    // The break at row 20 divides the 30 rows into two pages: the terms in rows 0 to 4 fall on the
    // first, the grades in rows 20 and 22 on the second.
    return screen("history", 0, 0, 80, 30, "Course History", "20", items);
}

QByteArray PeerClassicDemo::popupScreen()
{
    // The screen-information field asks the client for a title bar, which the title of
    // this screen id fills.
    const QByteArray items = field(0, 0, 1, "SCREEN_INFO") + label(0, 1, 26, "lblConfirm", "Save the changed record?")
        + label(1, 1, 10, "lblBy", "Saved by") + field(1, 12, 12, "saved_by");
    return screen("confirm", 20, 3, 30, 3, "Confirm", QByteArray(), items);
}

PeerClassicDemo* PeerClassicDemo::start(PeerClassicApp* app)
{
    auto* demo = new PeerClassicDemo(app);
    // The handshake has to be the first message. The constructor has already connected respond(),
    // so no answer to it can be missed.
    app->sendHandshake(false);
    demo->showMain(true);
    return demo;
}

PeerClassicDemo::PeerClassicDemo(PeerClassicApp* app)
    : QObject(app)
    , m_app(app)
{
    // One table serves all screens and is keyed by field name alone, so a name may not be used for
    // different data on two screens.
    m_values = { { "number", "20261207" },      { "name", "LOVELACE, ADA" }, { "program", "MATH" },
                 { "identity", "123-45-6789" }, { "credits0", "15" },        { "credits1", "12" },
                 { "credits2", "6" },           { "average", "3.7" },        { "saved_by", "registrar" } };
    PeerOverlayDemo::attach(app, overlaysIndex());
    connect(app, &PeerClassicApp::envelopeReceived, this, &PeerClassicDemo::respond);
}

void PeerClassicDemo::send(const Pb::UIEnvelope& envelope)
{
    m_app->sendEnvelope(envelope);
}

QStringList PeerClassicDemo::fieldsOfScreen() const
{
    // Indexed by the value of Screen. A new screen needs an entry at the same place here and in
    // screenId(), and a case in the two switches below.
    const QStringList* fields[] = { &kMainFields, &kPagesFields, &kPopupFields };
    return *fields[int(m_screen)];
}

int PeerClassicDemo::screenId() const
{
    const int ids[] = { MainId, PagesId, PopupId };
    return ids[int(m_screen)];
}

Pb::ScreenMenu PeerClassicDemo::menuOfScreen() const
{
    switch (m_screen) {
    case Screen::Main:
        return mainMenu();
    case Screen::Pages:
        return menu("History:",
                    { PeerClassicApp::menuItem(0, "Edit", EditKey, "Back into the fields"),
                      PeerClassicApp::menuItem(0, "Back", BackKey, "Back to the student") });
    case Screen::Popup:
        return menu("Confirm:",
                    { PeerClassicApp::menuItem(0, "OK", OkKey, "Save and close the popup"),
                      PeerClassicApp::menuItem(0, "Cancel", CancelKey, "Close the popup unsaved") });
    }
    return {};
}

// The byte 0xFE and a key's number stand for the key as the user's client names it.
QByteArray PeerClassicDemo::statusOfScreen() const
{
    switch (m_screen) {
    case Screen::Main:
        // The literals are split after each \xFE because a hex escape takes in every hex digit
        // that follows: "\xFE2003" in one piece would be read as a single escape too large for a
        // char.
        return m_inFields ? "Tab or Return moves on, \xFE"
                            "2003 lists the programs, \xFE"
                            "2001 or \xFE"
                            "2000 goes to the menu."
                          : "Query (Q) edits the fields; Pages (P), Popup (U) and Overlays (V) show more; Exit (X) "
                            "ends the program.";
    case Screen::Pages:
        return m_inFields ? "\xFE"
                            "2010 and \xFE"
                            "2009 turn the pages, Tab moves on; \xFE"
                            "2001 or \xFE"
                            "2000 goes to the menu."
                          : "Back (B) returns to the student; Edit (E) goes back into the fields.";
    case Screen::Popup:
        // One text is enough here, as the popup never goes over to its ring menu: showPopup()
        // opens its field, and both Done and Abort close it.
        return "Return or \xFE"
               "2001 saves, \xFE"
               "2000 cancels.";
    }
    return {};
}

// Sends the student screen from the start, either as the opening of the program or on the way back
// from the pages. The first case lands in the fields, the second in the ring menu.
void PeerClassicDemo::showMain(bool withSession)
{
    m_screen = Screen::Main;
    m_inFields = withSession;
    Pb::UIEnvelope first;
    first.set_pid(31337);
    first.set_window_id(7);
    // The session is created once only; coming back from the pages loads the screen again within
    // the same session.
    if (withSession) {
        first.mutable_create_session()->set_app_name("studentdemo");
        first.mutable_create_session()->set_menupath("demos/student.opt");
    }
    first.mutable_set_title()->set_window_title("Student Records");
    first.mutable_load_screen()->set_screen(mainScreen().toStdString());
    first.mutable_load_screen()->set_screen_id(MainId);
    // Merging adds the put_field to the envelope that loads the screen, so the screen and its
    // first value arrive together. The two leading spaces are added at each showing, because
    // respond() stores values trimmed.
    first.MergeFrom(put(MainId, "number", "  " + m_values.value("number"), 0));
    send(first);
    send(put(MainId, "name", m_values.value("name"), 0x4));
    send(put(MainId, "program", m_values.value("program"), kDropDown));
    send(put(MainId, "identity", m_values.value("identity"), kIdentifier));
    send(put(MainId, "save", "Save", kButton));
    // The two bits combine to 0x10008. The spaces on both sides of the text belong to the data and
    // are sent with it.
    send(put(MainId, "standing", "  Good standing  ", kLabelField | kReverse, kCharacterType));
    if (withSession)
        enterFields("number");
    else
        enterMenu();
}

// Loads the screen first and then fills its fields, since a field can be addressed only under the
// id of a screen the client has.
void PeerClassicDemo::showPages()
{
    m_screen = Screen::Pages;
    Pb::UIEnvelope history;
    history.mutable_load_screen()->set_screen(twoPageScreen().toStdString());
    history.mutable_load_screen()->set_screen_id(PagesId);
    send(history);
    for (const QString& name : kPagesFields)
        send(put(PagesId, name, m_values.value(name), name == QLatin1String("average") ? kReverse : 0));
    enterFields("credits0");
}

// The window is pushed and the popup loaded in one envelope. The state of the student screen is
// not remembered: however the popup was opened, closePopup() goes back into the fields at
// "number".
void PeerClassicDemo::showPopup()
{
    m_screen = Screen::Popup;
    Pb::UIEnvelope open;
    // The message has nothing to fill in; calling the mutable accessor is what marks it as
    // present, so the line must stay although its result is unused.
    open.mutable_push_window();
    open.mutable_load_popup()->set_screen(popupScreen().toStdString());
    open.mutable_load_popup()->set_screen_id(PopupId);
    send(open);
    Pb::UIEnvelope title;
    title.mutable_set_title()->set_window_title("Confirm the save");
    title.mutable_set_title()->set_screen_id(PopupId);
    send(title);
    send(put(PopupId, "saved_by", m_values.value("saved_by"), 0));
    enterFields("saved_by");
}

// The flag only chooses the message. The name in it is up to date even if it was typed just before
// Return, because respond() stores the value before it passes the key on.
void PeerClassicDemo::closePopup(bool saved)
{
    // One envelope closes the popup and says how it ended; the student's fields follow.
    m_screen = Screen::Main;
    Pb::UIEnvelope close;
    close.mutable_pop_window();
    close.mutable_set_status()->set_status_text(saved ? "The record was saved by "
                                                        + m_values.value("saved_by").toStdString() + "."
                                                      : std::string("The record was not saved."));
    send(close);
    // Without a status text of its own, so that the message about the save stays on the status
    // line.
    enterFields("number", false);
}

// Activates the fields of m_screen in list order. On the student screen four envelopes open
// number, name, program and identity, and a fifth brings save with the focus, mode, menu and
// status; for the popup's single field the loop does not run at all.
void PeerClassicDemo::enterFields(const QString& focus, bool withStatus)
{
    // Set before statusOfScreen() is called below, which picks the text for the fields or for the
    // menu by it.
    m_inFields = true;
    const QStringList fields = fieldsOfScreen();
    for (int i = 0; i + 1 < fields.size(); ++i)
        send(activate(screenId(), fields.at(i)));
    // One activate_field per envelope: the last comes with the focus, the mode and the menu.
    Pb::UIEnvelope last = activate(screenId(), fields.last());
    *last.mutable_set_focus()->mutable_field_id() = PeerClassicApp::fieldId(screenId(), focus);
    // Mode 2 goes with open fields; enterMenu() sets it back to 0.
    last.mutable_keyboard_mode()->set_mode(2);
    *last.mutable_screen_menu() = menuOfScreen();
    if (withStatus)
        last.mutable_set_status()->set_status_text(statusOfScreen().toStdString());
    send(last);
    // Recorded without waiting for the client to confirm, as the next value it sends may have to
    // be credited to this field.
    m_current = focus;
}

// Closes the fields and leaves the user at the ring menu. From here respond() sends keys straight
// to command(), so arrows and Return no longer move a focus.
void PeerClassicDemo::enterMenu()
{
    m_inFields = false;
    Pb::UIEnvelope envelope;
    envelope.mutable_deactivate();
    envelope.mutable_keyboard_mode()->set_mode(0);
    // With no field open the client hands the keys to the ring menu.
    *envelope.mutable_screen_menu() = menuOfScreen();
    envelope.mutable_set_status()->set_status_text(statusOfScreen().toStdString());
    send(envelope);
    // With no current field, a value that arrives without a field of its own is dropped in
    // respond().
    m_current.clear();
}

void PeerClassicDemo::focusField(const QString& name)
{
    Pb::UIEnvelope envelope;
    *envelope.mutable_set_focus()->mutable_field_id() = PeerClassicApp::fieldId(screenId(), name);
    send(envelope);
    m_current = name;
}

// Steps through the fields in a circle. The size is added because % gives a negative result for a
// negative operand. With five fields, a step of -1 from number gives (0 - 1 + 5) % 5 = 4, which is
// save, and a step of 1 from save gives (4 + 1 + 5) % 5 = 0. An unknown field counts as the first.
void PeerClassicDemo::moveFocus(int step)
{
    const QStringList fields = fieldsOfScreen();
    const int at = fields.indexOf(m_current);
    focusField(fields.at(((at < 0 ? 0 : at) + step + fields.size()) % fields.size()));
}

// Only sends the list. The choice comes back later as a table_lookup_response, which respond()
// turns into the new program value.
void PeerClassicDemo::showProgramLookup()
{
    Pb::UIEnvelope lookup = PeerOverlayDemo::programLookupEnvelope();
    lookup.mutable_set_status()->set_status_text("Pick a program.");
    send(lookup);
}

bool PeerClassicDemo::fieldKey(int key)
{
    switch (key) {
    // Down acts like Return except on the save button, where Return opens the popup and Down moves
    // on to number. In the popup both save.
    case kEnter:
    case kDown:
        if (m_screen == Screen::Popup)
            closePopup(true);
        else if (key == kEnter && m_current == QLatin1String("save"))
            showPopup();
        else
            moveFocus(1);
        return true;
    case kUp:
    case kLeft:
        moveFocus(-1);
        return true;
    case kDone:
    case kAbort:
        // Done and Abort differ only here, where one saves and the other does not; on the other
        // screens both lead to the menu.
        if (m_screen == Screen::Popup)
            closePopup(key == kDone);
        else
            enterMenu();
        return true;
    case kPageDown:
    case kPageUp:
        if (m_screen != Screen::Pages)
            return false;
        // With two pages the target is fixed rather than relative: the first field of the page
        // wanted. Pressing the same page key again just focuses that field once more.
        focusField(key == kPageDown ? QStringLiteral("average") : QStringLiteral("credits0"));
        return true;
    case kTable:
        if (m_screen != Screen::Main)
            return false;
        if (m_current == QLatin1String("program")) {
            showProgramLookup();
        } else {
            Pb::UIEnvelope hint;
            hint.mutable_set_status()->set_status_text("Only the Program field has a list.");
            send(hint);
        }
        return true;
    default:
        return false;
    }
}

// Compares with the capital letters of Key. It is also reached with fields open when fieldKey()
// declines a key, which is how OK and Cancel work in the popup. A key without a branch for the
// screen shown is ignored.
void PeerClassicDemo::command(int key)
{
    switch (m_screen) {
    case Screen::Main:
        if (key == QueryKey)
            enterFields("number");
        else if (key == PagesKey)
            showPages();
        else if (key == PopupKey)
            showPopup();
        else if (key == ExitKey)
            m_app->close();
        break;
    case Screen::Pages:
        if (key == EditKey)
            enterFields("credits0");
        else if (key == BackKey)
            showMain(false);
        break;
    case Screen::Popup:
        if (key == OkKey || key == CancelKey)
            closePopup(key == OkKey);
        break;
    }
}

// A lookup's answer is dealt with on its own. For other responses the order matters: the value is
// stored under the old m_current before the switch changes it or acts on the value.
void PeerClassicDemo::respond(const Pb::UIEnvelope& response)
{
    if (response.has_table_lookup_response()) {
        const QByteArray value = QByteArray::fromStdString(response.table_lookup_response().value());
        // Only the first tab-separated column is the program, so "MATH\tMathematics" gives MATH.
        // An empty answer still splits into one empty part, so first() has something to return.
        m_values.insert(QStringLiteral("program"), value.split('\t').first().trimmed());
        Pb::UIEnvelope chosen = put(MainId, "program", m_values.value("program"), kDropDown);
        chosen.mutable_set_status()->set_status_text("Program " + m_values.value("program").toStdString()
                                                     + " chosen; Tab moves on.");
        send(chosen);
        return;
    }
    if (!response.has_generic_response())
        return;
    const Pb::GenericResponse& generic = response.generic_response();
    const QString named = QString::fromStdString(generic.field_id().field_name());
    // A changed value travels with the next response: a key names its field, every other
    // response carries the value of the field the user leaves.
    if (generic.has_data()) {
        // When the user goes from number to name, the change of focus names "name" but its data is
        // what was typed in number, hence m_current. A key response without a field id falls back
        // to m_current as well.
        const bool ofNamed = generic.command() == Pb::GenericResponse::VUGUI_KEY && generic.has_field_id();
        const QString owner = ofNamed ? named : m_current;
        if (!owner.isEmpty())
            m_values.insert(owner, QByteArray::fromStdString(generic.data()).trimmed());
    }

    switch (generic.command()) {
    case Pb::GenericResponse::VUGUI_CHANGE_FOCUS:
        m_current = named;
        break;
    case Pb::GenericResponse::VUGUI_DO_TABLE:
        m_current = named;
        showProgramLookup();
        break;
    case Pb::GenericResponse::VUGUI_BUTTON_PRESSED:
        // While the popup is open m_screen is Popup, so a press of the button beneath it does not
        // push a second one.
        if (named == QLatin1String("save") && m_screen == Screen::Main)
            showPopup();
        break;
    case Pb::GenericResponse::VUGUI_MENU:
        // The answer is a status text only, and places other than these two are left alone here.
        if (m_screen == Screen::Main && (generic.key_code() == kSortByName || generic.key_code() == kSortByNumber)) {
            Pb::UIEnvelope sorted;
            sorted.mutable_set_status()->set_status_text(generic.key_code() == kSortByName
                                                             ? "The records are sorted by name."
                                                             : "The records are sorted by number.");
            send(sorted);
        }
        break;
    case Pb::GenericResponse::VUGUI_KEY:
        // The fields get the key first; only what they decline is tried as a menu command.
        if (m_inFields && fieldKey(generic.key_code()))
            break;
        command(generic.key_code());
        break;
    default:
        break;
    }
}
