#pragma once

#include <QDialog>
#include <QList>
#include <QScopedPointer>
#include <QSslCertificate>

namespace Ui {
class CertificateInfo;
}

// Shows a certificate chain as the peer presented it: one entry per certificate in the
// certification path and, for the selected one, its subject and issuer names.
class CertificateInfo : public QDialog
{
    Q_OBJECT
public:
    explicit CertificateInfo(QWidget* parent = nullptr);
    ~CertificateInfo() override;

    // The peer's own certificate first, then its issuers up the chain.
    void setCertificateChain(const QList<QSslCertificate>& chain);

private slots:
    void updateCertificateInfo(int index);

private:
    QScopedPointer<Ui::CertificateInfo> ui;
    QList<QSslCertificate> m_chain;
};
