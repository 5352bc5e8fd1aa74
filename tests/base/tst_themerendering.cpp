/*
 * Switches the application's style to a theme, builds real dialogs and pages under it, and
 * compares grabbed pixels, palette colours and window sizes with the expected ones. The current
 * theme is state shared by the whole process, so each test sets it from its theme column before it
 * creates a widget. Resources, fonts and the style manager are set up once, before the first test.
 * Where a colour is fixed the tests ask for equality; where it only has to be readable they ask
 * for a least distance between two colours.
 */
#include "base/SettingsKeys.h"
#include "base/StyleManager.h"

#include "classic/ClassicApplicationWidget.h"
#include "connection/LoginDialog.h"
#include "connection/ReleaseChooser.h"
#include "files/BrowserWidget.h"
#include "files/FileViewer.h"
#include "files/ImageFileViewer.h"
#include "files/PdfFileViewer.h"
#include "resources/VuResources.h"
#include "support/TestMain.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// Renders a small set of widgets under each built-in theme and checks the colours the
// style sheet gives them. With VU_SCREENSHOT_DIR set, each rendering is also saved there
// as a PNG, for a person to look at (run on a real display or Xvfb with -platform xcb).
class TestThemeRendering : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void widgetsTakeTheThemeColours_data();
    void widgetsTakeTheThemeColours();
    void startUpDialogsKeepTheirFixedLook_data();
    void startUpDialogsKeepTheirFixedLook();
    void openSectionAndFocusedButtonStandOut_data();
    void openSectionAndFocusedButtonStandOut();
    void lockIconsShowOnThePage_data();
    void lockIconsShowOnThePage();
    void popupTitleShowsOnItsBand_data();
    void popupTitleShowsOnItsBand();
    void printDialogButtonsRead_data();
    void printDialogButtonsRead();
    void viewersOpenAtTheirFirstSize_data();
    void viewersOpenAtTheirFirstSize();
    void pageButtonsKeepTheirThemeBesideAnotherClient_data();
    void pageButtonsKeepTheirThemeBesideAnotherClient();

private:
    // Fills the one column of the tests that vary by theme alone. It is not a slot, so Qt Test
    // does not run it as a test.
    static void themes();
    // The parts of the sample form that a test looks at. The window owns the widgets, so the
    // pointers are good only as long as it lives.
    struct Sample
    {
        QDialog* window = nullptr;
        QWidget* taskBar = nullptr;
        QPushButton* button = nullptr;
        QPushButton* defaultButton = nullptr;
        // The first button of the bar, the only one that is checked.
        QPushButton* taskButton = nullptr;
    };
    static Sample buildSample(QDialog* window);
};

void TestThemeRendering::initTestCase()
{
    // The fonts below are read from resource paths, so the resources have to be registered first.
    vuInitResources();
    for (const char* font : { "OpenSans-Regular", "OpenSans-Semibold", "OpenSans-Bold" })
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/%1.ttf").arg(QLatin1String(font)));
    StyleManager::init();
}

