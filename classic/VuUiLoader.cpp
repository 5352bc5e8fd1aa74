#include "classic/VuUiLoader.h"

#include "base/ContainedTextEdit.h"
#include "classic/VuFieldWidget.h"
#include "classic/VuGroup.h"
#include "classic/VuGroupContainer.h"
#include "classic/VuHiddenField.h"
#include "classic/VuHiddenFieldContainer.h"
#include "classic/VuScreen.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// The base loader loads every library of the "designer" folder of each library path in
// its constructor; clearing its plugin path afterwards is too late, the libraries are
// already mapped and their code has run. So the library paths are empty while the base
// is constructed, and put back right after. Only the GUI thread constructs loaders.
QStringList g_savedLibraryPaths;

QObject* withoutLibraryPaths(QObject* parent)
{
    g_savedLibraryPaths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths(QStringList());
    return parent;
}

void restoreLibraryPaths()
{
    QCoreApplication::setLibraryPaths(g_savedLibraryPaths);
    g_savedLibraryPaths.clear();
}

} // namespace

VuUiLoader::VuUiLoader(QObject* parent)
    : QUiLoader(withoutLibraryPaths(parent))
{
    restoreLibraryPaths();
    // The base took its plugin folders from the empty list; make that explicit so that no
    // later rescan can find any.
    clearPluginPaths();
}

VuUiLoader::~VuUiLoader() = default;

QWidget* VuUiLoader::createWidget(const QString& className, QWidget* parent, const QString& name)
{
    QWidget* widget = nullptr;
    if (className == QLatin1String("VuFieldWidget"))
        widget = new VuFieldWidget(parent);
    else if (className == QLatin1String("VuGroup"))
        widget = new VuGroup(parent);
    else if (className == QLatin1String("VuGroupContainer"))
        widget = new VuGroupContainer(parent);
    else if (className == QLatin1String("VuHiddenField"))
        widget = new VuHiddenField(parent);
    else if (className == QLatin1String("VuHiddenFieldContainer"))
        widget = new VuHiddenFieldContainer(parent);
    else if (className == QLatin1String("VuScreen"))
        widget = new VuScreen(parent);
    else if (className == QLatin1String("QTextEdit") || className == QLatin1String("QTextBrowser"))
        widget = newTextBox(parent, className == QLatin1String("QTextBrowser"));
    else
        return QUiLoader::createWidget(className, parent, name);
    widget->setObjectName(name);
    return widget;
}

QWidget* VuUiLoader::newTextBox(QWidget* parent, bool browser)
{
    // A text box reads its markup as soon as the description sets it, so it contains the
    // markup and loads nothing from the start. A browser would also read its "source"
    // itself: it is a read-only box instead.
    auto* box = new ContainedTextEdit(parent);
    if (browser)
        box->setReadOnly(true);
    return box;
}
