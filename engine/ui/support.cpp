#include "ui/support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <string>

#include "handles.h"
#include "log.h"
#include "qelvalidator.h"

namespace qelengine::ui {

int32_t dialogMode() { return engineState().dialogMode.load(); }

bool onGuiThread() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app && QThread::currentThread() == app->thread();
}

QWidget* ownerWidget(intptr_t owner) {
  if (owner != 0) {
    // Compared by value only: a stale pointer is never followed.
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* w : widgets)
      if (reinterpret_cast<intptr_t>(w) == owner) return w->window();
  }
  return QApplication::activeWindow();
}

void recordDisplayRequest(int32_t request, int32_t options, const QString& text) {
  engineState().recordDisplayRequest(QStringLiteral("%1 %2 %3").arg(request).arg(options).arg(text));
}

QMessageBox::StandardButton askPlain(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
  ModalWindow<QMessageBox> box(icon, title, text, buttons, parent);
  box->setTextFormat(Qt::PlainText);
  box->setDefaultButton(defaultButton);
  const int answer = box.exec();
  return box.alive() ? static_cast<QMessageBox::StandardButton>(answer) : QMessageBox::NoButton;
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setText(text);
  return label;
}

WindowLock::WindowLock() {
  const std::string folder = qel::runtimeFolder();
  const std::string problem = qel::prepareRuntimeFolder(folder);
  if (!problem.empty()) {
    logLine(QStringLiteral("The engine windows are not announced: the runtime folder %1 cannot be used (%2).")
                .arg(QString::fromStdString(folder), QString::fromStdString(problem)));
    return;
  }
  const std::string path = qel::engineWindowLockPath();
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    logLine(QStringLiteral("The engine window lock %1 cannot be opened.").arg(QString::fromStdString(path)));
    return;
  }
  struct stat facts {};
  if (::fstat(fd_, &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_uid != ::getuid() ||
      ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // Another window of the engine (or another instance) holds it, or it is not our file.
    ::close(fd_);
    fd_ = -1;
  }
}

WindowLock::~WindowLock() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
}

}  // namespace qelengine::ui
