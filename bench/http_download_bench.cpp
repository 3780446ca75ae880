// A 100 MiB page download into a file: HttpClient's hop with its file sink (the editor's and the batch
// downloads' set-up, events on) beside curl's own command-line client (`curl -o`), side by side,
// from a server on 127.0.0.1 that sends the body from memory.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/httpclient.h"

namespace {

constexpr size_t kBodyBytes = size_t(100) << 20;

// Answers every request on its connection with the same 100 MiB body.
class BodyServer {
 public:
  BodyServer() : body_(kBodyBytes, 'x') {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0) return;
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~BodyServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/big"; }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int conn = ::accept(fd_, nullptr, nullptr);
      if (conn < 0) continue;
      char request[4096];
      ::recv(conn, request, sizeof request, 0);
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                               std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n";
      ::send(conn, head.data(), head.size(), MSG_NOSIGNAL);
      for (size_t sent = 0; sent < body_.size();) {
        ssize_t n = ::send(conn, body_.data() + sent, body_.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::close(conn);
    }
  }
  std::string body_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class Quiet : public HttpHopEvents {
 public:
  void onCommand(const std::u16string&) override {}
  void onHeaderData(const std::u16string&, const std::u16string&) override {}
  bool onHeaderEnd() override { return true; }
  void onCookie(const std::u16string&, const std::u16string&) override {}
  void onSslHandshakeDone(int, const std::u16string&) override {}
};

std::string targetFile() { return "/tmp/orvane-bench-download-" + std::to_string(::getpid()); }

void BM_HttpClientIntoFile(benchmark::State& state) {
  BodyServer server;
  const std::string url = server.url();
  const std::string file = targetFile();
  Quiet events;
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    HttpClient client;
    client.useDownloadSetup(nullptr);
    client.URL.assign(url.begin(), url.end());
    client.sinkFd = fd;
    client.events = &events;
    if (!client.get() || client.statusCode() != 200) state.SkipWithError("the download failed");
    ::close(fd);
  }
  ::unlink(file.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBodyBytes));
}

void BM_CurlCommandLine(benchmark::State& state) {
  BodyServer server;
  const std::string url = server.url();
  const std::string file = targetFile();
  for (auto _ : state) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execlp("curl", "curl", "-s", "-o", file.c_str(), url.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed (is it installed?)");
  }
  ::unlink(file.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBodyBytes));
}

BENCHMARK(BM_HttpClientIntoFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
