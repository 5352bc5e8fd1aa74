#pragma once

#include <QString>
#include <QTemporaryDir>

namespace vutest {

// Isolates one test process from the machine: a temporary HOME and XDG folders,
// QStandardPaths in test mode, and both QSettings scopes (native and INI) redirected
// into the temporary folder. Create it before the QApplication.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    QString root() const { return m_dir.path(); }
    QString userSettingsPath() const;
    QString systemSettingsPath() const;

private:
    QTemporaryDir m_dir;
};

} // namespace vutest
