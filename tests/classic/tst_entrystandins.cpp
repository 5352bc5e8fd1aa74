#include "classic/EntryStandIns.h"
#include "classic/VuFieldWidget.h"

#include "base/StyleManager.h"
#include "base/WindowTextFit.h"
#include "resources/VuResources.h"
#include "support/FontScales.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

using Field = VuFieldWidget;

// A read-only field that shows its value through the page's stand-ins, against the same
// field that makes its inner widgets at once: the same picture, size, value and answers to
// the page, and the widgets made when the field is made editable, focused, clicked or
// pointed at, as they would have been made at once.
class TestEntryStandIns : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase() and cleanupTestCase() once around the whole class, and init()
    // and cleanup() around every row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void looksAndMeasuresAsItsLineEdit_data();
    void looksAndMeasuresAsItsLineEdit();
    void holdsTheValueItsLineEditWould_data();
    void holdsTheValueItsLineEditWould();
    void makesItsLineEditWhenNeeded_data();
    void makesItsLineEditWhenNeeded();
    void aDragOverItSelectsAsOverItsLineEdit();
    void theSecurityButtonAnswersTheFirstClick();
    void aButtonFieldMadeEditableIsItsButton();
    void aButtonFieldAtItsLeastHeightShowsItsText_data();
    void aButtonFieldAtItsLeastHeightShowsItsText();
    void innerWidgetsFollowTheirFieldInTheFocusChain();
    void otherModesMakeTheirWidgetsAtOnce_data();
    void otherModesMakeTheirWidgetsAtOnce();

private:
    // The same field twice in a window of its own: one through the stand-ins, one not.
    struct Pair
    {
        // Both are children of m_window, which deletes them. Both are null when the window never
        // got exposed, so a test checks stoodIn before it uses the pair.
        Field* stoodIn = nullptr;
        Field* made = nullptr;
    };
    // A height of 0 asks for the least height the field wants; the width is taken as given.
    Pair makePair(const std::function<void(Field*)>& setUp, QSize size = QSize(220, 0));

    std::unique_ptr<QWidget> m_window;
    // The fields hold a pointer to this and do not own it, so it has to outlive those in m_window.
    std::unique_ptr<EntryStandIns> m_standIns;
};

namespace {

// Events that are pending, such as layout and style changes, are handled first, so that the
// picture shows the settled state. Callers must expect that handling them can change other things
// as well.
QImage picture(QWidget* widget)
{
    QCoreApplication::processEvents();
    return widget->grab().toImage();
}

// Filled in braces by the data rows, so the order of the members matters: the length comes last
// and can be left out, which gives 20.
struct Setting
{
    int attributes = 0;
    Field::VuFieldColumnType type = Field::VUGUI_CHAR;
    QString data;
    int length = 20;
};

} // namespace

// Lets a QVariant hold a Setting, which a test data column needs. It has to stand outside the
// unnamed namespace and before the first addColumn<Setting>().
Q_DECLARE_METATYPE(Setting)

void TestEntryStandIns::initTestCase()
{
    vuInitResources();
}

void TestEntryStandIns::cleanupTestCase()
{
    // cleanup() leaves the style manager in place from row to row, so it is deleted here, and the
    // style sheet is taken off the application.
    delete StyleManager::m_instance;
    qApp->setStyleSheet(QString());
}

void TestEntryStandIns::init()
{
    // Emptied before the style manager starts, so that nothing an earlier row left in the settings
    // can reach this one.
    QSettings().clear();
    StyleManager::init();
    m_window.reset(new QWidget);
    m_window->resize(600, 200);
    m_standIns.reset(new EntryStandIns);
}

void TestEntryStandIns::cleanup()
{
    m_window.reset();
    m_standIns.reset();
}

