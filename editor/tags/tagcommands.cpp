// Find Matching Tag (Ctrl+M), the end-tag completions (Insert Auto End Tag, Ctrl+., and the
// completion while typing) with the typing record they read, and the Insert Time/Date submenu's
// date and time stamps.
#include "editor/tags/tagcommands.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QString>
#include <optional>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginedialogs.h"
#include "app/runtimestate.h"
#include "app/tips.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/datetimestamps.h"
#include "editor/mainenginecalls.h"
#include "editor/matchingtags.h"
#include "engine/include/qelvalidator.h"

namespace {

// Editor settings of the end-tag completions.
constexpr uint32_t kAutoCompleteEndTags = 0x10000000;  // Flags4: on typing "</"
constexpr uint32_t kAutoTypeEndTags = 0x00000400;      // Flags3: on typing a start tag's '>'

LocalClock& localClock() {
  static LocalClock clock;
  return clock;
}

EditView* focusedViewOf(QWidget* window) {
  return dynamic_cast<EditView*>(window->focusWidget());
}

int offsetOf(EditDocument* document, int line, int column) {
  return editGetLineStart(document, line) + column;
}

// An engine picture copied at once (the engine owns its text); empty when the engine answers null.
std::optional<std::u16string> enginePicture(int32_t key) {
  const char16_t* text = engineConfigurationText(key);
  if (!text) return std::nullopt;
  return std::u16string(text);
}

// The text a date and time item inserts now, with the engine's pictures fetched afresh (each with
// its own call) when the item takes them.
std::u16string stampText(const DateTimeStampItem& item) {
  std::optional<std::u16string> date;
  std::optional<std::u16string> time;
  if (item.enginePictures) {
    if (item.order != DateTimeStampItem::kTime) date = enginePicture(qel::kStrDatePicture);
    if (item.order != DateTimeStampItem::kDate) time = enginePicture(qel::kStrTimePicture);
  }
  return dateTimeStampText(item, date ? date->c_str() : nullptr, time ? time->c_str() : nullptr,
                           localClock());
}

// Watches the document views' keys and clicks for the typing record: Backspace drops the last
// typed character; any other command key or a click empties the record.
class TypingWatch : public QObject {
 public:
  explicit TypingWatch(TagCommands* commands) : QObject(commands), commands_(commands) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      commands_->typedCharacters.clear();
      commands_->completedEndTagRest.clear();
    } else if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (commands_->typeOverCompletedEndTag(watched, key)) return true;
      switch (key->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
          break;
        case Qt::Key_Backspace:
          if (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) {
            commands_->typedCharacters.clear();
          } else {
            if (!commands_->typedCharacters.empty()) commands_->typedCharacters.pop_back();
            commands_->typingResync = true;
          }
          break;
        default: {
          const QString text = key->text();
          const bool typing = !text.isEmpty() && text.at(0).unicode() >= 0x20 &&
                              !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
          if (!typing) commands_->typedCharacters.clear();
        }
      }
    }
    return false;
  }

 private:
  TagCommands* commands_;
};

}  // namespace

TagCommands::TagCommands(WindowFrame& frame) : CommandFamily(frame, "TagCommands") {}

void TagCommands::setLocalClockForTesting(LocalClock clock) {
  localClock() = std::move(clock);
}

// ---- The items ----

