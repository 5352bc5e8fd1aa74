/*
 * Fills a combo box with the chain and a list with the details of the selected certificate. The
 * combo box's index signal is the sole link between the two: setCertificateChain never fills the
 * list itself, it changes the entries and updateCertificateInfo follows. Both rely on entry i of
 * the combo box standing for m_chain[i].
 */
#include "connection/CertificateInfo.h"
#include "ui_CertificateInfo.h"

#include "base/StyleManager.h"

#include <QComboBox>
#include <QListWidget>
#include <QStringList>

CertificateInfo::CertificateInfo(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::CertificateInfo)
{
    ui->setupUi(this);
    // Shown while logging in, before the user's theme applies to anything.
    setStyleSheet(StyleManager::unthemedStylesheet());
    // Connected after setupUi, which creates the combo box.
    connect(ui->certificationPathView, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CertificateInfo::updateCertificateInfo);
    setSizeGripEnabled(true);
}

// Defined here, where ui_CertificateInfo.h makes the Ui class complete; QScopedPointer cannot
// delete an incomplete type.
CertificateInfo::~CertificateInfo() = default;

void CertificateInfo::setCertificateChain(const QList<QSslCertificate>& chain)
{
    // Stored before the combo box is touched, since the calls below run updateCertificateInfo,
    // which reads m_chain. With the old chain still in place the first entry would show the wrong
    // details.
    m_chain = chain;
    ui->certificationPathView->clear();
    for (int i = 0; i < m_chain.size(); ++i) {
        const QSslCertificate& cert = m_chain.at(i);
        // One multi-argument arg(): names that contain "%2" or the like stay as they are.
        // Adding the first entry selects it, which fills the detail list at once.
        ui->certificationPathView->addItem(
            tr("%1%2 (%3)")
                .arg(i == 0 ? QString() : tr("Issued by: "),
                     cert.subjectInfo(QSslCertificate::Organization).join(QLatin1Char(' ')),
                     cert.subjectInfo(QSslCertificate::CommonName).join(QLatin1Char(' '))));
    }
    // Changes nothing when the first entry is already selected; with an empty chain there is no
    // entry to select and the index stays -1.
    ui->certificationPathView->setCurrentIndex(0);
}

void CertificateInfo::updateCertificateInfo(int index)
{
    ui->certificateInfoView->clear();
    // Clearing the combo box reports index -1; the detail list is then left empty.
    if (index < 0 || index >= m_chain.size())
        return;

    const QSslCertificate& cert = m_chain.at(index);
    // A name may hold the same attribute several times, so the values are joined with spaces: two
    // units "A" and "B" show as "A B". A missing attribute leaves its label with nothing after it.
    const auto subject
        = [&cert](QSslCertificate::SubjectInfo info) { return cert.subjectInfo(info).join(QLatin1Char(' ')); };
    const auto issuer
        = [&cert](QSslCertificate::SubjectInfo info) { return cert.issuerInfo(info).join(QLatin1Char(' ')); };
    const QStringList lines {
        tr("Organization: %1").arg(subject(QSslCertificate::Organization)),
        tr("Subunit: %1").arg(subject(QSslCertificate::OrganizationalUnitName)),
        tr("Country: %1").arg(subject(QSslCertificate::CountryName)),
        tr("Locality: %1").arg(subject(QSslCertificate::LocalityName)),
        tr("State/Province: %1").arg(subject(QSslCertificate::StateOrProvinceName)),
        tr("Common Name: %1").arg(subject(QSslCertificate::CommonName)),
        QString(),
        tr("Issuer Organization: %1").arg(issuer(QSslCertificate::Organization)),
        tr("Issuer Unit Name: %1").arg(issuer(QSslCertificate::OrganizationalUnitName)),
        tr("Issuer Country: %1").arg(issuer(QSslCertificate::CountryName)),
        tr("Issuer Locality: %1").arg(issuer(QSslCertificate::LocalityName)),
        tr("Issuer State/Province: %1").arg(issuer(QSslCertificate::StateOrProvinceName)),
        tr("Issuer Common Name: %1").arg(issuer(QSslCertificate::CommonName)),
    };
    ui->certificateInfoView->addItems(lines);
}