TestEntryStandIns::Pair TestEntryStandIns::makePair(const std::function<void(Field*)>& setUp, QSize size)
{
    Pair pair;
    pair.stoodIn = new Field(m_window.get());
    pair.stoodIn->setStandIns(m_standIns.get());
    pair.made = new Field(m_window.get());
    for (Field* field : { pair.stoodIn, pair.made }) {
        field->setObjectName(QStringLiteral("field"));
        field->setReadOnly(true);
        setUp(field);
    }
    // Each in its own place, as tall as it asks to be unless a height is given.
    const int height = size.height() > 0 ? size.height() : pair.made->minimumSizeHint().height();
    pair.stoodIn->setGeometry(QRect(QPoint(10, 10), QSize(size.width(), height)));
    pair.made->setGeometry(QRect(QPoint(10, 20 + height), QSize(size.width(), height)));
    // Shown and exposed before the pair is handed out, since focus, visibility and layout are not
    // settled for widgets in a hidden window.
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return {};
    // Shown, the window gives its first line edit the focus: neither field has it to begin.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    return pair;
}

void TestEntryStandIns::looksAndMeasuresAsItsLineEdit_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<Setting>("setting");
    // The state is a word that the test matches: "disabled", "bold" or "wide". An empty one
    // changes nothing.
    QTest::addColumn<QString>("state");
    // 0 stands for the least height that the field asks for.
    QTest::addColumn<int>("height");

    const Setting entry { 0, Field::VUGUI_CHAR, QStringLiteral("Jane Smith") };
    // The whole set is repeated for each theme, and the theme's name leads the row's name so that
    // rows stay distinct.
    for (const QString& theme : StyleManager::availableThemeNames()) {
        const QByteArray t = theme.toLatin1();
        QTest::newRow((t + ": entry").constData()) << theme << entry << QString() << 0;
        QTest::newRow((t + ": drop-down").constData())
            << theme << Setting { Field::AttrDropDown, Field::VUGUI_CHAR, "BSC-CS" } << QString() << 0;
        QTest::newRow((t + ": identifier").constData())
            << theme << Setting { Field::AttrIdentifier | Field::AttrAlignRight, Field::VUGUI_CHAR, "A1234567" }
            << QString() << 0;
        QTest::newRow((t + ": reversed identifier").constData())
            << theme << Setting { Field::AttrIdentifier | Field::AttrReverse, Field::VUGUI_CHAR, "A1234567" }
            << QString() << 0;
        QTest::newRow((t + ": button").constData())
            << theme << Setting { Field::AttrButton, Field::VUGUI_CHAR, "Save" } << QString() << 0;
        QTest::newRow((t + ": button of a long text").constData())
            << theme << Setting { Field::AttrButton, Field::VUGUI_CHAR, "Save the record and go on" } << QString() << 0;
        QTest::newRow((t + ": button, taller field").constData())
            << theme << Setting { Field::AttrButton, Field::VUGUI_CHAR, "Save" } << QString() << 60;
        QTest::newRow((t + ": disabled identifier").constData())
            << theme << Setting { Field::AttrIdentifier, Field::VUGUI_CHAR, "A1234567" } << QStringLiteral("disabled")
            << 0;
        QTest::newRow((t + ": date as text").constData())
            << theme << Setting { 0, Field::VUGUI_DATE, "3/5/2024" } << QString() << 0;
        QTest::newRow((t + ": right-aligned number").constData())
            << theme << Setting { Field::AttrAlignRight, Field::VUGUI_NUMBER, "1500.00" } << QString() << 0;
        QTest::newRow((t + ": reversed").constData())
            << theme << Setting { Field::AttrReverse, Field::VUGUI_CHAR, "Reversed" } << QString() << 0;
        QTest::newRow((t + ": highlighted").constData())
            << theme << Setting { Field::AttrHighlight, Field::VUGUI_CHAR, "Highlighted" } << QString() << 0;
        QTest::newRow((t + ": label field").constData())
            << theme << Setting { Field::AttrLabelField, Field::VUGUI_CHAR, "Label field" } << QString() << 0;
        QTest::newRow((t + ": reversed label").constData())
            << theme << Setting { Field::AttrLabelField | Field::AttrReverse, Field::VUGUI_CHAR, "  Standing" }
            << QString() << 0;
        QTest::newRow((t + ": empty").constData())
            << theme << Setting { 0, Field::VUGUI_CHAR, QString() } << QString() << 0;
        // 63 characters against a length of 80: nothing is cut, but the text is too wide for 220
        // pixels. The distinct end tells which part is in view.
        QTest::newRow((t + ": longer than the field").constData())
            << theme << Setting { 0, Field::VUGUI_CHAR, QString(60, QLatin1Char('W')) + QStringLiteral("end"), 80 }
            << QString() << 0;
        // The mirror case: 65 characters that start with a distinct word, aligned to the right.
        QTest::newRow((t + ": right-aligned and longer than the field").constData())
            << theme
            << Setting { Field::AttrAlignRight, Field::VUGUI_CHAR, QStringLiteral("begin") + QString(60, 'M'), 80 }
            << QString() << 0;
        // Twelve characters against a length of 4; if just one of the two fields cut its value,
        // the pictures would differ.
        QTest::newRow((t + ": cut to its length").constData())
            << theme << Setting { 0, Field::VUGUI_CHAR, "abcdefghijkl", 4 } << QString() << 0;
        // Leading, doubled and trailing blanks and a tab: white space that a drawn text could
        // easily treat otherwise than a line edit does.
        QTest::newRow((t + ": blanks and a tab").constData())
            << theme << Setting { 0, Field::VUGUI_CHAR, QStringLiteral(" a\tb  c ") } << QString() << 0;
        QTest::newRow((t + ": disabled").constData()) << theme << entry << QStringLiteral("disabled") << 0;
        QTest::newRow((t + ": taller than its line edit").constData()) << theme << entry << QString() << 60;
        QTest::newRow((t + ": wider than its line edit").constData()) << theme << entry << QStringLiteral("wide") << 0;
        QTest::newRow((t + ": bold font").constData()) << theme << entry << QStringLiteral("bold") << 0;
    }
}