void TagCommands::makeItems(QAction* autoEndTag, QMenu* timeDateSubmenu) {
  SearchFindMatchingTag = makeItem(Container::SearchMenu, "SearchFindMatchingTag", tr("Find &Matching Tag"),
                                   tr("Try to find the matching start or end tag and move the cursor to it."),
                                   QKeySequence(Qt::CTRL | Qt::Key_M));
  connect(SearchFindMatchingTag, &QAction::triggered, this, [this] { findMatchingTag(); });

  // The Tags menu's table placed Insert Auto End Tag and the Insert Time/Date submenu.
  TagsInsertAutoEndTag = autoEndTag;
  TagsInsertTimeDateSubmenu = timeDateSubmenu;
  TagsInsertAutoEndTag->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
  connect(TagsInsertAutoEndTag, &QAction::triggered, this,
          [this] { insertAutoEndTag(TagsInsertAutoEndTag); });

  const QString submenuHint = tr("Insert current time and date stamps.");
  TagsInsertTimeDateSubmenu->menuAction()->setToolTip(submenuHint);
  TagsInsertTimeDateSubmenu->menuAction()->setStatusTip(submenuHint);
  connect(TagsInsertTimeDateSubmenu, &QMenu::aboutToShow, this, [this] { showTimeDateCaptions(); });

  struct Extra {
    QKeySequence shortcut;
    const char* hint;
  };
  const Extra extras[8] = {
      {{}, "Insert date only."},
      {{}, "Insert time only."},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), "Insert date then time. (Shift+Ctrl+D)"},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), "Insert time then date. (Shift+Ctrl+T)"},
      {},
      {},
      {},
      {},
  };
  for (int i = 0; i < 8; ++i) {
    const DateTimeStampItem& row = kDateTimeStampItems[i];
    if (i == 2 || i == 4 || i == 6) TagsInsertTimeDateSubmenu->addSeparator();
    if (i == 4) {
      TagsDateTimeSetFormat =
          makeMenuItem(TagsInsertTimeDateSubmenu, "TagsDateTimeSetFormat",
                       tr("Cu&stomize Time/Date Formats for Above Formats..."),
                       tr("Customize time and date output formats for above menu options."));
      connect(TagsDateTimeSetFormat, &QAction::triggered, this, [this] { customizeTimeDateFormats(); });
      TagsInsertTimeDateSubmenu->addSeparator();
    }
    QAction* item = makeMenuItem(TagsInsertTimeDateSubmenu, row.name, tr(row.designCaption),
                                 extras[i].hint ? tr(extras[i].hint) : QString(), extras[i].shortcut);
    timeDateItems_[i] = item;
    connect(item, &QAction::triggered, this, [this, i, item] { insertDateTimeStamp(i, item); });
  }
  // The window's shortcuts work from any of its controls, the submenus not yet opened included.
  for (QAction* item : TagsInsertTimeDateSubmenu->actions()) frame_.place(Container::Window, item);
  frame_.place(Container::Window, TagsInsertAutoEndTag);

  // The document views give up their own bindings of these keys (Ctrl+Shift+T copies a line in
  // the editor control), so that the keys reach the items.
  QList<QKeySequence> keys;
  for (QAction* item : TagsInsertTimeDateSubmenu->actions()) keys += item->shortcuts();
  keys += TagsInsertAutoEndTag->shortcuts();
  keys += SearchFindMatchingTag->shortcuts();
  auto* watch = new TypingWatch(this);
  for (EditView* view : {frame_.documentView(1), frame_.documentView(2)}) {
    if (!view) continue;
    for (QsciCommand* command : view->standardCommands()->commands()) {
      for (const QKeySequence& key : keys) {
        if (command->key() == key[0].toCombined()) command->setKey(0);
        if (command->alternateKey() == key[0].toCombined()) command->setAlternateKey(0);
      }
    }
    view->installEventFilter(watch);
    view->viewport()->installEventFilter(watch);
  }
}

void TagCommands::updateItems(bool hasText) {
  if (SearchFindMatchingTag) SearchFindMatchingTag->setEnabled(hasText);
}

// ---- Find Matching Tag ----

void TagCommands::findMatchingTag() {
  EditView* view = focusedViewOf(frame_.frameWidget());
  EditDocument* document = view ? view->editDocument() : nullptr;
  if (!document) return;
  const EditPosition caret = editGetCursorPos(view);
  const MatchOutcome outcome = findMatchingTagAt(document, caret.line, caret.column);
  for (const TextSpan& span : outcome.highlights)
    editSelectAndHighlight(view, offsetOf(document, span.line, span.column), span.count);
  frame_.setStatusBarText(outcome.status.c_str(), outcome.statusFlags);
  if (!outcome.found) return;
  editGoToOffset(view, offsetOf(document, outcome.caret.line, outcome.caret.column), 1);
  view->scrollToCursor();
}

// ---- End tags ----

void TagCommands::insertAutoEndTag(QObject* sender, unsigned runFlags) {
  EditView* view = focusedViewOf(frame_.frameWidget());
  EditDocument* document = view ? view->editDocument() : nullptr;
  if (!document) return;
  const EditPosition caret = editGetCursorPos(view);
  const AutoEndTagOutcome outcome = findAutoEndTag(
      document, caret.line, caret.column, runFlags,
      [](const std::u16string& name) { return engineKnowsName(qel::kLookupTakesEndTag, name.c_str()); });
  switch (outcome.kind) {
    case AutoEndTagOutcome::kCaretInTag:
      frame_.setStatusBarText(u"The caret cannot be in a tag when auto-inserting end tags.", 0x12);
      return;
    case AutoEndTagOutcome::kNoOpenElement:
      frame_.setStatusBarText(u"Unable to auto-insert end tag. Can a valid end tag be here?", 0x12);
      return;
    case AutoEndTagOutcome::kInsert: {
      const int before = view->cursorOffset();
      frame_.insertTextPair(outcome.text.c_str(), u"", nullptr, 0);
      frame_.rememberItemForRepeatLast(sender);
      // Completed while typing: the user who goes on typing the end tag types over it.
      const int after = view->cursorOffset();
      if ((runFlags & kEndTagOpenerTyped) && after > before) {
        completedEndTagRest = document->text().substr(size_t(before), size_t(after - before));
        completedEndTagView = view;
        completedEndTagEnd = after;
      }
      return;
    }
  }
}

