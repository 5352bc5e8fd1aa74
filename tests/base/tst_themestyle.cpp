#include "base/StyleManager.h"
#include "base/ThemeStyle.h"
#include "base/UiHelpers.h"

#include "classic/ClassicApplicationWidget.h"
#include "classic/VuFieldWidget.h"
#include "dictedit/DictEditRig.h"
#include "files/FileBrowser.h"
#include "files/PdfFileViewer.h"
#include "files/ViewerFixtures.h"
#include "peer/PeerDictEditApp.h"
#include "resources/VuResources.h"
#include "support/TestMain.h"

#include "uidlg.pb.h"
#include "menu.pb.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfPageNavigation>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

// Every control the client disables shows it, in every theme: pictures of each control in
// its two states, by the rules that set its state, measured for how strongly its text or
// icon stands out from what it is drawn on. With VU_SCREENSHOT_DIR set, the pictures are
// also saved there as PNG files, for a person to look at.
class TestThemeStyle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void disabledControlsLookIt_data();
    void disabledControlsLookIt();
    void disabledPicturesKeepTheirColours();
    void readOnlyFieldsLookIt_data();
    void readOnlyFieldsLookIt();
};

namespace {

// An external theme: the dark theme's colours with its own colour of disabled icons, to
// show that the look follows the theme's variables wherever the theme comes from.
const char* const ExternalTheme = "Midnight";
const char* const ExternalDisabledIcon = "#B07CC6";

struct Pictures
{
    QImage disabled;
    QImage enabled;
};

// What a picture of a control shows: the colour most of it has (what its text and icon are
// drawn on) and the strongest contrast of any of its pixels with that colour.
struct Look
{
    QColor face;
    double ink = 1;
    QColor inkColour;
};

Look lookOf(const QImage& shot)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y) | 0xff000000u];
    }
    Look look;
    int most = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (it.value() > most) {
            most = it.value();
            look.face = QColor(it.key());
        }
    }
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        const double contrast = contrastRatio(QColor(it.key()), look.face);
        if (contrast > look.ink) {
            look.ink = contrast;
            look.inkColour = QColor(it.key());
        }
    }
    return look;
}

// The widget as its window shows it: a transparent one over what lies beneath it.
QImage shotOf(QWidget* widget)
{
    QWidget* window = widget->window();
    return window->grab(QRect(widget->mapTo(window, QPoint()), widget->size())).toImage();
}

// The file browser's View: disabled with nothing selected, enabled with one file selected.
void browserAction(Pictures* pictures)
{
    FileBrowser browser(nullptr, nullptr);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    auto* view = browser.findChild<QPushButton*>(QStringLiteral("buttonView"));
    QVERIFY(view && !view->isEnabled());
    pictures->disabled = shotOf(view);

    Menu::FileInfoData listing;
    listing.set_pathname("/home/student");
    Menu::FileInfoData_FileInfo* file = listing.add_fileinfo();
    file->set_type(Menu::FileInfoData_FileInfo::FILE);
    file->set_name("notes.txt");
    file->set_size(12);
    browser.fileRespInfoData(QVariant(QString()), &listing, QString());
    browser.findChild<QTableView*>(QStringLiteral("fileTable"))->selectRow(0);
    QVERIFY(view->isEnabled());
    pictures->enabled = shotOf(view);
}

// The PDF viewer's previous-page arrow: disabled on the first page, enabled on the second.
void pdfPreviousPage(Pictures* pictures)
{
    PdfFileViewer viewer(QStringLiteral("timetable.pdf"), vutest::makePdf(2));
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    auto* previous = viewer.findChild<QPushButton*>(QStringLiteral("prevButton"));
    QVERIFY(previous && !previous->isEnabled());
    pictures->disabled = shotOf(previous);
    viewer.findChild<QPdfView*>()->pageNavigation()->goToNextPage();
    QVERIFY(previous->isEnabled());
    pictures->enabled = shotOf(previous);
}

