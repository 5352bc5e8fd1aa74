/*
 * Names, orders and converts the versions of the settings file that the settings manager
 * synchronises with the server. A listed name becomes a 16-bit number through versionOf, newest
 * picks the version to keep, isNewer compares it with the one held, and next numbers the upload.
 * Downloaded bytes become an object in parse, and fromJson and toJson convert the launch lists
 * inside it. Nothing is remembered between calls.
 */
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

const QString KeyPath = QStringLiteral("path");
const QString KeyTime = QStringLiteral("time");
const QString TimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

const QString SettingsFile::Prefix = QStringLiteral(".vudesktop_");
const QString SettingsFile::ListingFilter = QStringLiteral(".vudesktop_*");

QString SettingsFile::fileName(quint16 version)
{
    return Prefix + QStringLiteral("%1").arg(version, 4, 16, QLatin1Char('0'));
}

QString SettingsFile::requestPath(quint16 version)
{
    return QLatin1Char('/') + fileName(version);
}

quint16 SettingsFile::versionOf(const QString& name)
{
    if (!name.startsWith(Prefix) || name.size() != Prefix.size() + 4)
        return 0;
    const QString suffix = name.mid(Prefix.size());
    // toUShort alone would also take "+fff" or " fff".
    for (const QChar c : suffix) {
        if (!isHexDigit(c))
            return 0;
    }
    // Four hexadecimal digits are at most FFFF, so the conversion cannot overflow.
    return suffix.toUShort(nullptr, 16);
}

quint16 SettingsFile::newest(const QList<quint16>& ascending)
{
    Q_ASSERT(!ascending.isEmpty());
    // With 0x0001, 0x0002 and 0xFFFF listed the numbers have wrapped and 0x0002 is the newest;
    // with 0x0001 and 0x9000 they have not, and 0x9000 is.
    const bool wrapped = ascending.size() > 1 && ascending.first() <= 0x00FE && ascending.last() >= 0xFF01;
    if (!wrapped)
        return ascending.last();
    quint16 newest = ascending.first();
    for (const quint16 version : ascending) {
        if (version < 0x8000)
            newest = version;
    }
    return newest;
}

bool SettingsFile::isNewer(quint16 candidate, quint16 held)
{
    // The subtraction is done in int, and the cast brings it back to 16 bits: candidate 0x0001
    // against held 0xFFFF gives 2, so it is newer, while the reverse gives 0xFFFE, so it is not.
    const quint16 ahead = quint16(candidate - held);
    return ahead != 0 && ahead < 0x8000;
}

quint16 SettingsFile::next(quint16 version)
{
    const quint16 following = quint16(version + 1);
    return following == 0 ? 1 : following;
}

// object is written only on success; on a failure it keeps what the caller had in it.
QString SettingsFile::parse(const QByteArray& bytes, QJsonObject* object)
{
    if (bytes.isEmpty())
        return QCoreApplication::translate("SettingsManager", "The file is empty.");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return QCoreApplication::translate("SettingsManager", "The file is not valid JSON: %1 at byte %2.")
            .arg(error.errorString())
            .arg(error.offset);
    if (!document.isObject())
        return QCoreApplication::translate("SettingsManager", "The file holds no JSON object.");
    *object = document.object();
    return QString();
}

QJsonArray SettingsFile::toJson(const SettingsManager::LaunchList& list)
{
    QJsonArray array;
    for (const SettingsManager::RecentLaunch& launch : list) {
        array.append(QJsonObject {
            { KeyPath, launch.path },
            { KeyTime, launch.time.toLocalTime().toString(TimeFormat) },
        });
    }
    return array;
}

SettingsManager::LaunchList SettingsFile::fromJson(const QJsonArray& array)
{
    SettingsManager::LaunchList list;
    for (const QJsonValue& value : array) {
        const QJsonObject item = value.toObject();
        // Text without a zone is read as local time, and text with one, such as a trailing Z, is
        // converted below. Missing or malformed text gives an invalid time, but the item still
        // joins the list.
        QDateTime time = QDateTime::fromString(item.value(KeyTime).toString(), Qt::ISODate);
        if (time.isValid())
            time = time.toLocalTime();
        list.append(SettingsManager::RecentLaunch { item.value(KeyPath).toString(), time });
    }
    return list;
}