void TestEntryStandIns::looksAndMeasuresAsItsLineEdit()
{
    QFETCH(QString, theme);
    QFETCH(Setting, setting);
    QFETCH(QString, state);
    QFETCH(int, height);
    // Set before the pair is made, so that both fields are built under this theme.
    StyleManager::instance()->updateThemeName(theme);

    const Pair pair = makePair(
        [&](Field* field) {
            if (state == "bold") {
                QFont bold = field->font();
                bold.setBold(true);
                field->setFont(bold);
            }
            // The length comes before the data, so the value meets its limit as it arrives. A
            // length set afterwards is tried in holdsTheValueItsLineEditWould().
            field->setPropLength(setting.length);
            field->setDisplayAttributes(setting.attributes, setting.type);
            field->setData(setting.data);
            if (state == "disabled")
                field->setEnabled(false);
        },
        QSize(state == "wide" ? 400 : 220, height));
    QVERIFY(pair.stoodIn);
    // Makes sure that two different things are compared: one field without any child widget, the
    // other with its real ones. Were both made the same way, everything below would pass and say
    // nothing.
    QVERIFY(pair.stoodIn->isStoodIn());
    QVERIFY(pair.stoodIn->findChildren<QWidget*>().isEmpty());
    QVERIFY(!pair.made->isStoodIn());
    QVERIFY(!pair.made->findChildren<QWidget*>().isEmpty());

    // The form is laid out by these hints, so a field must ask for the same room before and after
    // its widgets come; otherwise its row would jump.
    QCOMPARE(pair.stoodIn->minimumSizeHint(), pair.made->minimumSizeHint());
    QCOMPARE(pair.stoodIn->sizeHint(), pair.made->sizeHint());
    QCOMPARE(picture(pair.stoodIn), picture(pair.made));
    // Painted again, it stays as it is, as the line edit does.
    pair.stoodIn->repaint();
    pair.made->repaint();
    QCOMPARE(picture(pair.stoodIn), picture(pair.made));
}

