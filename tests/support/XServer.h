#pragma once
// An X server of the test's own (Xvfb, no network), for what only a real
// display shows: a child test process runs on it with the xcb platform.
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace lentiva::test {

class TXServer {
public:
  // Starts Xvfb with one screen of Screen (width x height x depth); Missing()
  // when Xvfb is not installed, Display() empty when it named no display.
  explicit TXServer(const QString& Screen = QStringLiteral("1280x1024x24")) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
      FMissing = true;
      return;
    }
    FServer.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", Screen});
    if (!FServer.waitForStarted(30000)) return;
    QByteArray number;
    while (!number.contains('\n') && FServer.waitForReadyRead(60000))
      number += FServer.readAllStandardOutput();
    if (number.contains('\n')) FDisplay = ":" + QString::fromLatin1(number.trimmed());
  }
  ~TXServer() {
    if (FServer.state() == QProcess::NotRunning) return;
    FServer.terminate();
    if (!FServer.waitForFinished(30000)) FServer.kill();
  }
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;

  bool Missing() const { return FMissing; }
  const QString& Display() const { return FDisplay; }

private:
  QProcess FServer;
  bool FMissing = false;
  QString FDisplay;
};

} // namespace lentiva::test
