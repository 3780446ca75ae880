// AsyncHttpCli: one HTTP or HTTPS GET run by THttpCli on a worker thread, for the GUI thread. The
// caller sets the request on client() and starts it with getAsync; finished is emitted on the GUI
// thread with the status (0 when no response came), the reason phrase and the body. abort ends the
// request early; finished then reports the failure. Destroying the object aborts a running request
// and drops its result: the worker finishes alone and nothing is delivered.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "platform/httpclient.h"

class AsyncHttpCli : public QObject {
  Q_OBJECT

 public:
  explicit AsyncHttpCli(QObject* parent = nullptr);
  ~AsyncHttpCli() override;

  // The request's properties; change them only while no request runs.
  THttpCli& client();

  // Starts the GET on a worker thread; false when one is already running. Raises std::system_error
  // when no thread can be started.
  bool getAsync();
  void abort();
  bool running() const { return running_; }

  // The last finished request.
  int statusCode() const { return status_; }
  const QString& reasonPhrase() const { return reason_; }
  const QString& lastError() const { return error_; }
  // Hands the body over, leaving the client without one.
  QByteArray takeBody();

 signals:
  void finished(int status, const QString& reasonPhrase, const QByteArray& body);

 private:
  struct Shared;
  void deliver();

  std::shared_ptr<Shared> shared_;
  bool running_ = false;
  int status_ = 0;
  QString reason_;
  QString error_;
  QByteArray body_;
};