void TestEntryStandIns::holdsTheValueItsLineEditWould_data()
{
    QTest::addColumn<Setting>("setting");
    // What happens to the value afterwards: with a laterLength of 0 the field gets "later" as new
    // data, otherwise it gets that length and "later" is not used.
    QTest::addColumn<QString>("later");
    QTest::addColumn<int>("laterLength");
    QTest::newRow("an entry") << Setting { 0, Field::VUGUI_CHAR, "Jane Smith" } << "John" << 0;
    // Both values exceed the length of 5, so the limit has to hold for the first data and again
    // for the data that replaces it.
    QTest::newRow("cut to its length") << Setting { 0, Field::VUGUI_CHAR, "abcdefgh", 5 } << "ijklmnopq" << 0;
    // Starts with a length of 0 and gets 3 later, so the limit meets a value of eight characters
    // that is already held.
    QTest::newRow("a shorter length later") << Setting { 0, Field::VUGUI_CHAR, "abcdefgh", 0 } << QString() << 3;
    QTest::newRow("a date as text") << Setting { 0, Field::VUGUI_DATE, "3/5/2024" } << "12/31/2025" << 0;
    // Neither value reads as a date, so what becomes of such data must also agree between the two
    // fields.
    QTest::newRow("an unreadable date") << Setting { 0, Field::VUGUI_DATE, "31/31/2024" } << "soon" << 0;
    QTest::newRow("a drop-down") << Setting { Field::AttrDropDown, Field::VUGUI_CHAR, "BSC" } << "MSC" << 0;
    // The value has 16 characters, fewer than the default length of 20, so the cut that the row is
    // named for cannot come from the length.
    QTest::newRow("an identifier, cut to eleven")
        << Setting { Field::AttrIdentifier, Field::VUGUI_CHAR, "A123456789012345" } << "B7" << 0;
    QTest::newRow("an identifier, a length set later")
        << Setting { Field::AttrIdentifier, Field::VUGUI_CHAR, "A1234567" } << QString() << 4;
    QTest::newRow("a button") << Setting { Field::AttrButton, Field::VUGUI_CHAR, "Save" } << "Save and close" << 0;
}

void TestEntryStandIns::holdsTheValueItsLineEditWould()
{
    QFETCH(Setting, setting);
    QFETCH(QString, later);
    QFETCH(int, laterLength);
    const Pair pair = makePair([&](Field* field) {
        field->setPropLength(setting.length);
        field->setDisplayAttributes(setting.attributes, setting.type);
        field->setData(setting.data);
    });
    QVERIFY(pair.stoodIn);
    QVERIFY(pair.stoodIn->isStoodIn());

    // A failing QCOMPARE returns from this lambda and not from the test, which is why the callers
    // ask currentTestFailed() after it. The last call needs no such question, as nothing follows
    // it.
    auto same = [&] {
        QCOMPARE(pair.stoodIn->data(), pair.made->data());
        QCOMPARE(pair.stoodIn->isModified(), pair.made->isModified());
        // Besides the value itself, the state that a page can save is compared, so that restoring
        // from it gives the same for either field.
        VuFieldState a;
        VuFieldState b;
        pair.stoodIn->getState(a);
        pair.made->getState(b);
        QCOMPARE(a.data, b.data);
        QCOMPARE(a.attributes, b.attributes);
        QCOMPARE(a.readOnly, b.readOnly);
        QCOMPARE(picture(pair.stoodIn), picture(pair.made));
    };
    same();
    if (QTest::currentTestFailed())
        return;
    for (Field* field : { pair.stoodIn, pair.made }) {
        if (laterLength != 0)
            field->setPropLength(laterLength);
        else
            field->setData(later);
    }
    same();
    if (QTest::currentTestFailed())
        return;
    // Clears the mark that the changes may have left, so the next comparison also covers
    // isModified() after a reset.
    for (Field* field : { pair.stoodIn, pair.made })
        field->resetModified();
    same();
    // Made editable, its line edit holds what it showed.
    for (Field* field : { pair.stoodIn, pair.made })
        field->setReadOnly(false);
    QVERIFY(!pair.stoodIn->isStoodIn());
    same();
}

