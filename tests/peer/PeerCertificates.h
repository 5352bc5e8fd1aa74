#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// The certificates the test peers present, made with the openssl command by the CTest
// fixture "vucerts" (makecerts.cmake).
class PeerCertificates
{
public:
    enum Kind
    {
        SelfSigned, // self.pem: trusted by nobody
        CaSigned, // server.pem, issued by ca.pem
        Chain, // leaf.pem, issued by inter.pem, issued by ca.pem
    };

    static QString directory();
    // Makes the files when they are missing (outside CTest). False when that fails.
    static bool ensure();

    static QSslCertificate certificate(Kind kind);
    static QSslKey privateKey(Kind kind);
    // What the server sends: its certificate and, for Chain, the intermediate and the root.
    static QList<QSslCertificate> presentedChain(Kind kind);
    // The test root authority that issued CaSigned and, through the intermediate, Chain.
    static QSslCertificate authority();
    // Adds the test root to the default TLS configuration, so that new sockets trust it.
    static void trustAuthority();
    // Restores the default configuration's authorities as they were before trustAuthority.
    static void untrustAuthority();
};
