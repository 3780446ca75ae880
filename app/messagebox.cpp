#include "app/messagebox.h"

#include <atomic>

#include "app/debuglog.h"
#include "app/editorapplication.h"

namespace {

std::atomic<MessageBoxPresenter*> gPresenter{nullptr};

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

void setMessageBoxPresenter(MessageBoxPresenter* presenter) { gPresenter = presenter; }
MessageBoxPresenter* messageBoxPresenter() { return gPresenter; }

int QZTaskDialogMBW(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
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
  MessageBoxPresenter* presenter = gPresenter;
  return presenter ? presenter->present(owner, content, caption, type, instruction, request) : mb::kIdCancel;
}