// The form bar's arrows: both disabled at "0 of 0", both enabled at "5 of 10".
void formBarArrow(const char* name, Pictures* pictures)
{
    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    // The bar is shown with a screen.
    const QByteArray screen
        = "<?xml version=\"1.0\"?><ui version=\"4.0\"><widget class=\"VuScreen\" name=\"s\"><widget "
          "class=\"QWidget\" name=\"visible_widgets\"><layout class=\"QGridLayout\" name=\"g\"><item row=\"0\" "
          "column=\"0\"><widget class=\"QLabel\" name=\"student\"><property name=\"text\"><string>Student"
          "</string></property></widget></item></layout></widget></widget></ui>";
    QVERIFY(page.renderUi(screen, 1, false, -1, -1));
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    Pb::NavBarItemList tables;
    Pb::NavBarItemList::BarItem* students = tables.add_bar_item();
    students->set_label("Students");
    students->set_index(3);
    students->set_shortcut_key(2010);
    page.formbarSetTableList(tables);
    page.formbarSetNavEnabled(true);
    page.formbarSetRowCount(0, 0);
    auto* arrow = page.findChild<QPushButton*>(QLatin1String(name));
    QVERIFY(arrow);
    QTRY_VERIFY(arrow->isVisible() && arrow->width() > 0);
    QVERIFY(!arrow->isEnabled());
    pictures->disabled = shotOf(arrow);
    page.formbarSetRowCount(5, 10);
    QVERIFY(arrow->isEnabled());
    pictures->enabled = shotOf(arrow);
}

// A text box of the dictionary editor: disabled for a source that cannot be changed,
// enabled for one that can.
void dictionarySourceBox(const char* name, Pictures* pictures)
{
    vutest::DictEditRig rig;
    dictedit::BeginDictionaryEdit edit;
    *edit.add_dictionary_sources() = PeerDictEditApp::source(QStringLiteral("Fixed"), dictedit::DataSource::QUERY,
                                                             false, QStringLiteral("select name from dept"));
    *edit.add_dictionary_sources() = PeerDictEditApp::source(QStringLiteral("Open"), dictedit::DataSource::QUERY, true,
                                                             QStringLiteral("select name from dept"));
    edit.mutable_dictionary_sources(0)->set_description("Departments, as the registrar keeps them");
    edit.mutable_dictionary_sources(1)->set_description("Departments, as the registrar keeps them");
    rig.beginEdit(edit);
    rig.page->resize(900, 800);
    rig.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.page.get()));
    // Nothing of the page has the keyboard, which would change a box's fill.
    rig.find<QComboBox>("dataSourceName")->setFocus();
    auto* box = rig.find<QPlainTextEdit>(name);
    QVERIFY(box);
    QCOMPARE(rig.find<QComboBox>("dataSourceName")->currentText(), QStringLiteral("Fixed"));
    QVERIFY(!box->isEnabled());
    // Inside its frame: the text on the box's fill.
    pictures->disabled = shotOf(box->viewport());
    rig.find<QComboBox>("dataSourceName")->setCurrentText(QStringLiteral("Open"));
    QVERIFY(box->isEnabled());
    pictures->enabled = shotOf(box->viewport());
}

void saveForPeople(const Pictures& pictures)
{
    const QString folder = qEnvironmentVariable("VU_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString stem = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    QVERIFY(pictures.disabled.save(QDir(folder).filePath(QStringLiteral("disabled-%1.png").arg(stem))));
    QVERIFY(pictures.enabled.save(QDir(folder).filePath(QStringLiteral("enabled-%1.png").arg(stem))));
}

} // namespace

