#include "app/asynchttpcli.h"

#include <QCoreApplication>
#include <QPointer>
#include <thread>

// What the worker and the GUI thread share: the worker owns nothing else, so the client lives
// until the worker is done even when the object that started it is gone.
struct AsyncHttpCli::Shared {
  THttpCli client;
  QPointer<AsyncHttpCli> owner;  // read and cleared on the GUI thread only
};

AsyncHttpCli::AsyncHttpCli(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
}

AsyncHttpCli::~AsyncHttpCli() {
  shared_->client.abort();
}

THttpCli& AsyncHttpCli::client() { return shared_->client; }

bool AsyncHttpCli::getAsync() {
  if (running_) return false;
  std::shared_ptr<Shared> shared = shared_;
  std::thread worker([shared] {
    shared->client.get();
    // The result goes to the GUI thread; the object may have gone in the meantime.
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(
          app,
          [shared] {
            if (AsyncHttpCli* owner = shared->owner.data()) owner->deliver();
          },
          Qt::QueuedConnection);
    }
  });
  worker.detach();
  running_ = true;
  return true;
}

void AsyncHttpCli::abort() { shared_->client.abort(); }

QByteArray AsyncHttpCli::takeBody() { return std::exchange(body_, QByteArray()); }

void AsyncHttpCli::deliver() {
  THttpCli& c = shared_->client;
  running_ = false;
  status_ = c.statusCode();
  reason_ = QString::fromStdU16String(c.reasonPhrase());
  error_ = QString::fromStdU16String(c.lastError());
  const std::string body = c.takeResponseBody();
  body_ = QByteArray(body.data(), static_cast<qsizetype>(body.size()));
  emit finished(status_, reason_, body_);
}
