#include "app/messagebox.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <atomic>

#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/taskdialog.h"
#include "core/shellopen.h"

namespace {

std::atomic<MessageBoxPresenter*> gPresenter{nullptr};
std::atomic<bool> gCreationFails{false};

std::u16string textOf(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }
std::u16string textOf(const StrStoreW* text) { return text ? text->toU16String() : std::u16string(); }
bool hasText(const StrStoreW* text) { return text && text->length > 0; }

// The common buttons of a type word's low four bits, in the order shown.
std::vector<int> commonButtons(unsigned type) {
  switch (type & 0xF) {
    case mb::kOk:
      return {mb::kIdOk};
    case mb::kOkCancel:
      return {mb::kIdOk, mb::kIdCancel};
    case mb::kAbortRetryIgnore:
    case mb::kRetryCancel:
    case mb::kCancelTryContinue:
      return {mb::kIdRetry, mb::kIdCancel};
    case mb::kYesNoCancel:
      return {mb::kIdYes, mb::kIdNo, mb::kIdCancel};
    case mb::kYesNo:
      return {mb::kIdYes, mb::kIdNo};
    default:
      return {};
  }
}

const char16_t* commonCaption(int id) {
  switch (id) {
    case mb::kIdOk:
      return u"OK";
    case mb::kIdCancel:
      return u"Cancel";
    case mb::kIdRetry:
      return u"&Retry";
    case mb::kIdYes:
      return u"&Yes";
    default:
      return u"&No";
  }
}

// What the ordinary and the input box share: default button, footer and expanded text with
// their once marks, common buttons, icon, title, instruction (with its once mark) and content.
void fillCommon(MessageBoxModel& model, std::vector<std::u16string>& customCaptions, const char16_t* content,
                const char16_t* caption, unsigned type, const char16_t* instruction, MessageBoxRequest* request) {
  if (request) {
    if (request->buttons)
      for (uint32_t i = 0; i < request->buttons->inarray; ++i)
        if (request->buttons->items[i]) customCaptions.push_back(request->buttons->items[i]->text.toU16String());
    for (size_t i = 0; i < customCaptions.size(); ++i)
      model.buttons.push_back({mb::kIdFirstCustom + int(i), customCaptions[i], true});
    if (request->defaultButton >= 0) model.defaultButtonId = request->defaultButton;
    if (hasText(request->footerText)) {
      model.footer = textOf(request->footerText);
      model.footerIcon = request->footerIcon;
      if (request->flags & MessageBoxRequest::kFooterOnce) {
        request->footerText->setString(u"");
        request->flags &= ~MessageBoxRequest::kFooterOnce;
      }
    }
    if (hasText(request->expandedText)) {
      model.expandedText = textOf(request->expandedText);
      model.moreText = hasText(request->moreButtonText) ? textOf(request->moreButtonText) : u"More...";
      model.lessText = hasText(request->lessButtonText) ? textOf(request->lessButtonText) : u"Less...";
      if (request->flags & MessageBoxRequest::kExpandedOnce) {
        request->expandedText->setString(u"");
        request->flags &= ~MessageBoxRequest::kExpandedOnce;
      }
    }
  }
  std::vector<int> common = commonButtons(type);
  const uint32_t flags = request ? request->flags : 0;
  if ((flags & MessageBoxRequest::kAddCancel) &&
      std::find(common.begin(), common.end(), mb::kIdCancel) == common.end())
    common.push_back(mb::kIdCancel);
  if (flags & MessageBoxRequest::kRemoveOk) common.erase(std::remove(common.begin(), common.end(), mb::kIdOk), common.end());
  for (int id : common) model.buttons.push_back({id, commonCaption(id), false});
  // The dialog's first button is what a default of 0 names.
  if (model.defaultButtonId == 0 && !model.buttons.empty()) model.defaultButtonId = model.buttons.front().id;

  const unsigned icon = type & 0xF0;
  model.icon = (icon >= 0x10 && icon <= 0x40) ? icon : 0;
  model.title = textOf(caption);
  if (request && request->instruction.length > 0) {
    model.instruction = request->instruction.toU16String();
    if (request->flags & MessageBoxRequest::kInstructionOnce) {
      request->instruction.setString(u"");
      request->flags &= ~MessageBoxRequest::kInstructionOnce;
    }
  } else {
    model.instruction = instruction ? textOf(instruction) : textOf(caption);
  }
  model.content = textOf(content);

  const bool onlyOk = common == std::vector<int>{mb::kIdOk};
  const bool yesNo = common == std::vector<int>{mb::kIdYes, mb::kIdNo};
  const bool cancel = std::find(common.begin(), common.end(), mb::kIdCancel) != common.end();
  model.allowCancel = onlyOk || yesNo || cancel;
  model.escapeAnswer = mb::kIdCancel;
}

// Replaces *slot's text (the store is created when absent; null empties it).
void setOwnedText(StrStoreW*& slot, const char16_t* text) {
  if (!slot) slot = new StrStoreW(0, size_t(0));
  slot->setString(text ? text : u"");
}

template <class T>
void release(T*& p) {
  delete p;
  p = nullptr;
}

}  // namespace