void TestThemeStyle::initTestCase()
{
    vuInitResources();
    for (const char* font : { "OpenSans-Regular", "OpenSans-Semibold", "OpenSans-Bold" })
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/%1.ttf").arg(QLatin1String(font)));

    QFile builtIn(QStringLiteral(":/themes.json"));
    QVERIFY(builtIn.open(QIODevice::ReadOnly));
    QJsonObject theme = QJsonDocument::fromJson(builtIn.readAll()).array().at(1).toObject();
    QCOMPARE(theme.value(QStringLiteral("name")).toString(), QStringLiteral("Default (Dark)"));
    theme.insert(QStringLiteral("name"), QLatin1String(ExternalTheme));
    QJsonObject vars = theme.value(QStringLiteral("vars")).toObject();
    vars.insert(QStringLiteral("icon_page_disabled"), QLatin1String(ExternalDisabledIcon));
    theme.insert(QStringLiteral("vars"), vars);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(QDir().mkpath(folder));
    QFile external(QDir(folder).filePath(QStringLiteral("midnight.theme")));
    QVERIFY(external.open(QIODevice::WriteOnly));
    external.write(QJsonDocument(QJsonArray { theme }).toJson());
    external.close();

    StyleManager::init();
}

void TestThemeStyle::disabledControlsLookIt_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("control");
    // Whether the control shows an icon alone, or text in a box of its own fill.
    QTest::addColumn<QString>("kind");
    const QList<QPair<const char*, const char*>> controls = {
        { "browser action", "text" }, { "PDF previous page", "icon" }, { "form bar previous", "icon" },
        { "form bar next", "icon" },  { "source description", "box" }, { "source definition", "box" },
    };
    for (const char* theme : { "Default (Light)", "Default (Dark)", "High Contrast", ExternalTheme }) {
        for (const auto& control : controls)
            QTest::addRow("%s, %s", theme, control.first) << theme << control.first << control.second;
    }
}

void TestThemeStyle::disabledControlsLookIt()
{
    QFETCH(QString, theme);
    QFETCH(QString, control);
    QFETCH(QString, kind);
    StyleManager::instance()->updateThemeName(theme);
    QCOMPARE(StyleManager::currentThemeName(), theme);

    Pictures pictures;
    const QHash<QString, std::function<void()>> makers = {
        { "browser action", [&] { browserAction(&pictures); } },
        { "PDF previous page", [&] { pdfPreviousPage(&pictures); } },
        { "form bar previous", [&] { formBarArrow("prevButton", &pictures); } },
        { "form bar next", [&] { formBarArrow("nextButton", &pictures); } },
        { "source description", [&] { dictionarySourceBox("descriptionEdit", &pictures); } },
        { "source definition", [&] { dictionarySourceBox("dataDefinitionEdit", &pictures); } },
    };
    makers.value(control)();
    if (QTest::currentTestFailed())
        return;
    saveForPeople(pictures);

    const Look disabled = lookOf(pictures.disabled);
    const Look enabled = lookOf(pictures.enabled);
    const QString seen = QStringLiteral("disabled %1 on %2 (%3:1), enabled %4 on %5 (%6:1)")
                             .arg(disabled.inkColour.name(), disabled.face.name())
                             .arg(disabled.ink, 0, 'f', 1)
                             .arg(enabled.inkColour.name(), enabled.face.name())
                             .arg(enabled.ink, 0, 'f', 1);
    // Dimmed at a glance, yet still there to be seen.
    QVERIFY2(disabled.ink < 0.7 * enabled.ink, qPrintable(seen));
    QVERIFY2(disabled.ink >= 1.5, qPrintable(seen));
    if (kind == QLatin1String("icon")) {
        // The icon is drawn in the theme's own colour for disabled icons.
        QVERIFY2(disabled.inkColour == QColor(StyleManager::varValue(QStringLiteral("icon_page_disabled"))),
                 qPrintable(seen));
    } else if (kind == QLatin1String("box")) {
        // A box that cannot be changed has the read-only fill.
        QVERIFY2(disabled.face == QColor(StyleManager::varValue(QStringLiteral("color_field_readonly_bg"))),
                 qPrintable(seen));
        QVERIFY2(enabled.face == QColor(StyleManager::varValue(QStringLiteral("color_field_bg"))), qPrintable(seen));
    }
}

