// HttpTransferGroup: many HttpClient requests at once on one libcurl multi handle, driven by the
// thread that owns the group. Each request keeps its client's one safe set-up and reports to its
// client's events (header lines, the end of the headers, which may stop it, cookies) while the
// owner calls perform or poll; its end (a status, or lastError's reason) comes to the done callback
// on that same thread. Another thread may wake a waiting poll (wakeup) or abort a client (abort on
// the client, then wakeup): the aborted request then ends with "Request aborted".
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class HttpClient;

class HttpTransferGroup {
 public:
  // Called once per request when it ended: ok when a response arrived (its status, headers and
  // body are in the client), false with the client's lastError().
  using DoneHandler = std::function<void(HttpClient& client, bool ok)>;

  HttpTransferGroup();
  // Ends every request still running without calling its handler.
  ~HttpTransferGroup();
  HttpTransferGroup(const HttpTransferGroup&) = delete;
  HttpTransferGroup& operator=(const HttpTransferGroup&) = delete;

  // Starts the client's request (a POST with its body, or a GET). The client must outlive the
  // request. False with the client's lastError() when it could not start; done is then not called.
  bool start(HttpClient& client, bool post, DoneHandler done);
  // Moves every request on as far as it goes without waiting and calls the handlers of those that
  // ended. Returns how many still run.
  size_t perform();
  // Waits up to timeoutMs for network activity or a wakeup, then performs.
  size_t poll(int timeoutMs);
  // Ends a waiting poll early (from any thread).
  void wakeup();
  size_t running() const;

 private:
  struct Entry {
    HttpClient* client;
    DoneHandler done;
  };
  struct State;
  void finish(Entry& entry, int result);
  std::unique_ptr<State> state_;
};
