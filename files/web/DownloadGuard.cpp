#include "files/web/DownloadGuard.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStringList>

namespace {

// Types whose files, or files of a type derived from them, a desktop shows as a page or
// runs. Scripts of most languages derive from application/x-executable.
const QStringList& refusedTypes()
{
    static const QStringList types {
        // Pages: HTML, XML (XHTML, SVG, and any XML with a style sheet that makes it a
        // page), saved web archives.
        QStringLiteral("text/html"),
        QStringLiteral("application/xml"),
        QStringLiteral("application/xhtml+xml"),
        QStringLiteral("image/svg+xml"),
        QStringLiteral("multipart/related"),
        QStringLiteral("application/x-mimearchive"),
        // Scripts.
        QStringLiteral("application/ecmascript"),
        QStringLiteral("application/javascript"),
        QStringLiteral("text/javascript"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-sh"),
        QStringLiteral("application/x-php"),
        // Desktop entries.
        QStringLiteral("application/x-desktop"),
        // Programs and what starts them.
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/vnd.microsoft.portable-executable"),
        QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-java-jnlp-file"),
        QStringLiteral("application/x-appimage"),
    };
    return types;
}

// Name endings refused whatever the type database says of them: some name no type of
// their own (".bin", ".run"), and the database may lack others.
const QStringList& refusedSuffixes()
{
    static const QStringList suffixes {
        QStringLiteral("html"),    QStringLiteral("htm"), QStringLiteral("shtml"),    QStringLiteral("xhtml"),
        QStringLiteral("xht"),     QStringLiteral("mht"), QStringLiteral("mhtml"),    QStringLiteral("svg"),
        QStringLiteral("svgz"),    QStringLiteral("xml"), QStringLiteral("xsl"),      QStringLiteral("xslt"),
        QStringLiteral("js"),      QStringLiteral("mjs"), QStringLiteral("sh"),       QStringLiteral("bash"),
        QStringLiteral("zsh"),     QStringLiteral("csh"), QStringLiteral("ksh"),      QStringLiteral("command"),
        QStringLiteral("py"),      QStringLiteral("pl"),  QStringLiteral("rb"),       QStringLiteral("php"),
        QStringLiteral("desktop"), QStringLiteral("exe"), QStringLiteral("com"),      QStringLiteral("bat"),
        QStringLiteral("cmd"),     QStringLiteral("msi"), QStringLiteral("bin"),      QStringLiteral("run"),
        QStringLiteral("elf"),     QStringLiteral("so"),  QStringLiteral("appimage"), QStringLiteral("jar"),
        QStringLiteral("jnlp"),
    };
    return suffixes;
}

bool refusedType(const QMimeType& type)
{
    for (const QString& refused : refusedTypes()) {
        if (type.inherits(refused))
            return true;
    }
    return false;
}

} // namespace

QString DownloadGuard::whyNotOpened(const QString& filePath, const QString& declaredMimeType)
{
    const QFileInfo file(filePath);
    // The desktop goes by the last ending ("grades.txt.sh" is a script).
    const QString suffix = file.suffix().toLower();
    if (refusedSuffixes().contains(suffix))
        return QStringLiteral("its name ends in .%1").arg(suffix);

    const QMimeDatabase types;
    // The server's word, which the engine may have corrected by sniffing the bytes.
    const QString declared = declaredMimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (!declared.isEmpty()) {
        const QMimeType type = types.mimeTypeForName(declared);
        if (refusedTypes().contains(declared) || (type.isValid() && refusedType(type)))
            return QStringLiteral("the server declared it %1").arg(declared);
    }
    for (const QMimeType& type : types.mimeTypesForFileName(file.fileName())) {
        if (refusedType(type))
            return QStringLiteral("its name makes it %1").arg(type.name());
    }
    const QMimeType content = types.mimeTypeForFile(file, QMimeDatabase::MatchContent);
    if (refusedType(content))
        return QStringLiteral("its contents make it %1").arg(content.name());
    return QString();
}
