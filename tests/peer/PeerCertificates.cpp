/*
 * Serves the test peers' keys and certificates from one folder of PEM files, which ensure() fills
 * by running a CMake script when the set is not complete. The reading functions make nothing
 * themselves, so ensure() has to succeed first; an unreadable file gives a warning and a null
 * certificate or key. The trust functions change the default TLS configuration of the whole
 * process and share the saved list of authorities.
 */
#include "PeerCertificates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSslConfiguration>

namespace {

QString fileOf(const char* name)
{
    return PeerCertificates::directory() + QLatin1Char('/') + QLatin1String(name);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("PeerCertificates: cannot read %s", qPrintable(path));
        return {};
    }
    return file.readAll();
}

const char* baseName(PeerCertificates::Kind kind)
{
    switch (kind) {
    case PeerCertificates::SelfSigned:
        return "self";
    case PeerCertificates::CaSigned:
        return "server";
    case PeerCertificates::Chain:
        return "leaf";
    }
    return "self";
}

QList<QSslCertificate> s_savedAuthorities;
bool s_trusted = false;

} // namespace

QString PeerCertificates::directory()
{
    return QStringLiteral(VU_PEER_CERT_DIR);
}

bool PeerCertificates::ensure()
{
    // The script writes "complete" last, so a set still being written is not taken.
    const auto present = [] { return QFileInfo::exists(fileOf("complete")); };
    if (present())
        return true;
    // Programs started side by side (the fuzzers, a benchmark beside the tests) would
    // otherwise write the same key files at once and sign with another run's key.
    QDir().mkpath(QFileInfo(directory()).absolutePath());
    // The lock lies beside the folder, so only the parent has to exist at this point.
    QLockFile lock(directory() + QStringLiteral(".lock"));
    if (!lock.tryLock(120000)) {
        qWarning("PeerCertificates: another program holds %s.lock", qPrintable(directory()));
        return false;
    }
    // Another program may have finished the set while this one waited; a second run would replace
    // keys already in use.
    if (present())
        return true;
    const int rc = QProcess::execute(
        QStringLiteral(VU_PEER_CMAKE_COMMAND),
        { QStringLiteral("-DOUT=") + directory(), QStringLiteral("-P"), QStringLiteral(VU_PEER_MAKECERTS_SCRIPT) });
    // A script that could not start gives a negative code, and even after a zero the marker file
    // must be there.
    return rc == 0 && present();
}

QSslCertificate PeerCertificates::certificate(Kind kind)
{
    const QString name = QString::fromLatin1(baseName(kind)) + QStringLiteral(".pem");
    return QSslCertificate(readAll(directory() + QLatin1Char('/') + name), QSsl::Pem);
}

QSslKey PeerCertificates::privateKey(Kind kind)
{
    const QString name = QString::fromLatin1(baseName(kind)) + QStringLiteral(".key");
    return QSslKey(readAll(directory() + QLatin1Char('/') + name), QSsl::Rsa, QSsl::Pem);
}

QList<QSslCertificate> PeerCertificates::presentedChain(Kind kind)
{
    QList<QSslCertificate> chain { certificate(kind) };
    // The order runs from the leaf to the root, each certificate followed by its issuer.
    if (kind == Chain)
        chain << QSslCertificate(readAll(fileOf("inter.pem")), QSsl::Pem) << authority();
    return chain;
}

QSslCertificate PeerCertificates::authority()
{
    return QSslCertificate(readAll(fileOf("ca.pem")), QSsl::Pem);
}

void PeerCertificates::trustAuthority()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Saved at the first call only, so a repeated call neither takes the test root for an original
    // authority nor adds it twice.
    if (!s_trusted) {
        s_savedAuthorities = config.caCertificates();
        s_trusted = true;
    }
    config.setCaCertificates(s_savedAuthorities + QList<QSslCertificate> { authority() });
    QSslConfiguration::setDefaultConfiguration(config);
}

void PeerCertificates::untrustAuthority()
{
    // Without an earlier trustAuthority() the saved list is empty, and restoring it would remove
    // the default authorities.
    if (!s_trusted)
        return;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(s_savedAuthorities);
    QSslConfiguration::setDefaultConfiguration(config);
    s_trusted = false;
}
