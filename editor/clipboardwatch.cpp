// The clipboard monitor of the main window: while clipboard watching is on, a text copied in
// another application that is a checkable document opens in a new document tab, validated
// afterwards and the window raised when the user asked for that. The judgement is
// clipboardmonitor.h's; joining and leaving the clipboard's notices is followOption's.
#include "editor/clipboardwatch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QWidget>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "editor/clipboardmonitor.h"
#include "editor/idletasks.h"
#include "editor/windowframe.h"

namespace {

std::function<bool()> applicationActiveSource;

// One of the program's own windows is in the foreground.
bool programActive() {
  if (applicationActiveSource) return applicationActiveSource();
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

}  // namespace

ClipboardWatch::ClipboardWatch(WindowFrame& frame) : QObject(frame.frameWidget()), frame_(frame) {
  setObjectName(QStringLiteral("clipboardWatch"));
}

void ClipboardWatch::setApplicationActiveForTesting(std::function<bool()> source) {
  applicationActiveSource = std::move(source);
}

void ClipboardWatch::followOption() {
  EditorOptionsRecord* options = appEditorOptions();
  const bool wanted = options && (options->Flags40 & EditorOptionsRecord::kWatchClipboard);
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (wanted && !watching_) {
    connect(clipboard, &QClipboard::dataChanged, this, &ClipboardWatch::onClipboardChange,
            Qt::UniqueConnection);
    watching_ = true;
  } else if (!wanted && watching_) {
    disconnect(clipboard, &QClipboard::dataChanged, this, &ClipboardWatch::onClipboardChange);
    watching_ = false;
  }
}

void ClipboardWatch::stop() {
  if (watching_) disconnect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, nullptr);
  watching_ = false;
}

void ClipboardWatch::onClipboardChange() {
  EditorOptionsRecord* options = appEditorOptions();
  if (!options || !(options->Flags40 & kClipboardWatch)) return;
  // Changes made while the program is in front (its own copies among them) are not examined.
  if (programActive()) return;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasText()) return;
  const std::u16string text = data->text().toStdU16String();
  const ClipboardJudgement judgement = judgeClipboardText(
      text, options->Flags40, [options](const StrStoreW& tag) { return options->isClipboardWatchTag(tag); });
  for (const std::u16string& status : judgement.statusTexts) frame_.setStatusBarText(status.c_str(), 0);
  if (!judgement.open) return;
  NewFileTabRequest request;
  request.codePage = -1;
  request.flags = 0;
  request.text = judgement.text;
  request.documentType = 1;
  request.path = judgement.address;
  if (options->Flags40 & kClipboardValidate) request.afterOpening |= 0x1;
  frame_.addNewFileTab(&request);
  if (options->Flags40 & kClipboardForeground) {
    // The desktop may refuse to hand the focus over; the window is raised all the same.
    QWidget* window = frame_.frameWidget();
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
  }
}
