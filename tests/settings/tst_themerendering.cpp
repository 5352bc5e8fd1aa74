/*
 * Each data row names a theme and the four colours expected under it. The test switches the shared
 * StyleManager to that theme, builds a fresh sample dialog, grabs the dialog and three of its
 * buttons as images and compares single pixels with the row's colours. The pixel positions depend
 * on the sizes and margins set in buildSample(), so the two have to change together. The style
 * manager is set up once, before the first row, and keeps the theme it was last given.
 */
#include "settings/StyleManager.h"

#include "resources/VuResources.h"
#include "support/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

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

private:
    // Pointers into the dialog's widget tree. They own nothing and are valid only as long as the
    // dialog lives.
    struct Sample
    {
        QDialog* window = nullptr;
        QWidget* taskBar = nullptr;
        QPushButton* button = nullptr;
        QPushButton* defaultButton = nullptr;
        QPushButton* taskButton = nullptr;
    };
    static Sample buildSample(QDialog* window);
};

void TestThemeRendering::initTestCase()
{
    // The fonts below are read from ":/fonts/", a Qt resource path, so the resources have to be
    // there first.
    vuInitResources();
    for (const char* font : { "OpenSans-Regular", "OpenSans-Semibold", "OpenSans-Bold" })
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/%1.ttf").arg(QLatin1String(font)));
    StyleManager::init();
}

// Every widget gets the window or its task bar as parent, so the caller's dialog deletes them all.
// The object names and the dynamic property give a style sheet something to select on.
TestThemeRendering::Sample TestThemeRendering::buildSample(QDialog* window)
{
    Sample sample;
    sample.window = window;
    window->setObjectName(QStringLiteral("themeSample"));
    // The test's corner pixel follows from this size: at a device pixel ratio of 1, three in from
    // the right and bottom edges is (557, 377).
    window->setFixedSize(560, 380);
    auto* root = new QHBoxLayout(window);
    // Without margins the task bar touches the left and bottom edges of the window, where the test
    // looks for its colour at x = 2.
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    sample.taskBar = new QWidget(window);
    sample.taskBar->setObjectName(QStringLiteral("taskBar"));
    // Asks Qt to paint this plain widget's background from the style sheet; the bar's colour check
    // reads that background.
    sample.taskBar->setAttribute(Qt::WA_StyledBackground);
    sample.taskBar->setFixedWidth(56);
    auto* bar = new QVBoxLayout(sample.taskBar);
    bar->setContentsMargins(4, 8, 4, 8);
    for (const QString& acronym : { QStringLiteral("SR"), QStringLiteral("Pl"), QStringLiteral("A2") }) {
        auto* taskButton = new QPushButton(acronym, sample.taskBar);
        taskButton->setObjectName(QStringLiteral("taskbarButton"));
        taskButton->setCheckable(true);
        bar->addWidget(taskButton);
        // Only the first button, "SR", is kept and checked; the later ones find the pointer
        // already set.
        if (!sample.taskButton) {
            sample.taskButton = taskButton;
            taskButton->setChecked(true);
        }
        // Set before the window is first shown, so a property selector in the style sheet sees it
        // when the button is polished. A later change would need the button to be polished again.
        if (acronym == QLatin1String("Pl"))
            taskButton->setProperty("isSoloApp", true);
    }
    bar->addStretch();
    root->addWidget(sample.taskBar);

    auto* content = new QVBoxLayout();
    // The 16 pixels on the right and at the bottom stay free of widgets, so the corner pixel at
    // (557, 377) shows the page itself.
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
    // Expanded so that the current item, a child of this entry, is visible in the rendering.
    top->setExpanded(true);
    tree->setCurrentItem(top->child(0));
    content->addWidget(tree);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    sample.button = new QPushButton(QStringLiteral("Cancel"), window);
    // Push buttons in a QDialog are auto-default, and one that gets the focus takes over the
    // default look. Turning this off keeps "Cancel" in the plain button colour.
    sample.button->setAutoDefault(false);
    buttons->addWidget(sample.button);
    sample.defaultButton = new QPushButton(QStringLiteral("Save"), window);
    sample.defaultButton->setDefault(true);
    buttons->addWidget(sample.defaultButton);
    content->addLayout(buttons);
    return sample;
}

// Qt Test runs the test function once for each row. The values follow the order of the columns,
// with the colours as text that QColor parses.
void TestThemeRendering::widgetsTakeTheThemeColours_data()
{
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
    // The button colours change roles here: the plain button is the orange one and the default
    // button the blue one, the reverse of the light theme.
    QTest::newRow("dark") << "Default (Dark)"
                          << "#294262"
                          << "#222e41"
                          << "#CA4300"
                          << "#207CB3";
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
    // Stops the row here if the manager did not take the name, before a wrong colour could hide
    // the cause.
    QCOMPARE(StyleManager::currentThemeName(), theme);

    // On the stack, so it goes with its widgets at the end of the row, also when a failed check
    // returns early.
    QDialog window;
    const Sample sample = buildSample(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Takes the focus off the child widgets, so that no sampled button is drawn with a focus look
    // and no auto-default button takes the default role from "Save".
    sample.window->setFocus();

    const QImage shot = window.grab().toImage();
    QCOMPARE(shot.pixelColor(shot.width() - 3, shot.height() - 3), QColor(pageBackground));
    // x = 2 lies in the bar layout's left margin of 4 pixels, beside the task buttons and not on
    // one.
    QCOMPARE(shot.pixelColor(2, shot.height() - 3), QColor(taskBarBackground));

    const QImage button = sample.button->grab().toImage();
    // Six pixels in at half height aims past the border and short of the centred text, to hit the
    // plain fill.
    QCOMPARE(button.pixelColor(6, button.height() / 2), QColor(buttonBackground));
    const QImage defaultButton = sample.defaultButton->grab().toImage();
    QCOMPARE(defaultButton.pixelColor(6, defaultButton.height() / 2), QColor(defaultButtonBackground));
    // The checked task button stands out from the bar in the page colour.
    const QImage task = sample.taskButton->grab().toImage();
    QCOMPARE(task.pixelColor(task.width() - 4, task.height() / 2), QColor(pageBackground));

    // An unset variable and an empty one both read as an empty string, and nothing is saved. A row
    // that failed a check above has already returned and leaves no picture.
    const QString folder = qEnvironmentVariable("VU_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        // The row's tag names the file, with spaces made into hyphens: "high contrast" gives
        // theme-high-contrast.png.
        const QString file = QDir(folder).filePath(
            QStringLiteral("theme-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
        QVERIFY(shot.save(file));
        qInfo() << "saved" << file;
    }
}

VU_TEST_MAIN(TestThemeRendering)
#include "tst_themerendering.moc"
