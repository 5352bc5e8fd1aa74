/*
 * Builds the envelopes that open each overlay and answers what the client sends back. The menu
 * table is the shared key to it: a menu response carries a position rather than a letter, so the
 * handler looks the letter up in the same table to tell which entry was picked. The chosen entry's
 * envelope then goes out, and the later dialog, note or grid response comes back through the same
 * handler, which turns it into a status text. No state is kept between the two steps; the kind of
 * response alone decides the answer.
 */
#include "PeerOverlayDemo.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

namespace {

// Used in the field id of the note envelopes, which both name the field "name" under this id.
constexpr int kMainId = 1;

Pb::UIEnvelope status(const QString& text)
{
    Pb::UIEnvelope envelope;
    envelope.mutable_set_status()->set_status_text(text.toLatin1().toStdString());
    return envelope;
}

// Draws a head and shoulders and returns them as PNG bytes. The shoulders reach down to y = 158 on
// an image 150 high, so their lower rounded corners are cut off and the figure seems to go on
// below the edge.
QByteArray portrait()
{
    QImage image(120, 150, QImage::Format_RGB32);
    image.fill(QColor(214, 226, 240));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 100, 150));
    painter.drawEllipse(QRect(35, 22, 50, 56));
    painter.drawRoundedRect(QRect(18, 88, 84, 70), 30, 30);
    // The painter has to let go of the image before it is saved, so that all drawing is finished
    // and nothing paints on it any more.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One message serves both note entries: the flag sets the read-only mark and also picks the text,
// so the history and the editable notes can be told apart on screen.
Pb::UIEnvelope blob(bool readOnly)
{
    Pb::UIEnvelope envelope;
    Pb::EditBlob* edit = envelope.mutable_edit_blob();
    *edit->mutable_field_id() = PeerClassicApp::fieldId(kMainId, QStringLiteral("name"));
    edit->set_readonly(readOnly);
    edit->set_blob(readOnly ? "Advising history\n\n2025-09-02  Chose the mathematics program.\n"
                              "2026-01-15  Added a minor in physics.\n"
                            : "Notes on this student.\nEdit them and Save, or Cancel.");
    return envelope;
}

// A drop-down entry answers with its place in the menu less its level, not with its key.
bool isEntry(const Pb::UIEnvelope& response, int key, int firstIndex)
{
    if (!response.has_generic_response() || response.generic_response().command() != Pb::GenericResponse::VUGUI_MENU)
        return false;
    const QList<Pb::ScreenMenu::MenuItem> items = PeerOverlayDemo::menuItems();
    for (int i = 0; i < items.size(); ++i) {
        // With firstIndex 10, "Choose a term" stands at position 2 with level 1, so the expected
        // key_code is 10 + 2 - 1 = 11. The first item with the key decides, so the keys in the
        // table have to stay distinct.
        if (items.at(i).shortcut_key() == key)
            return response.generic_response().key_code() == firstIndex + i - items.at(i).level();
    }
    return false;
}

} // namespace