// Fills the given dialog with a task bar on the left and a form on the right, and returns the
// parts to be sampled. All widgets become children of the dialog, so the caller frees nothing. The
// object names give the style sheet's selectors something to match. Several widgets are not
// checked by any test and serve only the saved picture.
TestThemeRendering::Sample TestThemeRendering::buildSample(QDialog* window)
{
    Sample sample;
    sample.window = window;
    window->setObjectName(QStringLiteral("themeSample"));
    // A fixed size keeps the sampled points in the same bare places whatever the theme's fonts and
    // paddings ask for.
    window->setFixedSize(560, 380);
    auto* root = new QHBoxLayout(window);
    // Without margins the task bar reaches the window's left edge, where a test samples its colour
    // at x = 2.
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    sample.taskBar = new QWidget(window);
    sample.taskBar->setObjectName(QStringLiteral("taskBar"));
    // Has the style paint this plain widget's background from the style sheet.
    sample.taskBar->setAttribute(Qt::WA_StyledBackground);
    sample.taskBar->setFixedWidth(56);
    auto* bar = new QVBoxLayout(sample.taskBar);
    // The 4 pixels at the left and 8 at the bottom stay free of buttons, so the bar's own colour
    // can be sampled there.
    bar->setContentsMargins(4, 8, 4, 8);
    for (const QString& acronym : { QStringLiteral("SR"), QStringLiteral("Pl"), QStringLiteral("A2") }) {
        auto* taskButton = new QPushButton(acronym, sample.taskBar);
        taskButton->setObjectName(QStringLiteral("taskbarButton"));
        taskButton->setCheckable(true);
        bar->addWidget(taskButton);
        // Null only on the first pass, so "SR" is the button that is checked and returned.
        if (!sample.taskButton) {
            sample.taskButton = taskButton;
            taskButton->setChecked(true);
        }
        // A dynamic property that a style sheet selector can test. It is set before the window is
        // first shown, so the button needs no second polish.
        if (acronym == QLatin1String("Pl"))
            taskButton->setProperty("isSoloApp", true);
    }
    bar->addStretch();
    root->addWidget(sample.taskBar);

    auto* content = new QVBoxLayout();
    content->setContentsMargins(16, 8, 16, 16);
    root->addLayout(content);

    auto* header = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("Student Records"), window);
    title->setObjectName(QStringLiteral("formTitle"));
    header->addWidget(title);
    header->addStretch();
    auto* refresh = new QPushButton(window);
    refresh->setObjectName(QStringLiteral("buttonRefresh"));
    refresh->setFlat(true);
    refresh->setIconSize(QSize(24, 24));
    header->addWidget(refresh);
    auto* print = new QPushButton(window);
    print->setObjectName(QStringLiteral("printButton"));
    print->setFlat(true);
    print->setIconSize(QSize(24, 24));
    header->addWidget(print);
    content->addLayout(header);

    auto* name = new QLineEdit(QStringLiteral("Jordan Example"), window);
    content->addWidget(name);
    auto* empty = new QLineEdit(window);
    // An empty field beside the filled one, so the picture shows the placeholder's colour too.
    empty->setPlaceholderText(QStringLiteral("Search Quenmark VU"));
    content->addWidget(empty);
    auto* combo = new QComboBox(window);
    combo->addItems({ QStringLiteral("Fall term"), QStringLiteral("Spring term") });
    content->addWidget(combo);
    auto* check = new QCheckBox(QStringLiteral("Connect to Default Release"), window);
    check->setChecked(true);
    content->addWidget(check);

    auto* tree = new QTreeWidget(window);
    tree->setHeaderLabels({ QStringLiteral("Menu") });
    auto* top = new QTreeWidgetItem(tree, { QStringLiteral("Registrar") });
    new QTreeWidgetItem(top, { QStringLiteral("Student Records") });
    new QTreeWidgetItem(top, { QStringLiteral("Grades") });
    new QTreeWidgetItem(tree, { QStringLiteral("Payroll") });
    top->setExpanded(true);
    // The current row is a child, which shows only because its parent was expanded above.
    tree->setCurrentItem(top->child(0));
    content->addWidget(tree);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    sample.button = new QPushButton(QStringLiteral("Cancel"), window);
    // In a QDialog push buttons are auto-default from the start, and such a button becomes the
    // default one while it has the focus. Turning this off keeps Cancel an ordinary button.
    sample.button->setAutoDefault(false);
    buttons->addWidget(sample.button);
    sample.defaultButton = new QPushButton(QStringLiteral("Save"), window);
    sample.defaultButton->setDefault(true);
    buttons->addWidget(sample.defaultButton);
    content->addLayout(buttons);
    return sample;
}

void TestThemeRendering::widgetsTakeTheThemeColours_data()
{
    // The colours are written out here and not asked of the StyleManager, so a changed value in a
    // theme makes the test fail.
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("pageBackground");
    QTest::addColumn<QString>("taskBarBackground");
    QTest::addColumn<QString>("buttonBackground");
    QTest::addColumn<QString>("defaultButtonBackground");
    QTest::newRow("light") << "Default (Light)"
                           << "#FFFFFF"
                           << "#2B3A52"
                           << "#085482"
                           << "#E65500";
    QTest::newRow("dark") << "Default (Dark)"
                          << "#294262"
                          << "#222e41"
                          << "#CA4300"
                          << "#207CB3";
    // These are the same four colours as in the light row, so only the check of the theme's name
    // tells the two themes apart here.
    QTest::newRow("high contrast") << "High Contrast"
                                   << "#FFFFFF"
                                   << "#2B3A52"
                                   << "#085482"
                                   << "#E65500";
}

