// The status bar's document panels (caret position, insert or overwrite, the document's state) and
// the sentence of the current document's result counts; the current-document lookups; the open
// documents by path and the advice when very many are open; and the small view commands that go
// with them (main toolbar, status bar, Open Documents pane, Select All).
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/filedialogs.h"
#include "app/runtimestate.h"
#include "app/tips.h"
#include "app/waits.h"
#include "core/strcut.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"
#include "editor/statusbar/statustext.h"
#include "platform/utf8text.h"
#include "editor/windowguards.h"

namespace {

// The status bar's Tag: which state text the document panel shows (1 read only, 2 changed,
// 4 unchanged, 0 none).
constexpr int kStateBits = 0x7;

int statusTag(const QStatusBar* bar) { return bar->property("tag").toInt(); }
void setStatusTag(QStatusBar* bar, int tag) { bar->setProperty("tag", tag); }

// A path compared as a file: the canonical path of a file that exists, else the cleaned absolute
// path; empty when it cannot be read as a path.
std::filesystem::path comparablePath(std::u16string_view text) {
  std::error_code error;
  const std::optional<std::string> utf8 = orvane::platform::utf16ToUtf8(text);
  if (!utf8 || utf8->empty()) return {};
  const std::filesystem::path path(*utf8);
  std::filesystem::path canonical = std::filesystem::canonical(path, error);
  if (!error) return canonical;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path.lexically_normal() : absolute.lexically_normal();
}

}  // namespace

int MainWindow::updateDocumentStatusPanels(int partsWord, bool unchanged, bool readOnly) {
  if (!guardsPass() || !started()) return 0;
  const unsigned parts = unsigned(partsWord);
  auto showState = [this](int bit, const char* text) {
    if (statusTag(mainStatusBar) & bit) return;
    DocModifiedStatusBarLabel->setText(QString::fromLatin1(text));
    setStatusTag(mainStatusBar, (statusTag(mainStatusBar) & ~kStateBits) | bit);
  };
  if (parts & 0x1) showState(2, "CHANGED");
  if (parts & 0x2) showState(4, "UNCHANGED");
  if (parts & 0x20) showState(1, "READ ONLY");
  if (parts & 0x4) updateDocumentStatusPanels(readOnly ? 0x20 : unchanged ? 0x2 : 0x1, false, false);
  if (parts & 0x8) {
    const bool overwrite = activeEditView_ && activeEditView_->overwriteMode();
    EditorStatusBarInsOvrLabel->setText(overwrite ? QStringLiteral("OVR") : QStringLiteral("INS"));
  }
  if (parts & 0x10) statusText_->updateCaretPosition();
  if (parts & 0x40) {
    Document* document = currentDocument();
    if (document) {
      EditDocument* text = document->editDocument;
      updateDocumentStatusPanels(0x4, !text || !text->modified(), text && text->readOnly());
    } else {
      updateDocumentStatusPanels(0x80, false, false);
    }
  }
  if (parts & 0x80) {
    DocModifiedStatusBarLabel->clear();
    setStatusTag(mainStatusBar, statusTag(mainStatusBar) & ~kStateBits);
  }
  return 0;
}

namespace {

// The tests' stand-in for the "Did you know" box; empty: the box.
MainWindow::TipPresenter tipPresenter;

}  // namespace

void MainWindow::setTipPresenterForTesting(TipPresenter presenter) { tipPresenter = std::move(presenter); }

void MainWindow::showTip(const char16_t* text, uint32_t* tipFlags, uint32_t bit, int flags) {
  if (tipPresenter)
    tipPresenter(text, tipFlags, bit);
  else
    showDidYouKnowTip(nullptr, text, tipFlags, bit, flags);
}

namespace {

// The engine's checkers stop at this many messages each, and end with a notice of this id that
// tells how many further messages they left out.
constexpr int64_t kEngineMessageLimit = 10000;
constexpr int32_t kLeftOutNoticeId = 100003;

}  // namespace

