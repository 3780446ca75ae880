// The fixture https server of update_server.py for the update tests (the full check, the quick
// check and the update download): started once per test program, trusted through its own test
// authority for its lifetime. Tests that use it define UPDATE_TEST_SERVER_SCRIPT and
// ORVANE_TLS_TEST_AUTHORITY.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sslcontext.h"
#include "tests/support/testsupport.h"

namespace orvane::test {

// The fixture server of update_server.py: https on 127.0.0.1 with certificates it makes.
class UpdateServer {
 public:
  enum Port { kGood, kSelfSigned, kExpired, kWrongHost, kOldTls };

  UpdateServer() {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(in[0], 0);
      close(out[0]);
      close(in[1]);
      const int errors = open((dir_.path() / "server.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (errors >= 0) dup2(errors, 2);
      execlp("python3", "python3", UPDATE_TEST_SERVER_SCRIPT, dir_.path().c_str(), "0", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    close(in[0]);
    input_ = in[1];
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    std::istringstream words(line);
    std::string word;
    words >> word;
    for (int& p : ports_) words >> p;
    sslTrustTestAuthority((dir_.path() / "ca.pem").string());
  }
  ~UpdateServer() {
    sslTrustTestAuthority("");
    if (input_ >= 0) close(input_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return ports_[kOldTls] > 0; }
  std::string address(Port p) const { return "https://127.0.0.1:" + std::to_string(ports_[p]); }
  void setReply(const std::string& bytes) const { writeFileBytes(dir_.path() / "reply.txt", bytes); }
  // The quick check's answer: its status ("hang": none at all) and body.
  void setQuickReply(const std::string& status, const std::string& bytes) const {
    writeFileBytes(dir_.path() / "quickstatus.txt", status);
    writeFileBytes(dir_.path() / "quick.bin", bytes);
  }
  // A file served at "/files/<name>" (200 with its length); a missing one answers 404.
  void putFile(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(dir_.path() / "files");
    writeFileBytes(dir_.path() / "files" / name, bytes);
  }
  void removeFile(const std::string& name) const { std::filesystem::remove(dir_.path() / "files" / name); }
  std::vector<std::string> requests() const {
    std::vector<std::string> out;
    std::ifstream in(dir_.path() / "requests.log");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int input_ = -1;
  int ports_[5] = {};
};

inline UpdateServer& server() {
  static UpdateServer s;
  return s;
}

}  // namespace orvane::test
