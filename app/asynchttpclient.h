// AsyncHttpClient: one HTTP or HTTPS GET run by HttpClient on a worker thread, for the GUI thread. The
// caller sets the request on client() and starts it with getAsync; finished is emitted on the GUI
// thread with the status (0 when no response came), the reason phrase and the body. abort ends the
// request early; finished then reports the failure. Destroying the object aborts a running request
// and drops its result: the worker finishes alone and nothing is delivered.
//
// A page download (startRequest) runs hop by hop, each hop a new HttpClient run from the request on
// client(), and reports its course on the GUI thread, in order: the lines sent, the response header
// lines, the ends of the headers, cookies, TLS handshakes, a locationChange before each redirect is
// followed (its handler may change client().Cookie and empty the file sink: the next hop waits for
// it), and requestDone exactly once, last. A 301, 302, 303, 307 or 308 with a Location is followed
// while fewer than maxLocationChanges were: 303, and 301 or 302 after a POST, go on as a GET
// without a body; 307 and 308 repeat the request. A Location that does not parse or is not http or
// https ends the request ("Redirect to a refused address"); past the limit the last 3xx response is
// the final one. Basic credentials go only to the origin of the request's first address. The
// object may be deleted (deleteLater) from any of its handlers.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "platform/httpclient.h"

class AsyncHttpClient : public QObject {
  Q_OBJECT

 public:
  explicit AsyncHttpClient(QObject* parent = nullptr);
  ~AsyncHttpClient() override;

  // The request's properties; change them only while no request runs.
  HttpClient& client();

  // Starts the GET on a worker thread; false when one is already running. Raises std::system_error
  // when no thread can be started.
  bool getAsync();
  // Starts a page download, a POST (with client()'s body) or a GET; false when one is running.
  bool startRequest(bool post);
  void abort();
  bool running() const { return running_; }
  bool ready() const { return !running_; }

  // requestDone's error codes: 0 none; a TLS failure gives libcurl's TLS code.
  static constexpr int kRequestFailed = 1;
  static constexpr int kRequestAborted = 2;
  static constexpr int kRedirectRefused = 3;
  int maxLocationChanges = 5;

  // The last response of a page download (also while locationChange is handled), or of a GET.
  const QString& contentType() const { return contentType_; }
  qint64 contentLength() const { return contentLength_; }
  // The address of the last redirect, resolved against the hop's address.
  const QString& location() const { return location_; }
  int locationChanges() const { return locationChanges_; }
  // Empties the file sink of client() (between hops, from locationChange); false when it cannot.
  bool emptySink();

  // A GET's progress, readable at any time: the size the file sink of client() has reached (-1
  // without a sink), and the length the response announced (-1 until its headers tell one).
  qint64 bytesReceived() const;
  qint64 announcedLength() const;

  // The last finished request.
  int statusCode() const { return status_; }
  const QString& reasonPhrase() const { return reason_; }
  const QString& lastError() const { return error_; }
  // Hands the body over, leaving the client without one.
  QByteArray takeBody();

 signals:
  void finished(int status, const QString& reasonPhrase, const QByteArray& body);
  // A page download's events.
  void command(const QString& line);
  void headerData(const QString& line, const QString& display);
  void headerEnd();
  void cookie(const QString& value, const QString& display);
  void sslHandshakeDone(int code, const QString& message);
  void locationChange(const QString& newUrl);
  void requestDone(int error);

 public:
  // What the worker shares with the object, and what a hop reports (internal).
  struct Shared;
  struct HopReport;
  void takeReportForLocationChange(const HopReport& report);
  void takeReport(const HopReport& report);

 private:
  void deliver();

  std::shared_ptr<Shared> shared_;
  bool running_ = false;
  int status_ = 0;
  QString reason_;
  QString error_;
  QByteArray body_;
  QString contentType_;
  qint64 contentLength_ = -1;
  QString location_;
  int locationChanges_ = 0;
};