void MainWindow::showResultCounts() {
  if (!guardsPass()) return;
  Document* document = currentDocument();
  if (!document) return;
  if (ResultsPageControl->currentWidget() == LinksSheet) {
    document->showLinkSummary();
    return;
  }
  const int32_t handle = document->resultHandle;
  if (handle < 0) {
    setStatusBarText(nullptr, 0x1);
    return;
  }
  StrStoreW sentence(u"");
  const struct {
    int32_t key;
    const char16_t* word;
    const char16_t* after;
  } kCounts[] = {{main_engine::kErrorCount, u"error", u", "},
                 {main_engine::kWarningCount, u"warning", u", "},
                 {main_engine::kMessageCount, u"message", u", "},
                 {main_engine::kCommentCount, u"comment", u"."}};
  int64_t total = 0;
  for (const auto& count : kCounts) {
    const int32_t n = engineResultCount(handle, count.key);
    total += std::max(n, 0);
    sentence += QString::number(n).toStdU16String().c_str();
    sentence += u" ";
    sentence += pluralizeWord(count.word, n).c_str();
    sentence += count.after;
  }
  // A checker that stopped at the engine's message limit ends its messages with a notice of how
  // many it left out; the counts alone would hide that, so the notices follow them here.
  if (total >= kEngineMessageLimit && document->messageStore) {
    document->collectEngineMessages(8);
    const auto& records = document->messageStore->records;
    const uint32_t slotCount = records.indexedMode ? records.allocated : records.inarray;
    for (uint32_t i = 0; i < slotCount; ++i) {
      const EditorMessageRecord* record = records.at(i);
      if (!record || record->messageId != kLeftOutNoticeId) continue;
      sentence += u" ";
      sentence += record->text;
    }
  }
  setStatusBarText(sentence.c_str(), 0x4);
}

Document* MainWindow::findOpenDocumentByPath(const StrStoreW& path, QTabBar** tabControl) {
  if (!guardsPass()) return nullptr;
  if (tabControl) *tabControl = nullptr;
  if (path.length == 0) return nullptr;
  const std::filesystem::path wanted = comparablePath(path.view());
  if (wanted.empty()) return nullptr;
  RuntimeState* state = appEngineState();
  if (!state->openDocuments) return nullptr;
  for (uint32_t i = 0; i < state->openDocuments->inarray; ++i) {
    auto* document = dynamic_cast<Document*>(state->openDocuments->at(i));
    if (!document || document->filePath.length == 0) continue;
    if (comparablePath(document->filePath.view()) != wanted) continue;
    if (tabControl) *tabControl = qobject_cast<QTabBar*>(getCurrentTabControl());
    return document;
  }
  return nullptr;
}

int MainWindow::adviseManyOpenDocuments() {
  updateInterface(0x100000);
  RuntimeState* state = appEngineState();
  EditorSettings* settings = appSettings();
  if (!settings) return 0;
  const unsigned count = state && state->openDocuments ? state->openDocuments->inarray : 0;
  const unsigned limit = unsigned(std::max(settings->MaxDocsWithMultilineTabs, 0));
  const bool many = count >= 51;
  if (many && !openDocumentsShownForMany) {
    openDocumentsShownForMany = true;
    if (!(settings->Flags3 & EditorSettings::kOpenDocumentsPane) && started()) {
      settings->Flags3 |= EditorSettings::kOpenDocumentsPane;
      updateOpenDocumentsPanel();
    }
  }
  if (!manyDocumentsAdvised && (many || count > limit)) {
    manyDocumentsAdvised = true;
    if ((settings->Flags5 & EditorSettings::kMultiLineTabs) || !(settings->Flags3 & EditorSettings::kOpenDocumentsPane)) {
      const QString text =
          QStringLiteral(
              "There are %1 documents open. If you encounter difficulties with many documents opened at the same "
              "time, then consider unchecking the 'Use multi-line tabs' option in the 'Editor->Document Tabs' page of "
              "the Editor Options, and/or use the 'Open Documents' window (View->Windows->Open Documents) to more "
              "easily switch documents.\n\nNote that the 'Use multi-line tabs' option may be automatically disabled "
              "when there are more than %2 documents open. This will cause only a single row of document tabs to be "
              "displayed (so as not to take up too much room). Also, the 'Open Documents' window may be "
              "automatically shown when there are over 50 documents open.")
              .arg(count)
              .arg(limit);
      if (started()) showTip(text.toStdU16String().c_str(), &settings->TipFlags, 0x20000000);
    }
  }
  return 0;
}

int MainWindow::clampedPanelWidth(int width, int clientWidth) {
  return width > 0.9 * clientWidth ? int(0.75 * clientWidth) : width;
}

void MainWindow::clampMessagePanelWidth() {
  if (!messageDock || messageDock->isHidden() || messageDock->isFloating()) return;
  // Beside the results pages the panel shares the results window's width.
  const Qt::DockWidgetArea area = ResultsWindow->dockWidgetArea(messageDock);
  if (area != Qt::LeftDockWidgetArea && area != Qt::RightDockWidgetArea) return;
  const int width = messageDock->width();
  const int clamped = clampedPanelWidth(width, ResultsWindow->contentsRect().width());
  if (clamped != width) ResultsWindow->resizeDocks({messageDock}, {clamped}, Qt::Horizontal);
}

void MainWindow::selectAllText(QObject* sender) {
  if (!started()) return;
  QObject* target = nullptr;
  if (sender && sender->objectName() == QLatin1String("GenericMemoPopupSelectAll") && GenericEditPopup)
    target = GenericEditPopup->property("popupControl").value<QObject*>();
  if (!target) target = activeWindowControl();
  if (target) editSelectAll(target);
}
