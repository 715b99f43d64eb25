// Reads an X window dump (XWD), the form of Xvfb's screen file (-fbdir), as a QImage.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace testsupport {

// Direct and true-colour dumps in Z format of 16, 24 or 32 bits a pixel; a null image for
// anything else or a short or damaged dump.
QImage readXwd(const QByteArray &dump);
QImage readXwdFile(const QString &path);

} // namespace testsupport