void TestEntryStandIns::makesItsLineEditWhenNeeded_data()
{
    QTest::addColumn<QString>("need");
    // Tells whether the picture must stay as it was before. It is true for pointing alone: that
    // must bring the widgets without any visible change, while the other needs bring focus or
    // editing.
    QTest::addColumn<bool>("looksTheSame");
    QTest::newRow("made editable") << "editable" << false;
    QTest::newRow("focused by the page") << "focus" << false;
    QTest::newRow("given the focus as a widget") << "widget focus" << false;
    QTest::newRow("clicked") << "click" << false;
    QTest::newRow("pointed at") << "enter" << true;
}

namespace {

// What a field's line edit is like just after it was needed.
struct LineEditState
{
    QString text;
    Qt::Alignment alignment;
    int maxLength = 0;
    bool readOnly = false;
    int minimumWidth = 0;
    QRect geometry;
    bool visible = false;
    bool proxy = false;
    bool focus = false;
    int cursor = 0;
    QString selected;
    bool dropDownButton = false;
    bool validator = false;
    QImage picture;
};

LineEditState stateOf(Field* field)
{
    LineEditState state;
    auto* lineEdit = field->findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
    // Without a line edit the defaults are returned, with "proxy" false; the test requires it to
    // be true for the late field.
    if (!lineEdit)
        return state;
    state.text = lineEdit->text();
    state.alignment = lineEdit->alignment();
    state.maxLength = lineEdit->maxLength();
    state.readOnly = lineEdit->isReadOnly();
    state.minimumWidth = lineEdit->minimumWidth();
    state.geometry = lineEdit->geometry();
    state.visible = lineEdit->isVisible();
    state.proxy = field->focusProxy() == lineEdit;
    state.focus = lineEdit->hasFocus();
    state.cursor = lineEdit->cursorPosition();
    state.selected = lineEdit->selectedText();
    // A pointer turned into a flag: true when the button exists, whether or not it is visible.
    state.dropDownButton = field->findChild<QPushButton*>(QStringLiteral("fieldComboBoxButton"));
    // Compares pointers, so it is true when the line edit uses the field's own validator and also
    // when neither has one.
    state.validator = lineEdit->validator() == field->validator();
    // Taken last because picture() handles pending events; the values above are then those from
    // just after the need.
    state.picture = picture(field);
    return state;
}

} // namespace

