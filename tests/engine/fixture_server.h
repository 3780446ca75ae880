// The link checker's fixture web server (linkcheck_server.py, named by QEL_TEST_SERVER_SCRIPT) run
// for one test on 127.0.0.1: its ports, its addresses and the requests it recorded.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::test {

inline std::u16string fixtureText(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The fixture server, started for one test and ended with it: it has no time limit of its own, so a
// test that runs long on a loaded machine keeps its server to the end.
class FixtureServer {
 public:
  // With a TLS folder the server also makes a test authority there and serves https.
  explicit FixtureServer(const std::filesystem::path& log, const std::filesystem::path& tls = {}) : log_(log) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      // The server's complaints about connections the checker cut short go to a file beside its log.
      const int errors = open((log.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (errors >= 0) dup2(errors, 2);
      if (tls.empty())
        execlp("python3", "python3", QEL_TEST_SERVER_SCRIPT, log.c_str(), "0", "5000", static_cast<char*>(nullptr));
      else
        execlp("python3", "python3", QEL_TEST_SERVER_SCRIPT, log.c_str(), "0", "5000", tls.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    auto readLine = [&] {
      std::string line;
      char c;
      while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
      return line;
    };
    std::istringstream in(readLine());
    std::string word;
    in >> word >> first_ >> second_;
    if (!tls.empty()) {
      std::istringstream secure(readLine());
      secure >> word >> tls_[0] >> tls_[1] >> tls_[2] >> tls_[3];
    }
    close(fds[0]);
  }
  ~FixtureServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return first_ > 0 && second_ > 0; }
  std::u16string url(const std::string& path, bool second = false) const {
    return fixtureText("http://127.0.0.1:" + std::to_string(second ? second_ : first_) + path);
  }
  // The recorded requests, one JSON text per line.
  std::vector<std::string> requests() const {
    std::vector<std::string> out;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  int countOf(const std::string& fragment) const {
    int n = 0;
    for (const std::string& r : requests()) n += r.find(fragment) != std::string::npos;
    return n;
  }
  // https on the port with the good (0), self-signed (1), expired (2) or wrong-host (3) certificate.
  std::u16string secureUrl(int certificate, const std::string& path) const {
    return fixtureText("https://127.0.0.1:" + std::to_string(tls_[certificate]) + path);
  }
  int firstPort() const { return first_; }
  int secondPort() const { return second_; }

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int first_ = 0, second_ = 0;
  int tls_[4] = {};
};

}  // namespace orvane::test
