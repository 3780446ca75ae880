// The editor's own download of one web address: the request's options (`WebRequest`) are
// fetched over HTTP or HTTPS by an asynchronous client on the GUI thread into the file the caller
// named, the exchange is logged in a progress window, and at the end the file is handed to the
// main window (or left to a caller that waits). It decides which responses count as failures, says
// why, and refuses media types with binary content.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "document/webrequest.h"
#include "web/requestevents.h"

class AsyncHttpClient;

// The most redirects an editor download follows; the answer after the last is the final response.
inline constexpr int kWebDownloadMaxLocationChanges = 5;

// The client of one editor download: an AsyncHttpClient seen as the record's client and as the sender
// of its events, with the request's event handlers bound to it and the file it writes.
class WebDownloadClient : public RequestHttpClient, public HttpEventSource {
 public:
  explicit WebDownloadClient(WebRequest* request);
  ~WebDownloadClient() override;

  bool ready() const override;
  void abort() override;

  std::u16string lastResponse() const override { return lastResponse_; }
  std::u16string lastResponseDisplay() const override { return lastDisplay_; }
  std::u16string url() const override { return hopUrl_; }
  std::u16string location() const override;
  std::u16string contentType() const override;
  void setCookie(std::u16string_view cookie) override;
  void emptyReceivedBody() override;
  BatchHeaderTarget* batchRecord() override { return nullptr; }

  AsyncHttpClient& http() { return *http_; }
  RequestEvents& events() { return events_; }
  // The receiving file, opened by the download; closeSink closes it (at the end of the request).
  int sinkFd = -1;
  void closeSink();
  // Starts the request (a POST with the client's body, or a GET); false when it did not start.
  bool start(bool post);
  int statusCode() const;
  std::u16string reasonPhrase() const;

 private:
  std::unique_ptr<AsyncHttpClient> http_;
  RequestEvents events_;
  std::u16string lastResponse_;
  std::u16string lastDisplay_;
  std::u16string hopUrl_;
};

// Starts the download the request describes (its url, options, downloadFile and downloadFlags set
// by the caller): 0 started (or, for a caller that waits, done without failure), -1 failed, -3
// https without HTTPS, -4 still busy with an earlier download, -5 no progress window.
int downloadWebDocument(WebRequest* request);
// Sets or clears flag 0x20 for an "https:" address (any case); -3 with its box when HTTPS is not
// available, else 0.
int checkHttpsAvailable(WebRequest* request);
// The end of the request (bound to its client): the log's last lines, the verdict, its messages,
// the completion and the progress window's finish.
void onRequestDone(WebRequest* request, WebDownloadClient* sender, int error);
// Refuses a media type the engine says holds binary content (flag 0x20 and a box).
void checkBinaryMediaType(WebRequest* request, WebDownloadClient* client, WebRequest* tagRequest);
// The last step of every download: the response's Content-Type and charset, the file closed, the
// status text, flag 0x8, and the hand-over to the main window unless the caller waits.
int finishDocumentDownload(WebRequest* request);

// What the download needs of the main window; the editor installs it.
struct WebDownloadHost {
  std::function<QWidget*()> mainWindow;
  std::function<void(WebRequest*)> openDownloadedDocument;
  std::function<void(bool)> setMainWindowsEnabled;
};
void setWebDownloadHost(WebDownloadHost host);
