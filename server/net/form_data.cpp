/*
 * Builds the parts of a multipart form: each call makes one QHttpPart with its headers and body
 * and appends it to a QHttpMultiPart that is a child of the form, so the parts live exactly as
 * long as the form does.
 */
#include "server/net/form_data.h"

#include <QHttpMultiPart>
#include <QHttpPart>
#include <QNetworkRequest>

namespace http {

FormData::FormData(QObject *parent) : QObject(parent), m_multiPart(new QHttpMultiPart(QHttpMultiPart::FormDataType, this)) {}

void FormData::addField(const QString &name, const QByteArray &value) {
  QHttpPart part;
  part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
  part.setBody(value);
  // The multipart object keeps its own copy of the part, so the local one may go.
  m_multiPart->append(part);
}

void FormData::addFile(const QByteArray &bytes, const QString &contentType, const QString &name,
                       const QString &fileName) {
  QHttpPart part;
  part.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
  part.setHeader(QNetworkRequest::ContentDispositionHeader,
                 QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(name, fileName));
  part.setBody(bytes);
  m_multiPart->append(part);
}

} // namespace http