namespace PeerOverlayDemo {

// The order here is part of the protocol with the handler, which works out each entry's expected
// answer from its position. Moving or inserting an item is fine as long as the ring menu shows
// this same list without gaps, starting at firstIndex.
QList<Pb::ScreenMenu::MenuItem> menuItems()
{
    return {
        PeerClassicApp::menuItem(0, QStringLiteral("Overlays"), OverlaysKey, QStringLiteral("Dialogs and lookups")),
        PeerClassicApp::menuItem(1, QStringLiteral("Question"), QuestionKey, QStringLiteral("A question with buttons")),
        PeerClassicApp::menuItem(1, QStringLiteral("Choose a term"), ChoiceKey, QStringLiteral("A list of choices")),
        PeerClassicApp::menuItem(1, QStringLiteral("Identity"), IdentityKey, QStringLiteral("Photo and permissions")),
        PeerClassicApp::menuItem(1, QStringLiteral("Wait"), PauseKey, QStringLiteral("A pause for one key")),
        PeerClassicApp::menuItem(1, QStringLiteral("Edit notes"), NotesKey, QStringLiteral("Edit a text")),
        PeerClassicApp::menuItem(1, QStringLiteral("History"), ReadNotesKey, QStringLiteral("Read a text")),
        PeerClassicApp::menuItem(1, QStringLiteral("Grid lookup"), GridKey, QStringLiteral("Pick a student"))
    };
}

Pb::UIEnvelope questionEnvelope()
{
    Pb::UIEnvelope envelope;
    Pb::Dialog* dialog = envelope.mutable_dialog();
    dialog->set_type(1);
    dialog->set_title("Unsaved changes");
    dialog->set_prompt("The record has changed. Save it before you go on?");
    for (const auto& option : QList<QPair<const char*, int>> { { "Yes", 'y' }, { "No", 'n' }, { "Cancel", 'c' } }) {
        auto* added = dialog->add_option();
        added->set_text(option.first);
        added->set_key(option.second);
    }
    dialog->set_default_choice(0);
    return envelope;
}

Pb::UIEnvelope choiceEnvelope()
{
    Pb::UIEnvelope envelope;
    Pb::Dialog* dialog = envelope.mutable_dialog();
    dialog->set_type(2);
    dialog->set_title("Term");
    dialog->set_prompt("Which term do you want to see?");
    dialog->set_allow_cancel(true);
    // Seasons occur twice, so the keys cannot all be initials: SPRING 2026 has 'S' and SPRING 2027
    // has 'P'. Each key must be unique for an answer to name one term.
    const QList<QPair<const char*, int>> terms
        = { { "FALL 2025", 'F' }, { "SPRING 2026", 'S' }, { "SUMMER 2026", 'U' },
            { "FALL 2026", 'A' }, { "WINTER 2027", 'W' }, { "SPRING 2027", 'P' } };
    for (const auto& term : terms) {
        auto* added = dialog->add_option();
        added->set_text(term.first);
        added->set_key(term.second);
    }
    // Given as an option's key, not its position: this is SPRING 2026, the second in the list.
    dialog->set_default_choice('S');
    return envelope;
}

// Covers the uneven shapes a display has to cope with: one person with a relation and three
// categories, the first holding two permissions, and another with no relation and a single
// category.
Pb::UIEnvelope identityEnvelope()
{
    Pb::UIEnvelope envelope;
    Pb::IdSec* identity = envelope.mutable_id_sec();
    identity->set_title("LOVELACE, ADA");
    identity->set_image(portrait().toStdString());
    auto* mother = identity->add_permitted_person();
    mother->set_name("Anne Byron");
    mother->set_relation("Mother");
    auto* grades = mother->add_category();
    grades->set_name("Grades");
    grades->add_permission("View");
    grades->add_permission("Discuss with advisor");
    auto* fees = mother->add_category();
    fees->set_name("Fees");
    fees->add_permission("Pay");
    auto* health = mother->add_category();
    health->set_name("Health");
    health->add_permission("Emergency contact");
    auto* tutor = identity->add_permitted_person();
    tutor->set_name("Augustus De Morgan");
    auto* courses = tutor->add_category();
    courses->set_name("Courses");
    courses->add_permission("View");
    return envelope;
}

// Five fixed rows come first, then 140 generated ones. Items have no column name of their own, so
// each row must add its items in the order of the columns above it.
Pb::UIEnvelope gridEnvelope()
{
    Pb::UIEnvelope envelope;
    Pb::GridLookup* grid = envelope.mutable_grid_lookup();
    grid->set_title("Students");
    const QList<QPair<const char*, Pb::DisplayType>> columns = {
        { "Name", Pb::CHARACTER }, { "Credits", Pb::INTEGER }, { "Enrolled", Pb::DATE }, { "Number", Pb::CHARACTER }
    };
    for (const auto& column : columns) {
        auto* added = grid->add_column();
        added->set_header(column.first);
        added->set_type(column.second);
        // Name and Number share the type CHARACTER, so the header has to decide which is hidden.
        // Wrapping it in a QByteArray compares the text rather than the pointers.
        added->set_is_hidden(column.second == Pb::CHARACTER && QByteArray(column.first) == "Number");
    }
    // The values are chosen so that sorting by type matters: as text "9" comes after "120", and
    // "01/15/2026" before "09/01/2024", though the number is smaller and the date later.
    const QList<std::tuple<int, const char*, const char*, const char*>> rows
        = { { 1, "LOVELACE, ADA", "120", "09/01/2024" },
            { 2, "BABBAGE, CHARLES", "9", "01/15/2026" },
            { 3, "SOMERVILLE, MARY", "64", "09/02/2025" },
            { 4, "HERSCHEL, CAROLINE", "31", "01/12/2025" },
            { 5, "DE MORGAN, SOPHIA", "102", "12/31/2024" } };
    const auto addRow = [grid](int index, const QByteArray& name, const QByteArray& credits, const QByteArray& date) {
        auto* added = grid->add_row();
        added->set_index(index);
        added->add_item(name.toStdString());
        added->add_item(credits.toStdString());
        added->add_item(date.toStdString());
        // The hidden Number item is derived from the index, so row 1 carries 20260001 and the last
        // row 20260145.
        added->add_item(QByteArray::number(20260000 + index).toStdString());
    };
    for (const auto& row : rows)
        addRow(std::get<0>(row), std::get<1>(row), std::get<2>(row), std::get<3>(row));
    // Enough further students for a printout that runs over several pages.
    const QList<QByteArray> surnames = { "ABBOTT", "BRANDT", "CORREA",  "DUVAL", "EKSTROM",   "FARRELL", "GALLO",
                                         "HOLM",   "IVERS",  "JANSSEN", "KOVAC", "LINDQVIST", "MORENO",  "NAGY" };
    const QList<QByteArray> givenNames
        = { "ALEX", "BEA", "CARL", "DANA", "EVE", "FINN", "GRETA", "HUGO", "IDA", "JONAS" };
    // Counting goes on from the fixed rows, so the first generated row has index 6 and no index or
    // number is repeated.
    int index = rows.size();
    for (const QByteArray& surname : surnames) {
        for (const QByteArray& given : givenNames) {
            ++index;
            // Index 6 gives 6 * 37 = 222, and 222 % 130 = 92 credits, with the date 09/07/2025.
            // The day stays within 1 to 28 and is padded to two digits, so every date is valid.
            addRow(index, surname + ", " + given, QByteArray::number(index * 37 % 130),
                   QByteArray("09/") + QByteArray::number(1 + index % 28).rightJustified(2, '0') + "/2025");
        }
    }
    return envelope;
}

Pb::UIEnvelope programLookupEnvelope()
{
    Pb::UIEnvelope envelope;
    const QList<const char*> programs = { "ARTS\tFine arts", "BIOL\tBiology",     "CHEM\tChemistry",
                                          "HIST\tHistory",   "MATH\tMathematics", "PHYS\tPhysics" };
    // Each item is a single string with a tab between code and description. The mutable accessor
    // returns the same lookup on every pass, so the items gather in one message.
    for (const char* program : programs)
        envelope.mutable_table_lookup()->add_item(program);
    return envelope;
}

void attach(PeerClassicApp* app, int firstIndex)
{
    // Passing app as the context ties the handler to its lifetime, so the captured pointer is not
    // used after app is gone. The captures are copies because the handler outlives this call.
    QObject::connect(app, &PeerClassicApp::envelopeReceived, app, [=](const Pb::UIEnvelope& response) {
        // The leading :: is needed: inside its own initializer the plain name would mean this
        // lambda, not the function.
        const auto isEntry = [&](int key) { return ::isEntry(response, key, firstIndex); };
        if (isEntry(QuestionKey)) {
            app->sendEnvelope(questionEnvelope());
        } else if (isEntry(ChoiceKey)) {
            app->sendEnvelope(choiceEnvelope());
        } else if (isEntry(IdentityKey)) {
            app->sendEnvelope(identityEnvelope());
        } else if (isEntry(PauseKey)) {
            Pb::UIEnvelope pause;
            pause.mutable_pause()->set_message("The records are being copied.\nPress any key to go on.");
            app->sendEnvelope(pause);
        } else if (isEntry(NotesKey) || isEntry(ReadNotesKey)) {
            app->sendEnvelope(blob(isEntry(ReadNotesKey)));
        } else if (isEntry(GridKey)) {
            app->sendEnvelope(gridEnvelope());
        } else if (response.has_dialog_response()) {
            // The question and the choice list both end here. The status text and the end of the
            // dialog travel in one envelope.
            Pb::UIEnvelope end
                = status(QStringLiteral("The dialog answered %1.").arg(response.dialog_response().response()));
            end.mutable_end_dialog();
            app->sendEnvelope(end);
        } else if (response.has_edit_blob_response()) {
            // Presence of the blob, not its length, tells a save from a cancel: notes saved empty
            // are still reported as saved, with 0 characters.
            app->sendEnvelope(status(
                response.edit_blob_response().has_blob()
                    ? QStringLiteral("Saved %1 characters of notes.").arg(response.edit_blob_response().blob().size())
                    : QStringLiteral("The notes were left as they were.")));
        } else if (response.has_grid_lookup_response()) {
            app->sendEnvelope(
                status(response.grid_lookup_response().has_value()
                           ? QStringLiteral("Student %1 was chosen.").arg(response.grid_lookup_response().value())
                           : QStringLiteral("No student was chosen.")));
        }
    });
}

} // namespace PeerOverlayDemo
