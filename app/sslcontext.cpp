#include "app/sslcontext.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "app/enginebinding.h"
#include "engine/include/qelvalidator.h"
#include "platform/sslcontext.h"

namespace {

struct ContextStore {
  std::mutex lock;
  SslContext* current = nullptr;
  // Every context made, the current one among them; freed when the program ends.
  std::vector<std::unique_ptr<SslContext>> made;
};

ContextStore& store() {
  static ContextStore contexts;
  return contexts;
}

std::atomic<int> httpsAnswer{-1};

}  // namespace

SslContext* getSslContext() {
  ContextStore& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.current) return s.current;
  auto context = std::make_unique<SslContext>();
  if (!context->valid()) return nullptr;
  s.made.push_back(std::move(context));
  s.current = s.made.back().get();
  return s.current;
}

void forgetSslContext() {
  ContextStore& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  s.current = nullptr;
}

bool isHttpsAvailable() {
  int answer = httpsAnswer.load();
  if (answer < 0) {
    answer = QEL.QELGetInteger3EZ ? QEL.QELGetInteger3EZ(qel::kEngHttpsAvailable) : -1;
    if (answer >= 0) httpsAnswer.store(answer);
  }
  return answer != 0;
}

void resetHttpsAvailabilityForTesting() { httpsAnswer.store(-1); }