MessageBoxRequest::~MessageBoxRequest() { destroyMessageBoxRequest(this); }

void destroyMessageBoxRequest(MessageBoxRequest* request) {
  if (!request) return;
  release(request->moreButtonText);
  release(request->lessButtonText);
  release(request->expandedText);
  release(request->footerText);
  release(request->inputText);
  release(request->buttons);
  release(request->verificationText);
  request->instruction.setString(nullptr);
}

void MessageBoxRequest::addButton(const char16_t* caption) {
  if (!caption || !*caption) return;
  if (!buttons) buttons = new StringArrayStoreW;
  buttons->addStringEx2(caption, StringArrayStoreW::kPtrText, nullptr,
                        StringArrayStoreW::kAddAtEnd | StringArrayStoreW::kAddNoMaxCount);
}

void MessageBoxRequest::setExpandedText(const char16_t* text, int textFlags) {
  setOwnedText(expandedText, text);
  if (textFlags & 0x1) flags |= kExpandedOnce;
  if (textFlags & 0x2) flags |= kLinks;
}

void MessageBoxRequest::setFooterInfo(const char16_t* text, int textFlags) {
  setOwnedText(footerText, text);
  footerIcon = kFooterInformation;
  if (textFlags & 0x1) flags |= kFooterOnce;
  if (textFlags & 0x2) flags |= kLinks;
}

void MessageBoxRequest::setFooterWarning(const char16_t* text, int textFlags) {
  setFooterInfo(text, textFlags);
  footerIcon = kFooterWarning;
}

void MessageBoxRequest::setUnsavedChangesFooter(int which) {
  if (which != 1) return;
  setOwnedText(footerText, u"Changes will be lost if not saved.");
  footerIcon = kFooterWarning;
}

MessageBoxModel buildMessageBoxModel(const char16_t* content, const char16_t* caption, unsigned type,
                                     const char16_t* instruction, MessageBoxRequest* request) {
  MessageBoxModel model;
  std::vector<std::u16string> customCaptions;
  if (request && request->inputType != MessageBoxRequest::kInputNone) {
    // An input box: no button sets and no options.
    model.input = true;
    model.inputType = request->inputType;
    model.inputText = textOf(request->inputText);
    fillCommon(model, customCaptions, content, caption, type, instruction, request);
    // Escape and the close button answer Cancel where there is one to answer for them.
    model.allowCancel = std::any_of(model.buttons.begin(), model.buttons.end(),
                                    [](const MessageBoxModel::Button& b) { return b.id == mb::kIdCancel; });
    model.escapeAnswer = mb::kIdCancel;
    return model;
  }
  if (request) {
    if (request->flags & MessageBoxRequest::kSaveSet) {
      customCaptions.insert(customCaptions.end(), {u"&Save", u"Do&n't Save"});
      request->defaultButton = 0;
      request->flags |= MessageBoxRequest::kRemoveOk;
      if (!(request->flags & MessageBoxRequest::kNoSetCancel)) request->flags |= MessageBoxRequest::kAddCancel;
    }
    if (request->flags & MessageBoxRequest::kReloadSet) {
      customCaptions.insert(customCaptions.end(), {u"&Reload", u"Do&n't Reload"});
      if (request->flags & MessageBoxRequest::kReloadAll) customCaptions.push_back(u"Reload &All");
      request->defaultButton = mb::kIdFirstCustom;
      request->flags |= MessageBoxRequest::kRemoveOk;
      if (!(request->flags & MessageBoxRequest::kNoSetCancel)) request->flags |= MessageBoxRequest::kAddCancel;
    }
    if (hasText(request->verificationText)) model.verificationText = textOf(request->verificationText);
  }
  fillCommon(model, customCaptions, content, caption, type, instruction, request);
  const uint32_t flags = request ? request->flags : 0;
  model.links = flags & MessageBoxRequest::kLinks;
  model.marquee = flags & MessageBoxRequest::kMarquee;
  model.commandLinks = flags & MessageBoxRequest::kCommandLinks;
  model.verifyTicked = flags & MessageBoxRequest::kVerifyTicked;
  if (request) {
    if (model.verifyTicked)
      request->verifyState |= 1u;
    else
      request->verifyState &= ~1u;
  }
  return model;
}

std::u16string displayText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 2 < text.size() && text[i + 1] == u'\\' && text[i + 2] == u'n') {
      out += u"\\n";
      i += 2;
    } else if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
      out += u'\n';
      i += 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::u16string plainMessageBoxText(const char16_t* content, const MessageBoxRequest* request) {
  std::u16string text = textOf(content);
  if (request && hasText(request->footerText)) {
    text += u"\n\n";
    if (request->footerIcon == MessageBoxRequest::kFooterError) text += u"ERROR! ";
    if (request->footerIcon == MessageBoxRequest::kFooterWarning) text += u"WARNING! ";
    text += textOf(request->footerText);
  }
  return text;
}