void TestThemeRendering::widgetsTakeTheThemeColours()
{
    QFETCH(QString, theme);
    QFETCH(QString, pageBackground);
    QFETCH(QString, taskBarBackground);
    QFETCH(QString, buttonBackground);
    QFETCH(QString, defaultButtonBackground);

    StyleManager::instance()->updateThemeName(theme);
    // A name that did not take effect fails here, before a pixel comparison that would be harder
    // to read.
    QCOMPARE(StyleManager::currentThemeName(), theme);

    QDialog window;
    const Sample sample = buildSample(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Puts the focus on the dialog itself, since the focused look of a field or button could alter
    // the sampled pixels.
    sample.window->setFocus();

    const QImage shot = window.grab().toImage();
    // In the 560 by 380 window this is the pixel (557, 377), inside the 16 pixel margin around the
    // content, where only the page shows. This counts on one image pixel for each window pixel.
    QCOMPARE(shot.pixelColor(shot.width() - 3, shot.height() - 3), QColor(pageBackground));
    // The pixel (2, 377) lies in the bar's own margin, left of its buttons and below them.
    QCOMPARE(shot.pixelColor(2, shot.height() - 3), QColor(taskBarBackground));

    const QImage button = sample.button->grab().toImage();
    // Six pixels in at half height is past the border and short of the centred text, so it shows
    // the button's face.
    QCOMPARE(button.pixelColor(6, button.height() / 2), QColor(buttonBackground));
    const QImage defaultButton = sample.defaultButton->grab().toImage();
    QCOMPARE(defaultButton.pixelColor(6, defaultButton.height() / 2), QColor(defaultButtonBackground));
    // The checked task button stands out from the bar in the page colour.
    const QImage task = sample.taskButton->grab().toImage();
    QCOMPARE(task.pixelColor(task.width() - 4, task.height() / 2), QColor(pageBackground));

    const QString folder = qEnvironmentVariable("VU_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        // The row's tag names the file, with hyphens for spaces: "high contrast" gives
        // theme-high-contrast.png.
        const QString file = QDir(folder).filePath(
            QStringLiteral("theme-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
        QVERIFY(shot.save(file));
        qInfo() << "saved" << file;
    }
}

void TestThemeRendering::themes()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << "Default (Light)";
    QTest::newRow("dark") << "Default (Dark)";
    QTest::newRow("high contrast") << "High Contrast";
}

namespace {

// How far apart two colours are: the sum of the differences of their channels.
int distance(const QColor& a, const QColor& b)
{
    // The result runs from 0 for equal colours to 765 for black against white. For example,
    // #474644 and white are 184 + 185 + 187 = 556 apart. Alpha is left out.
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

} // namespace

void TestThemeRendering::startUpDialogsKeepTheirFixedLook_data()
{
    themes();
}

// The log-in dialog and the release chooser above it carry the unthemed sheet, while the
// application's themed sheet reaches them too: in every theme they show their own fixed
// colours, dark text on white.
void TestThemeRendering::startUpDialogsKeepTheirFixedLook()
{
    QFETCH(QString, theme);
    StyleManager::instance()->updateThemeName(theme);
    // Literal colours, because these dialogs must look the same whichever theme is current.
    const QColor text(QStringLiteral("#474644"));
    const QColor white(Qt::white);

    LoginDialog login;
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    auto* band = login.findChild<QStackedWidget*>(QStringLiteral("statusStack"));
    QVERIFY(band);
    const QImage bandShot = band->grab().toImage();
    QCOMPARE(bandShot.pixelColor(bandShot.width() / 2, bandShot.height() / 2), white);
    auto* remember = login.findChild<QCheckBox*>(QStringLiteral("rememberUsername"));
    // Text is checked through the palette, which a style sheet's colour is written to. Its drawn
    // pixels are blended with the background at the edges, so an exact comparison of them would
    // not hold.
    QCOMPARE(remember->palette().color(QPalette::WindowText), text);

    // A style sheet set on a widget also applies to its children, so as a child of the log-in
    // dialog the chooser gets that dialog's sheet as well.
    auto* chooser = new ReleaseChooser(&login);
    chooser->setReleaseList({ { QStringLiteral("PROD"), QStringLiteral("Production") },
                              { QStringLiteral("TEST"), QStringLiteral("Test system") } });
    chooser->show();
    QVERIFY(QTest::qWaitForWindowExposed(chooser));
    auto* header = chooser->findChild<QWidget*>(QStringLiteral("releaseHeader"));
    const QImage headerShot = header->grab().toImage();
    QCOMPARE(headerShot.pixelColor(headerShot.width() - 3, headerShot.height() - 3), white);
    QCOMPARE(chooser->findChild<QLabel*>(QStringLiteral("releaseBody"))->palette().color(QPalette::WindowText), text);
    const QList<QRadioButton*> releases = chooser->findChildren<QRadioButton*>();
    // One radio button for each of the two releases. Without this check an empty list would let
    // the loop below pass without comparing anything.
    QCOMPARE(releases.size(), 2);
    for (QRadioButton* release : releases)
        QCOMPARE(release->palette().color(QPalette::WindowText), text);
    // Takes the chooser down before its parent. A failed check above returns early, and then the
    // log-in dialog's destructor deletes it.
    delete chooser;
}

void TestThemeRendering::openSectionAndFocusedButtonStandOut_data()
{
    themes();
}

// The settings dialog's open section differs from the other sections at a glance, and the
// button with the keyboard focus wears a ring of the focus colour, the default one too.
void TestThemeRendering::openSectionAndFocusedButtonStandOut()
{
    QFETCH(QString, theme);
    StyleManager::instance()->updateThemeName(theme);

    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    auto* sections = new QFrame(&window);
    // The name lets rules meant for the section buttons match the two buttons inside this frame.
    sections->setObjectName(QStringLiteral("tabButtonFrame"));
    auto* sectionLayout = new QVBoxLayout(sections);
    auto* open = new QPushButton(QStringLiteral("General"), sections);
    auto* other = new QPushButton(QStringLiteral("Viewers"), sections);
    for (QPushButton* section : { open, other }) {
        section->setCheckable(true);
        // Neither section can take the focus, so the two grabs differ by the checked state and not
        // by a focus ring.
        section->setFocusPolicy(Qt::NoFocus);
        sectionLayout->addWidget(section);
    }
    open->setChecked(true);
    layout->addWidget(sections);
    auto* plain = new QPushButton(QStringLiteral("Cancel"), &window);
    // As an auto-default button it would turn into the default one when focused, and the loop
    // below would then test the default look twice.
    plain->setAutoDefault(false);
    auto* preferred = new QPushButton(QStringLiteral("OK"), &window);
    preferred->setDefault(true);
    layout->addWidget(plain);
    layout->addWidget(preferred);
    window.show();
    // Being exposed is not enough here: a widget has the keyboard focus only while its window is
    // the active one.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    const QImage openShot = open->grab().toImage();
    const QImage otherShot = other->grab().toImage();
    // One point serves both images, as the two buttons are alike in kind and stand in the same
    // column.
    const QPoint inside(6, openShot.height() / 2);
    // The bar is 150 out of a possible 765. On failure the message gives both colours.
    QVERIFY2(distance(openShot.pixelColor(inside), otherShot.pixelColor(inside)) > 150,
             qPrintable(openShot.pixelColor(inside).name() + QLatin1Char(' ') + otherShot.pixelColor(inside).name()));

    // Looked up after the theme was switched, so it is the current theme's value.
    const QColor ring(StyleManager::varValue(QStringLiteral("color_button_focus_border")));
    for (QPushButton* button : { plain, preferred }) {
        button->setFocus();
        // The focus may arrive only after some events have run, so the check is repeated until it
        // holds or times out.
        QTRY_VERIFY(button->hasFocus());
        const QImage focused = button->grab().toImage();
        // The inner pixel of a two-pixel ring, half-way down the left edge.
        QCOMPARE(focused.pixelColor(1, focused.height() / 2), ring);
    }
}

void TestThemeRendering::lockIconsShowOnThePage_data()
{
    themes();
}

// The menu tree's lock icons, drawn on the page's own colour, stand out from it.
void TestThemeRendering::lockIconsShowOnThePage()
{
    QFETCH(QString, theme);
    StyleManager::instance()->updateThemeName(theme);
    const QColor page(StyleManager::varValue(QStringLiteral("color_page_bg")));
    for (const QString& name : { QStringLiteral("ic_menu_locked"), QStringLiteral("ic_menu_unlocked") }) {
        // A format without alpha, filled with the page's colour first, so soft edges of the icon
        // blend with the page as they would on screen.
        QImage drawn(24, 24, QImage::Format_RGB32);
        drawn.fill(page);
        QPainter painter(&drawn);
        QIcon(QStringLiteral("://icons/%1.svg").arg(name)).paint(&painter, drawn.rect());
        // Painting has to be finished before the image is read back below.
        painter.end();
        // Keeps the distance of the pixel that differs most from the page. If the icon draws
        // nothing, every pixel equals the page, this stays 0 and the check fails.
        int farthest = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x)
                farthest = qMax(farthest, distance(drawn.pixelColor(x, y), page));
        }
        QVERIFY2(farthest > 300, qPrintable(name + QLatin1Char(' ') + QString::number(farthest)));
    }
}

void TestThemeRendering::popupTitleShowsOnItsBand_data()
{
    themes();
}

// A classic popup with a title bar, over a screen: its title and its text stand out from
// what they are drawn on.
void TestThemeRendering::popupTitleShowsOnItsBand()
{
    QFETCH(QString, theme);
    StyleManager::instance()->updateThemeName(theme);
    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    // A small screen description: an extents rectangle 30 wide and 3 high at (10, 4), and a grid
    // with an information field and one label. The label's name, "question", is how it is found
    // again below.
    const QByteArray popup
        = "<?xml version=\"1.0\"?><ui version=\"4.0\"><widget class=\"VuScreen\" name=\"s\"><property "
          "name=\"extents\"><rect><x>10</x><y>4</y><width>30</width><height>3</height></rect></property><widget "
          "class=\"QWidget\" name=\"visible_widgets\"><layout class=\"QGridLayout\" name=\"g\"><item row=\"0\" "
          "column=\"0\"><widget class=\"VuFieldWidget\" name=\"SCREEN_INFO\"/></item><item row=\"1\" "
          "column=\"1\" colspan=\"20\"><widget class=\"QLabel\" name=\"question\"><property name=\"text\">"
          "<string>Save the record?</string></property></widget></item></layout></widget></widget></ui>";
    // The title is set below with the same number, 3, that is given here.
    QVERIFY(page.renderUi(popup, 3, true, -1, -1));
    page.setTitle(3, QStringLiteral("Confirm the save"));
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    auto* band = page.findChild<QWidget*>(QStringLiteral("popupTitleBar"));
    auto* title = page.findChild<QLabel*>(QStringLiteral("popupTitleLabel"));
    auto* frame = page.findChild<QWidget*>(QStringLiteral("popupFrame"));
    auto* question = page.findChild<QLabel*>(QStringLiteral("question"));
    // Checked together before any of them is used, as the lines below go through all four
    // pointers.
    QVERIFY(band && title && frame && question);
    // Waits until the layout has given both labels some width, so the grabs below show a page that
    // is laid out.
    QTRY_VERIFY(title->width() > 0 && question->width() > 0);
    QCOMPARE(title->text(), QStringLiteral("Confirm the save"));
    const QImage bandShot = band->grab().toImage();
    // Sampled near the right end to get the band's colour and not the title's letters. The title's
    // own colour comes from its palette, because drawn letters have blended edges.
    const QColor bandColour = bandShot.pixelColor(bandShot.width() - 4, bandShot.height() / 2);
    QVERIFY2(distance(title->palette().color(QPalette::WindowText), bandColour) > 200,
             qPrintable(title->palette().color(QPalette::WindowText).name() + QLatin1Char(' ') + bandColour.name()));
    const QImage frameShot = frame->grab().toImage();
    // Four pixels in from the bottom right corner, inside the frame's edge and away from the
    // question's text.
    const QColor frameColour = frameShot.pixelColor(frameShot.width() - 4, frameShot.height() - 4);
    QVERIFY2(
        distance(question->palette().color(QPalette::WindowText), frameColour) > 200,
        qPrintable(question->palette().color(QPalette::WindowText).name() + QLatin1Char(' ') + frameColour.name()));
}

void TestThemeRendering::printDialogButtonsRead_data()
{
    themes();
}

// Qt's own print dialog, as the viewers and the grid lookup open it: the text of each of
// its buttons stands out from the button's face. The face is the colour most of the
// button's inside has; the text, the colour of its inside farthest from it.
void TestThemeRendering::printDialogButtonsRead()
{
    QFETCH(QString, theme);
    StyleManager::instance()->updateThemeName(theme);
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Gathers the text of each button that was examined, so the last check can tell that the loop
    // did not skip them all.
    QStringList seen;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        // Hidden buttons are not on view, and those without text have nothing to read. Radio
        // buttons and check boxes draw their text beside the indicator, not on a button's face.
        if (!button->isVisible() || button->text().isEmpty() || qobject_cast<QRadioButton*>(button)
            || qobject_cast<QCheckBox*>(button))
            continue;
        seen << button->text();
        const QImage shot = button->grab().toImage();
        QHash<QRgb, int> counts;
        // The outer 3 pixels on each side are left out, so border colours are not counted. A
        // button 6 pixels high or less yields no counts, leaves the distance at 0 and fails.
        for (int y = 3; y < shot.height() - 3; ++y) {
            for (int x = 3; x < shot.width() - 3; ++x)
                ++counts[shot.pixel(x, y)];
        }
        QRgb face = 0;
        // Finds the most frequent colour. The first key is taken because the starting value is
        // normally not among the counts; later ones must have a higher count. With 900 white and
        // 60 blue pixels, white wins in whichever order the hash gives them.
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            if (!counts.contains(face) || it.value() > counts.value(face))
                face = it.key();
        }
        int farthest = 0;
        // Smoothed letter edges lie between the text's colour and the face, so the largest
        // distance comes from the solid core of a letter.
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            farthest = qMax(farthest, distance(QColor(it.key()), QColor(face)));
        QVERIFY2(farthest > 200,
                 qPrintable(QStringLiteral("%1: %2 on %3").arg(button->text()).arg(farthest).arg(QColor(face).name())));
    }
    // The output file's "..." beside the printers' buttons.
    QVERIFY2(seen.contains(QStringLiteral("...")), qPrintable(seen.join(QLatin1Char(' '))));
}