bool TagCommands::typeOverCompletedEndTag(QObject* watched, const QKeyEvent* key) {
  if (completedEndTagRest.empty() || watched != completedEndTagView) return false;
  switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
      return false;  // a modifier alone types nothing
    default:
      break;
  }
  const QString text = key->text();
  const bool next = text.size() == 1 && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
                    QChar(completedEndTagRest.front()).toCaseFolded() == text.at(0).toCaseFolded() &&
                    !completedEndTagView->hasSelectedText() &&
                    completedEndTagView->cursorOffset() == completedEndTagEnd;
  if (!next) {
    completedEndTagRest.clear();
    return false;
  }
  completedEndTagRest.erase(0, 1);
  return true;
}

void TagCommands::autoTypeEndTag(EditView* view) {
  EditDocument* document = view->editDocument();
  RuntimeState* state = appEngineState();
  if (!document || !state) return;
  const int caretOffset = view->cursorOffset();
  const EditPosition caret = editGetCursorPos(view);
  const std::u16string endTag =
      autoTypedEndTag(document->lineText(caret.line), caret.column, state->endTagElements);
  if (endTag.empty()) return;
  // Its own undo step: one undo takes the end tag away and leaves the typed '>'.
  document->beginCompoundEdit();
  document->insert(caretOffset, endTag);
  document->endCompoundEdit();
  editGoToOffset(view, caretOffset, 0);
  view->cancelSelection();
}

void TagCommands::forgetTyping() {
  typedCharacters.clear();
  typingView = nullptr;
}

void TagCommands::noteTypingState(EditView* view) {
  typingView = view;
  typingCaret = view ? view->cursorOffset() : -1;
  typingLength = view && view->editDocument() ? view->editDocument()->charsCount() : -1;
  typingResync = false;
}

void TagCommands::afterViewCommand(EditView* view, int character) {
  if (!view || !view->editDocument()) return;
  const char16_t typed = character > 0xFFFF ? char16_t(0xD800 + ((character - 0x10000) >> 10))
                                            : static_cast<char16_t>(character);
  const int units = character > 0xFFFF ? 2 : 1;
  // What happened since the last typed character: only that character added in the same view
  // keeps the record (after a Backspace, whatever it removed).
  const bool inRow =
      view == typingView && (typingResync || (view->cursorOffset() == typingCaret + units &&
                                              view->editDocument()->charsCount() == typingLength + units));
  if (!inRow) typedCharacters.clear();
  if (typed < 0x20) {
    // A line break or another control character is a command of its own.
    typedCharacters.clear();
    noteTypingState(view);
    return;
  }
  EditorSettings* settings = appSettings();
  if (typed == u'/' && settings && (settings->Flags4 & kAutoCompleteEndTags) &&
      focusedViewOf(frame_.frameWidget()) && !typedCharacters.empty() && typedCharacters.back() == u'<') {
    insertAutoEndTag(view, kEndTagOpenerTyped);
  } else if (typed == u'>' && settings && (settings->Flags3 & kAutoTypeEndTags)) {
    autoTypeEndTag(view);
  }
  typedCharacters += typed;
  noteTypingState(view);
}

// ---- Insert Time/Date ----

void TagCommands::insertDateTimeStamp(int index, QObject* sender) {
  if (index < 0 || index >= 8) return;
  const std::u16string text = stampText(kDateTimeStampItems[index]);
  frame_.insertTextPair(text.c_str(), u"", nullptr, 2);
  frame_.rememberItemForRepeatLast(sender);
}

void TagCommands::showTimeDateCaptions() {
  for (int i = 0; i < 8; ++i) {
    const DateTimeStampItem& item = kDateTimeStampItems[i];
    if (QAction* action = timeDateItems_[i])
      action->setText(QString::fromStdU16String(dateTimeStampCaption(item, stampText(item))));
  }
}

void TagCommands::customizeTimeDateFormats() {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished) return;
  if (EditorSettings* settings = appSettings())
    showDidYouKnowTip(
        nullptr,
        u"Some of the time and date formats can be changed by changing the default time and date "
        u"format strings for the template tool. The appropriate options page will open after this tip "
        u"is closed. See the help for more information about how to change these format picture "
        u"strings.\n\nSome time and date formats are fixed and cannot be changed, like the formats "
        u"below the \"Customize\" option.",
        &settings->TipFlags, 8, 2);
  ::openZarerizuzEngineOptions(reinterpret_cast<intptr_t>(frame_.frameWidget()), 8);
}
