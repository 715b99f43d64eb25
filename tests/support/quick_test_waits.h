// The waits of Qt Quick Test for focus, layout, frames and signals (TestCase's tryVerify,
// tryCompare, waitForRendering and waitForPolish, SignalSpy's wait) take the test support's
// busy-machine limit where a test names none, as the end-to-end tests' waits do: Qt's five seconds
// failed tests on a 2-core machine that was only slow. Each engine is served Qt's own TestCase and
// SignalSpy with that default in place of five seconds; nothing else of them changes. A Qt whose
// files no longer name the default stops the runner, rather than leaving the tests on five seconds.
//
// Each runner's setup holds one and adds it to every engine in qmlEngineAvailable, before any QML
// loads: `engine->addUrlInterceptor(&m_waits)`.
#pragma once

#include "tests/support/wait_until.h"

#include <QFile>
#include <QHash>
#include <QLibraryInfo>
#include <QQmlAbstractUrlInterceptor>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>

namespace testsupport {

class BusyMachineWaits : public QQmlAbstractUrlInterceptor {
public:
  BusyMachineWaits() {
    if (!m_folder.isValid())
      qFatal("qml tests: no folder for the QtTest files: %s", qPrintable(m_folder.errorString()));
    serve(QStringLiteral("TestCase.qml"));
    serve(QStringLiteral("SignalSpy.qml"));
    // TestCase imports its logger by a path of its folder.
    copy(QStringLiteral("testlogger.js"));
  }

  // Called on the engines' loader threads too: it only reads what the constructor made.
  QUrl intercept(const QUrl &url, DataType type) override {
    if (type != QmlFile || !url.path().contains(QLatin1String("/QtTest/")))
      return url;
    const auto served = m_served.constFind(url.fileName());
    return served == m_served.cend() || *served == url ? url : *served;
  }

private:
  static QByteArray original(const QString &name) {
    for (const QString &path : {QStringLiteral(":/qt-project.org/imports/QtTest/") + name,
                                QLibraryInfo::path(QLibraryInfo::QmlImportsPath) + QStringLiteral("/QtTest/") + name}) {
      if (QFile file(path); file.open(QIODevice::ReadOnly))
        return file.readAll();
    }
    qFatal("qml tests: Qt's QtTest/%s was not found", qPrintable(name));
  }

  void serve(const QString &name) {
    QString text = QString::fromUtf8(original(name));
    static const QRegularExpression defaulted(QStringLiteral(R"(\btimeout = 5000\b)"));
    const qsizetype before = text.size();
    text.replace(defaulted, QStringLiteral("timeout = %1")
                                .arg(std::chrono::milliseconds(kBusyMachineLimit).count()));
    if (text.size() == before)
      qFatal("qml tests: Qt's QtTest/%s names no default wait of 5000 ms any more", qPrintable(name));
    write(name, text.toUtf8());
    m_served.insert(name, QUrl::fromLocalFile(m_folder.filePath(name)));
  }

  void copy(const QString &name) { write(name, original(name)); }

  void write(const QString &name, const QByteArray &bytes) {
    QFile file(m_folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
      qFatal("qml tests: %s could not be written: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
  }

  QTemporaryDir m_folder;
  QHash<QString, QUrl> m_served;
};

} // namespace testsupport