void TestThemeRendering::viewersOpenAtTheirFirstSize_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");
    // Three themes by three kinds give nine rows. The expected size depends on the kind alone, so
    // a theme whose fonts or paddings push a viewer larger fails.
    for (const char* theme : { "Default (Light)", "Default (Dark)", "High Contrast" }) {
        QTest::addRow("%s, text", theme) << theme << "text" << QSize(628, 396);
        QTest::addRow("%s, image", theme) << theme << "image" << QSize(400, 300);
        QTest::addRow("%s, PDF", theme) << theme << "pdf" << QSize(400, 300);
    }
}

// With no geometry stored, each viewer shows at its own first size, its tool bar within it.
void TestThemeRendering::viewersOpenAtTheirFirstSize()
{
    QFETCH(QString, theme);
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    // Done before the viewer is built, so that a geometry left by an earlier row or run cannot
    // replace the first size.
    QSettings().remove(SettingsKeys::FileViewerGroup);
    StyleManager::instance()->updateThemeName(theme);
    std::unique_ptr<QDialog> viewer;
    if (kind == QLatin1String("text")) {
        viewer.reset(new FileViewer(QStringLiteral("plain text")));
    } else if (kind == QLatin1String("image")) {
        // At 40 by 30 the picture is far smaller than the expected 400 by 300, so the window's
        // size is not simply that of the picture.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        viewer.reset(new ImageFileViewer(QStringLiteral("i.png"), QByteArray(), QPixmap::fromImage(image)));
    } else {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        {
            // The inner block ends the painter first and then the writer, in reverse order of
            // their declaration. Only then is the PDF complete in the byte array and fit to be
            // handed to the viewer.
            QPdfWriter writer(&buffer);
            QPainter painter(&writer);
            painter.drawText(QPointF(40, 40), QStringLiteral("Page 1"));
        }
        viewer.reset(new PdfFileViewer(QStringLiteral("report.pdf"), pdf));
    }
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    QCOMPARE(viewer->size(), size);
    // The exact size alone does not show that the contents fit. A viewer 400 wide whose contents
    // need 420 would pass the check above and fail here.
    QVERIFY2(viewer->minimumSizeHint().width() <= size.width(),
             qPrintable(QString::number(viewer->minimumSizeHint().width())));
}