void onTaskDialogHyperlinkClick(const char16_t* link) {
  const QString text = QString::fromUtf16(link ? link : u"").trimmed();
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative()) return;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
    return;
  openDocumentWithShell(0, reinterpret_cast<const char16_t*>(text.utf16()), 0);
}

void onTaskDialogVerifyClick(MessageBoxRequest* request, bool ticked) {
  if (!request) return;
  if (ticked)
    request->verifyState |= 1u;
  else
    request->verifyState &= ~1u;
}

void setTaskDialogCreationFailsForTesting(bool fails) { gCreationFails = fails; }

namespace {

QWidget* ownerWindowOf(QWidget* owner, const MessageBoxRequest* request) {
  QWidget* window = owner ? owner->window() : nullptr;
  if (request && request->useOwnerWindow) window = request->ownerWindow;
  return window;
}

int showFallback(QWidget* ownerWindow, const char16_t* content, const char16_t* caption, unsigned type,
                 const MessageBoxRequest* request) {
  showPlainMessageBox(ownerWindow, u"The message box could not be made: its message follows in a plain box.", u"Orvane: Error", mb::kErrorBox,
                      nullptr);
  return showPlainMessageBox(ownerWindow, content, caption, type, request);
}

}  // namespace

int showInputTaskDialog(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
                        const char16_t* instruction, MessageBoxRequest* request) {
  QWidget* window = ownerWindowOf(owner, request);
  if (gCreationFails) return showFallback(window, content, caption, type, request);
  MessageBoxModel model = buildMessageBoxModel(content, caption, type, instruction, request);
  // On the heap under its owner's window, watched: see presentTaskDialog.
  QPointer<TaskDialog> dialog = new TaskDialog(model, owner ? owner->window() : window, request);
  int result = dialog->exec();
  std::u16string typed;
  if (dialog) {
    typed = dialog->inputText();
    delete dialog.data();
  } else {
    result = model.escapeAnswer;
  }
  if (request) {
    if (!request->inputText) request->inputText = new StrStoreW(0, size_t(0));
    request->inputText->setStringAndStringLength(typed.c_str(), static_cast<int>(typed.size()));
  }
  return result;
}

namespace {

// Shows a box on the GUI thread (the input box, or the plain fallback when a box cannot be made)
// and gives back the button pressed and whether the check box was ticked.
int presentTaskDialog(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
                      const char16_t* instruction, MessageBoxRequest* request) {
  if (request && request->inputType != MessageBoxRequest::kInputNone)
    return showInputTaskDialog(owner, content, caption, type, instruction, request);
  QWidget* window = ownerWindowOf(owner, request);
  if (gCreationFails) return showFallback(window, content, caption, type, request);
  MessageBoxModel model = buildMessageBoxModel(content, caption, type, instruction, request);
  const bool showedCheckBox = !model.verificationText.empty();
  // The box lives on the heap as a child of its owner's window, and is watched: when that window
  // is deleted while the box is open (a progress window closed meanwhile), Qt deletes the box with
  // it, exec() returns, and the box counts as backed out of (its escape answer); nothing here
  // touches it or the window after they went.
  QPointer<QWidget> windowGuard(window);
  QPointer<TaskDialog> dialog = new TaskDialog(model, owner ? owner->window() : window, request);
  int result = dialog->exec();
  bool answered = false;
  bool ticked = false;
  if (dialog) {
    answered = true;
    ticked = dialog->verificationTicked();
    delete dialog.data();
  } else {
    result = model.escapeAnswer;
  }
  if (request && showedCheckBox && answered) {
    if (ticked)
      request->flags |= MessageBoxRequest::kVerifyTicked;
    else
      request->flags &= ~MessageBoxRequest::kVerifyTicked;
  }
  if (windowGuard) windowGuard->setFocus();
  return result;
}

}  // namespace

void setMessageBoxPresenter(MessageBoxPresenter* presenter) { gPresenter = presenter; }
MessageBoxPresenter* messageBoxPresenter() { return gPresenter; }

int showMessageBox(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
                   const char16_t* instruction, MessageBoxRequest* request) {
  EditorApplication* app = editorApplication;
  if (app && (app->flags & EditorApplication::kDebugLogOn)) {
    StrStoreW line(u"QZTaskDialogMBW(): ");
    if (instruction) line += instruction;
    line += u" : ";
    if (content) line += content;
    line.keepPrintable();
    writeDebugLog(app, line.c_str());
  }
  auto show = [&]() -> int {
    MessageBoxPresenter* presenter = gPresenter;
    return presenter ? presenter->present(owner, content, caption, type, instruction, request)
                     : presentTaskDialog(owner, content, caption, type, instruction, request);
  };
  QCoreApplication* qtApp = QCoreApplication::instance();
  if (qtApp && QThread::currentThread() != qtApp->thread()) {
    // A box asked for by a worker is shown by the GUI thread; the worker waits for the answer.
    int result = mb::kIdCancel;
    QMetaObject::invokeMethod(qtApp, [&] { result = show(); }, Qt::BlockingQueuedConnection);
    return result;
  }
  return show();
}