// A disabled page may hold pictures: they keep their colours, dimmed by the base style, and
// do not become shapes of one colour as icons do.
void TestThemeStyle::disabledPicturesKeepTheirColours()
{
    StyleManager::instance()->updateThemeName(QStringLiteral("Default (Dark)"));
    const QColor disabledColour(StyleManager::varValue(QStringLiteral("icon_page_disabled")));

    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QImage picture(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (x > 3 && x < 12)
                icon.setPixelColor(x, y, Qt::white);
            picture.setPixelColor(x, y, x < 8 ? QColor(Qt::red) : QColor(Qt::blue));
        }
    }
    const QImage dimmedIcon = QIcon(QPixmap::fromImage(icon)).pixmap(16, QIcon::Disabled).toImage();
    QCOMPARE(dimmedIcon.pixelColor(8, 8), disabledColour);
    QCOMPARE(dimmedIcon.pixelColor(0, 0).alpha(), 0);
    const QImage dimmedPicture = QIcon(QPixmap::fromImage(picture)).pixmap(16, QIcon::Disabled).toImage();
    QVERIFY(dimmedPicture.pixelColor(2, 8) != dimmedPicture.pixelColor(13, 8));
    QVERIFY(dimmedPicture.pixelColor(2, 8) != disabledColour);
}

void TestThemeStyle::readOnlyFieldsLookIt_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<int>("attributes");
    QTest::addColumn<int>("type");
    const struct
    {
        const char* name;
        int attributes;
        VuFieldWidget::VuFieldColumnType type;
    } kinds[] = {
        { "entry", 0, VuFieldWidget::VUGUI_CHAR },
        { "identity", VuFieldWidget::AttrIdentifier, VuFieldWidget::VUGUI_CHAR },
        { "date", 0, VuFieldWidget::VUGUI_DATE },
        { "text blob", 0, VuFieldWidget::VUGUI_BLOB },
    };
    for (const char* theme : { "Default (Light)", "Default (Dark)", "High Contrast", ExternalTheme }) {
        for (const auto& kind : kinds)
            QTest::addRow("%s, %s", theme, kind.name) << theme << kind.attributes << int(kind.type);
    }
}

// A classic field the server makes read-only (while the ring menu has the keyboard, say)
// shows it in its text box, whatever kind of field it is; made editable again, it loses it.
// The field is taken whole: a read-only one may draw its box without a line edit of its own.
void TestThemeStyle::readOnlyFieldsLookIt()
{
    QFETCH(QString, theme);
    QFETCH(int, attributes);
    QFETCH(int, type);
    StyleManager::instance()->updateThemeName(theme);

    QWidget window;
    // Holds the keyboard, which would give the field's box the focus fill.
    auto* elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &window);
    auto* field = new VuFieldWidget(&window);
    field->setObjectName(QStringLiteral("field"));
    field->setDisplayAttributes(VuFieldWidget::VuDisplayAttributes(attributes), VuFieldWidget::VuFieldColumnType(type));
    field->setData(QStringLiteral("2026"));
    // Placed as a page places it: no taller than it asks to be, so that what shows is its box.
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(field);
    column->addWidget(elsewhere);
    column->addStretch(1);
    window.resize(300, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    elsewhere->setFocus();
    const QColor editable(StyleManager::varValue(QStringLiteral("color_field_bg")));
    const QColor readOnly(StyleManager::varValue(QStringLiteral("color_field_readonly_bg")));
    QVERIFY(editable != readOnly);
    QTRY_COMPARE(lookOf(shotOf(field)).face, editable);
    field->setReadOnly(true);
    QTRY_COMPARE(lookOf(shotOf(field)).face, readOnly);
    field->setReadOnly(false);
    QTRY_COMPARE(lookOf(shotOf(field)).face, editable);
}

VU_TEST_MAIN(TestThemeStyle)
#include "tst_themestyle.moc"