void TestThemeRendering::pageButtonsKeepTheirThemeBesideAnotherClient_data()
{
    // There is no light row: the other client starts in the light theme, so both would use the
    // same icon colour and the test could not tell them apart.
    QTest::addColumn<QString>("theme");
    QTest::newRow("dark") << "Default (Dark)";
    QTest::newRow("high contrast") << "High Contrast";
}

// Another client of the same user starts in the light theme (its settings name none) while
// this one shows another: the header buttons of a page opened afterwards still wear this
// theme's icon colour, not the other client's.
void TestThemeRendering::pageButtonsKeepTheirThemeBesideAnotherClient()
{
    QFETCH(QString, theme);
    StyleManager::instance()->updateThemeName(theme);
    // Read before the other client starts, as the colour this process must still be using
    // afterwards.
    const QColor iconColour(StyleManager::varValue(QStringLiteral("icon_page_default")));

    QTemporaryDir otherConfig;
    QVERIFY(otherConfig.isValid());
    // Starts from the full environment, so the program still finds its libraries and paths, and
    // then replaces only three variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The other client's data folder is this one's.
    env.insert(QStringLiteral("XDG_DATA_HOME"), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // A new, empty folder, so the other client finds no stored theme and this process's settings
    // stay as they are. The folder is removed when the test returns.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), otherConfig.path());
    // The other client then needs no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess other;
    other.setProcessEnvironment(env);
    // With --help the client is expected to end on its own within the two minutes allowed below.
    // The wait also returns false if the program could not be started.
    other.start(QStringLiteral(VU_CLIENT_EXECUTABLE), { QStringLiteral("--help") });
    QVERIFY2(other.waitForFinished(120000), "the other client did not end");
    // Comes before the exit code, which means something only after a normal exit.
    QCOMPARE(other.exitStatus(), QProcess::NormalExit);
    QCOMPARE(other.exitCode(), 0);

    // Built only after the other client has ended, so its icons are loaded with whatever that
    // client left in the data folder they share.
    BrowserWidget page(QStringLiteral("Student Portal"), nullptr);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    for (const char* name : { "detachButton", "closeButton" }) {
        auto* button = page.findChild<QPushButton*>(QLatin1String(name));
        QVERIFY(button);
        const QImage icon = button->icon().pixmap(button->iconSize()).toImage();
        // Invalid until the first fully opaque pixel is found, which also ends both loops. Partly
        // transparent pixels are passed over, since their colour may be rounded. An icon with no
        // opaque pixel leaves it invalid, which never equals the expected colour.
        QColor drawn;
        for (int y = 0; y < icon.height() && !drawn.isValid(); ++y) {
            for (int x = 0; x < icon.width() && !drawn.isValid(); ++x) {
                if (icon.pixelColor(x, y).alpha() == 255)
                    drawn = icon.pixelColor(x, y);
            }
        }
        QVERIFY2(drawn == iconColour,
                 qPrintable(QStringLiteral("%1: %2, not %3").arg(name, drawn.name(), iconColour.name())));
    }
}

VU_TEST_MAIN(TestThemeRendering)
#include "tst_themerendering.moc"
