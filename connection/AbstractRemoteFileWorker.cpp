/*
 * Gives every callback an empty body, so an implementation overrides just the answers to the
 * requests it makes; the others are dropped silently, error texts included. An override must
 * repeat the parameter list exactly, or the empty body here takes the answer instead.
 */
#include "connection/AbstractRemoteFileWorker.h"

AbstractRemoteFileWorker::~AbstractRemoteFileWorker() = default;

void AbstractRemoteFileWorker::fileRespInfoData(const QVariant&, const Menu::FileInfoData*, const QString&) { }

void AbstractRemoteFileWorker::fileRespDownload(const QVariant&, const QByteArray&, const QString&) { }

void AbstractRemoteFileWorker::fileRespSave(const QVariant&, const QString&, const QString&) { }

void AbstractRemoteFileWorker::fileRespRename(const QVariant&, const QString&) { }

void AbstractRemoteFileWorker::fileRespCopy(const QVariant&, const QString&) { }

void AbstractRemoteFileWorker::fileRespDelete(const QVariant&, const QString&) { }

void AbstractRemoteFileWorker::fileRespPrint(const QVariant&, const QString&) { }

void AbstractRemoteFileWorker::fileRespUpload(const QVariant&, const QString&) { }
