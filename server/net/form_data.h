// The body of a multipart/form-data upload (RFC 7578): text fields and files in the order they
// are added. The boundary is made by the network layer for every form, and the request's
// Content-Type with it is set when the form is posted (http::Client::postForm).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QHttpMultiPart;

namespace http {

class FormData : public QObject {
  Q_OBJECT

public:
  explicit FormData(QObject *parent = nullptr);

  // Content-Disposition: form-data; name="<name>", the value as the body.
  void addField(const QString &name, const QByteArray &value);
  // Content-Type: <contentType> and Content-Disposition: form-data; name="<name>";
  // filename="<fileName>", the bytes as the body.
  void addFile(const QByteArray &bytes, const QString &contentType, const QString &name, const QString &fileName);

  // The form's parts, a child of the form.
  QHttpMultiPart *multiPart() const { return m_multiPart; }

private:
  QHttpMultiPart *m_multiPart;
};

} // namespace http
