#pragma once

#include "settings/SettingsManager.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtGlobal>

// The naming, versioning and launch-list layout of the settings file that SettingsManager
// keeps in the user's directory on the server: ".vudesktop_" and the version as four
// hexadecimal digits. Versions are 16-bit and wrap from 0xFFFF to 0x0001; 0 names no file.
class SettingsFile
{
public:
    static const QString Prefix; // ".vudesktop_"
    static const QString ListingFilter; // ".vudesktop_*"

    // The name of one version, four lower-case hexadecimal digits ("/.vudesktop_000a" with
    // the leading slash of a request path).
    static QString fileName(quint16 version);
    static QString requestPath(quint16 version);

    // The version a listed name stands for; 0 when the name is no settings file: it must be
    // the prefix and exactly four hexadecimal digits, and "0000" names no version.
    static quint16 versionOf(const QString& name);

    // The newest of the listed versions, given in ascending order (not empty). Once the
    // numbers have wrapped (the smallest at most 0x00FE and the largest at least 0xFF01)
    // the newest is the largest below 0x8000.
    static quint16 newest(const QList<quint16>& ascending);
    // 16-bit serial arithmetic: candidate is newer when it lies less than half the number
    // space ahead of held.
    static bool isNewer(quint16 candidate, quint16 held);
    // The version that follows: one more, and 1 after 0xFFFF.
    static quint16 next(quint16 version);

    // Reads the bytes of a version into object. Returns why they are no settings file
    // (empty, cut short or otherwise not JSON, or not a JSON object), else an empty string.
    static QString parse(const QByteArray& bytes, QJsonObject* object);

    // Launch items: {"path", "time"}, the time as local ISO 8601 without zone or fraction; a
    // zone designator is accepted when read.
    static QJsonArray toJson(const SettingsManager::LaunchList& list);
    static SettingsManager::LaunchList fromJson(const QJsonArray& array);
};