void TestEntryStandIns::makesItsLineEditWhenNeeded()
{
    QFETCH(QString, need);
    QFETCH(bool, looksTheSame);
    const Pair pair = makePair([](Field* field) {
        // Each attribute leaves a trace to compare: the button for the drop-down, the alignment,
        // and the upper case when something is typed later.
        field->setDisplayAttributes(Field::AttrDropDown | Field::AttrAlignRight | Field::AttrUpshift,
                                    Field::VUGUI_CHAR);
        field->setData(QStringLiteral("42"));
    });
    QVERIFY(pair.stoodIn);
    QVERIFY(pair.stoodIn->isStoodIn());
    // Taken while the field is still stood in, for the row where making the widgets must not be
    // seen.
    const QImage before = picture(pair.stoodIn);
    // A widget has the focus only in the active window; without this the comparisons of focus and
    // cursor would be empty ones.
    QApplication::setActiveWindow(m_window.get());

    // One field after the other, each as the line edit just after it was needed.
    QSignalSpy focusIn(pair.stoodIn, &Field::focusIn);
    LineEditState states[2];
    // One at a time, since the application has a single focus widget: were both fields prompted
    // first and read later, the first would already have lost its focus.
    for (int i = 0; i < 2; ++i) {
        Field* field = i == 0 ? pair.stoodIn : pair.made;
        if (need == "editable") {
            field->setReadOnly(false);
        } else if (need == "focus") {
            // This is the call without a reason, as the page makes it; the qualified call below
            // goes straight to QWidget's own.
            field->setFocus();
        } else if (need == "widget focus") {
            field->QWidget::setFocus(Qt::MouseFocusReason);
        } else if (need == "click") {
            // Where the window system sends it: to the field, or to the line edit it holds.
            QWidget* target = field->isStoodIn() ? static_cast<QWidget*>(field) : field->findChild<QLineEdit*>();
            // At a width of 220 this is x = 212, by the end where the right-aligned "42" stands.
            // mapFrom() turns it into the coordinates of the line edit; for the field itself it
            // stays as it is.
            const QPoint at = target->mapFrom(field, QPoint(field->width() - 8, field->height() / 2));
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
        } else {
            // Sent to the field in both cases, as a pointer coming over it would be announced to
            // the field too.
            QEvent pointedAt(QEvent::Enter);
            QCoreApplication::sendEvent(field, &pointedAt);
        }
        states[i] = stateOf(field);
        // Gives the next field the same start that this one had, with the focus in neither.
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
    }
    QVERIFY(!pair.stoodIn->isStoodIn());
    // The line edit as the field would have made it at once.
    const LineEditState& made = states[1];
    const LineEditState& late = states[0];
    // Required outright and not just compared: if neither field had a line edit, both states would
    // hold the defaults and all comparisons would agree.
    QVERIFY(late.proxy);
    QCOMPARE(late.text, made.text);
    QCOMPARE(late.alignment, made.alignment);
    QCOMPARE(late.maxLength, made.maxLength);
    QCOMPARE(late.readOnly, made.readOnly);
    QCOMPARE(late.minimumWidth, made.minimumWidth);
    QCOMPARE(late.geometry, made.geometry);
    QCOMPARE(late.visible, made.visible);
    QCOMPARE(late.proxy, made.proxy);
    QCOMPARE(late.focus, made.focus);
    QCOMPARE(late.cursor, made.cursor);
    QCOMPARE(late.selected, made.selected);
    QCOMPARE(late.validator, made.validator);
    // The drop-down button comes with editing, as for the field made at once.
    QCOMPARE(late.dropDownButton, made.dropDownButton);
    QCOMPARE(late.picture, made.picture);
    if (looksTheSame)
        QCOMPARE(late.picture, before);
    // What it reports is the line edit's, as typing goes: upper case, as the mask says.
    if (need == "editable") {
        auto* lineEdit = pair.stoodIn->findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
        lineEdit->setFocus();
        QTest::keyClicks(lineEdit, QStringLiteral("x"));
        // The typed letter lands behind the value, so the cursor must be at its end, and it
        // arrives as a capital through AttrUpshift: "42" and "x" give "42X".
        QCOMPARE(pair.stoodIn->data(), QStringLiteral("42X"));
        QVERIFY(pair.stoodIn->isModified());
        // The spy listens to the field, so the focus that its line edit takes has to be reported
        // as the field's own.
        QVERIFY(focusIn.count() > 0);
    }
}

void TestEntryStandIns::aDragOverItSelectsAsOverItsLineEdit()
{
    const Pair pair = makePair(
        [](Field* field) {
            field->setDisplayAttributes(0, Field::VUGUI_CHAR);
            field->setData(QStringLiteral("Main Street 1"));
        },
        QSize(300, 0));
    QVERIFY(pair.stoodIn);
    QApplication::setActiveWindow(m_window.get());
    // Pressed, moved and released on the field: the press that makes the line edit comes to
    // the field, and so do the moves and the release that follow it.
    QString selected[2];
    for (int i = 0; i < 2; ++i) {
        Field* field = i == 0 ? pair.stoodIn : pair.made;
        // Chosen once, before the press, and kept to the end: the widget that was pressed goes on
        // getting the moves and the release, even though a line edit now lies over it.
        QWidget* target = field->isStoodIn() ? static_cast<QWidget*>(field) : field->findChild<QLineEdit*>();
        const QPoint from = target->mapFrom(field, QPoint(8, field->height() / 2));
        const QPoint to = target->mapFrom(field, QPoint(60, field->height() / 2));
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
        // Built by hand so that it says the left button is held: as a move it has no button of its
        // own, but the set of pressed ones includes the left. A line edit extends its selection
        // only then.
        QMouseEvent move(QEvent::MouseMove, to, target->mapTo(target->window(), to), target->mapToGlobal(to),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, to);
        selected[i] = field->findChild<QLineEdit*>()->selectedText();
    }
    QVERIFY(!selected[0].isEmpty());
    // "Main Street 1" has 13 characters, so this asks for a part of it. A click that selected
    // everything would make both results equal without any drag having worked.
    QVERIFY(selected[0].size() < 13);
    QCOMPARE(selected[0], selected[1]);
}

void TestEntryStandIns::theSecurityButtonAnswersTheFirstClick()
{
    const Pair pair = makePair([](Field* field) {
        field->setDisplayAttributes(Field::AttrIdentifier, Field::VUGUI_CHAR);
        field->setData(QStringLiteral("A1234567"));
    });
    QVERIFY(pair.stoodIn);
    QVERIFY(pair.stoodIn->isStoodIn());
    // Clicked at its right end, where its security button lies: the press that makes the
    // widgets comes to the field, and the click is the button's.
    for (Field* field : { pair.stoodIn, pair.made }) {
        // A spy for each field, so the count is for its own click: 0 would mean that the press was
        // used up in making the widgets, 2 that the click was passed on twice.
        QSignalSpy clicked(field, &Field::idSecClicked);
        // Six pixels from the right edge, which must lie within the security button in both
        // fields.
        const QPoint at(field->width() - 6, field->height() / 2);
        // With its widgets made, the field would not get the click itself: the child at that point
        // does, as from the window system.
        QWidget* target = field->isStoodIn() ? static_cast<QWidget*>(field) : field->childAt(at);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(field, at));
        QCOMPARE(clicked.count(), 1);
        auto* button = field->findChild<QPushButton*>(QStringLiteral("idSecButton"));
        QVERIFY(button);
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    }
    QVERIFY(!pair.stoodIn->isStoodIn());
}

void TestEntryStandIns::aButtonFieldAtItsLeastHeightShowsItsText_data()
{
    // Supplies the "scale" column that the test fetches.
    vutest::addFontScaleRows();
}

// The form page lays its rows out at their least height: at every font scale the settings
// offer, a button field as low as it may be still has room for its text's ink, and its
// stand-in asks for that same room.
void TestEntryStandIns::aButtonFieldAtItsLeastHeightShowsItsText()
{
    QFETCH(int, scale);
    // Set before the pair is made, so that the fields measure themselves with the scaled font.
    StyleManager::updateFontScale(scale);
    const Pair pair = makePair([](Field* field) {
        field->setDisplayAttributes(Field::AttrButton, Field::VUGUI_CHAR);
        field->setData(QStringLiteral("Save and copy"));
    });
    QVERIFY(pair.stoodIn);
    QCOMPARE(pair.stoodIn->minimumSizeHint(), pair.made->minimumSizeHint());
    auto* button = pair.made->findChild<QPushButton*>(QStringLiteral("fieldButton"));
    QVERIFY(button);
    const int contents = WindowTextFit::buttonContents(button).height();
    // The height of the drawn glyphs and not of the font's full line, which also counts space that
    // stays blank. "Save and copy" has letters that reach below the base line as well as tall
    // ones.
    const int ink = button->fontMetrics().tightBoundingRect(button->text()).height();
    // Put back before the last check, because a failing QVERIFY2 leaves the function and would
    // take the scale along to the next test.
    StyleManager::updateFontScale(100);
    QVERIFY2(contents >= ink, qPrintable(QStringLiteral("%1 px for %2 px of text").arg(contents).arg(ink)));
}

void TestEntryStandIns::aButtonFieldMadeEditableIsItsButton()
{
    const Pair pair = makePair([](Field* field) {
        field->setDisplayAttributes(Field::AttrButton, Field::VUGUI_CHAR);
        field->setData(QStringLiteral("Save"));
    });
    QVERIFY(pair.stoodIn);
    QVERIFY(pair.stoodIn->isStoodIn());
    QCOMPARE(pair.stoodIn->data(), pair.made->data());
    // Both are switched, so that the comparison of geometry and picture at the end is between two
    // editable buttons.
    for (Field* field : { pair.stoodIn, pair.made })
        field->setReadOnly(false);
    auto* button = pair.stoodIn->findChild<QPushButton*>(QStringLiteral("fieldButton"));
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("Save"));
    // Focus given to the field must land on the button, or it could not be worked from the
    // keyboard.
    QCOMPARE(pair.stoodIn->focusProxy(), button);
    QCOMPARE(button->geometry(), pair.made->findChild<QPushButton*>()->geometry());
    // The page listens to the field and not to the button, so one click on the button has to come
    // out as exactly one signal of the field.
    QSignalSpy clicked(pair.stoodIn, &Field::buttonClicked);
    button->click();
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(picture(pair.stoodIn), picture(pair.made));
}

void TestEntryStandIns::innerWidgetsFollowTheirFieldInTheFocusChain()
{
    // A field made before another, whose line edit comes later, and the other made at once.
    auto* first = new Field(m_window.get());
    // Built without makePair(), because the order in which the widgets come into being is the
    // point here.
    first->setStandIns(m_standIns.get());
    first->setReadOnly(true);
    first->setDisplayAttributes(Field::AttrDropDown, Field::VUGUI_CHAR);
    auto* second = new Field(m_window.get());
    second->setDisplayAttributes(Field::AttrDropDown, Field::VUGUI_CHAR);
    QVERIFY(first->isStoodIn());
    // This makes the inner widgets of the first field when the second already exists. Qt puts a
    // new widget at the end of the focus chain, so they would come after the second field if they
    // were not moved to their own.
    first->setReadOnly(false);
    second->setReadOnly(false);
    m_window->show();

    for (Field* field : { first, second }) {
        auto* lineEdit = field->findChild<QLineEdit*>(QStringLiteral("fieldLineEdit"));
        QVERIFY(lineEdit);
        // The wanted chain within a field runs from the field to its line edit and then to its
        // drop-down button.
        QCOMPARE(field->nextInFocusChain(), lineEdit);
        QCOMPARE(lineEdit->nextInFocusChain(), field->findChild<QPushButton*>(QStringLiteral("fieldComboBoxButton")));
    }
    // Closes the gap between the two: leaving the first field's last widget leads to the second
    // field, so the Tab key goes through them in the order they were made.
    QCOMPARE(first->findChild<QPushButton*>()->nextInFocusChain(), second);
}

void TestEntryStandIns::otherModesMakeTheirWidgetsAtOnce_data()
{
    QTest::addColumn<int>("attributes");
    // Held as an int, which Qt Test can store without a declaration of its own; the test casts it
    // back to the column type.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("an editable entry") << 0 << int(Field::VUGUI_CHAR) << false;
    QTest::newRow("an editable button") << int(Field::AttrButton) << int(Field::VUGUI_CHAR) << false;
    QTest::newRow("an editable identifier") << int(Field::AttrIdentifier) << int(Field::VUGUI_CHAR) << false;
    QTest::newRow("a multi-element row") << int(Field::AttrMultiElement) << int(Field::VUGUI_CHAR) << true;
    QTest::newRow("an editable date") << 0 << int(Field::VUGUI_DATE) << false;
    QTest::newRow("a text blob") << 0 << int(Field::VUGUI_BLOB) << true;
}

void TestEntryStandIns::otherModesMakeTheirWidgetsAtOnce()
{
    QFETCH(int, attributes);
    QFETCH(int, type);
    QFETCH(bool, readOnly);
    // Lives on the stack although it has a parent: it is destroyed when the test returns, before
    // cleanup() deletes the window, and takes itself off the window's children.
    Field field(m_window.get());
    field.setStandIns(m_standIns.get());
    field.setReadOnly(readOnly);
    field.setDisplayAttributes(attributes, Field::VuFieldColumnType(type));
    QVERIFY(!field.isStoodIn());
    // A focus proxy is one of the inner widgets, so having one shows that they were made without
    // anything asking for them.
    QVERIFY(field.focusProxy());
}

// As Q_OBJECT is used in a source file, the moc code is included below, after the class is
// complete.
VU_TEST_MAIN(TestEntryStandIns)
#include "tst_entrystandins.moc"
