// The program's one message-box function, QZTaskDialogMBW, and the request record that carries a
// box's optional extras (instruction override, expanded text, footer, custom buttons, verification
// box, input field, owner window). The box itself is shown by the installed MessageBoxPresenter:
// our task dialog in the program, a recording fake in tests.
#pragma once

#include <cstdint>

#include "core/stringarraystorew.h"
#include "core/strstorew.h"

class QWidget;

// Type words in the message-box convention.
namespace mb {
constexpr unsigned kOk = 0x0, kOkCancel = 0x1, kAbortRetryIgnore = 0x2, kYesNoCancel = 0x3, kYesNo = 0x4,
                   kRetryCancel = 0x5, kCancelTryContinue = 0x6;
constexpr unsigned kIconError = 0x10, kIconQuestion = 0x20, kIconWarning = 0x30, kIconInformation = 0x40;
constexpr unsigned kSetForeground = 0x10000;
constexpr unsigned kErrorBox = kIconError | kSetForeground;               // 0x10010
constexpr unsigned kQuestionBox = kYesNo | kIconQuestion | kSetForeground;  // 0x10024
constexpr unsigned kInformationBox = kIconInformation | kSetForeground;    // 0x10040
// Result ids.
constexpr int kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6, kIdNo = 7,
              kIdTryAgain = 10, kIdContinue = 11, kIdFirstCustom = 100;
}  // namespace mb

struct MessageBoxRequest {
  // Bits of flags.
  static constexpr uint32_t kLinks = 0x0001;
  static constexpr uint32_t kMarquee = 0x0002;
  static constexpr uint32_t kCommandLinks = 0x0004;
  static constexpr uint32_t kAddCancel = 0x0008;
  static constexpr uint32_t kRemoveOk = 0x0010;
  static constexpr uint32_t kInstructionOnce = 0x0020;
  static constexpr uint32_t kFooterOnce = 0x0040;
  static constexpr uint32_t kExpandedOnce = 0x0080;
  static constexpr uint32_t kVerifyTicked = 0x0100;
  static constexpr uint32_t kSaveSet = 0x0200;
  static constexpr uint32_t kNoSetCancel = 0x0400;
  static constexpr uint32_t kReloadSet = 0x0800;
  static constexpr uint32_t kReloadAll = 0x1000;
  // Footer icons.
  static constexpr int32_t kFooterNone = 0, kFooterWarning = 1, kFooterQuestion = 2, kFooterError = 3,
                           kFooterInformation = 4, kFooterShield = 5;
  // Input kinds.
  static constexpr uint8_t kInputEdit = 0, kInputMemo = 1, kInputComboEdit = 2, kInputComboList = 3,
                           kInputDate = 4, kInputCustom = 5, kInputNone = 6, kInputTime = 7, kInputPassword = 8;

  StrStoreW instruction{0, size_t(0)};
  StrStoreW* moreButtonText = nullptr;
  StrStoreW* lessButtonText = nullptr;
  StrStoreW* expandedText = nullptr;
  StrStoreW* footerText = nullptr;
  StrStoreW* inputText = nullptr;
  StringArrayStoreW* buttons = nullptr;
  uint32_t flags = 0;
  int32_t defaultButton = -1;
  int32_t footerIcon = 0;
  uint32_t verifyState = 0;
  uint8_t inputType = kInputNone;
  StrStoreW* verificationText = nullptr;
  QWidget* ownerWindow = nullptr;
  uint8_t useOwnerWindow = 0;

  MessageBoxRequest() = default;
  MessageBoxRequest(const MessageBoxRequest&) = delete;
  MessageBoxRequest& operator=(const MessageBoxRequest&) = delete;
  ~MessageBoxRequest();

  // A copy of caption is appended to the custom buttons; null or empty adds nothing.
  void addButton(const char16_t* caption);
  // flags 0x1: shown once; 0x2: links allowed.
  void setExpandedText(const char16_t* text, int flags);
  void setFooterInfo(const char16_t* text, int flags);
  void setFooterWarning(const char16_t* text, int flags);
  // which 1: "Changes will be lost if not saved." with the warning icon; other values do nothing.
  void setUnsavedChangesFooter(int which);
};

// Releases what the request owns; the request itself lives on with no extras.
void destroyMessageBoxRequest(MessageBoxRequest* request);

// Shows one box and answers the pressed button's id. Installed by the GUI side.
class MessageBoxPresenter {
 public:
  virtual ~MessageBoxPresenter() = default;
  virtual int present(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
                      const char16_t* instruction, MessageBoxRequest* request) = 0;
};

// Installs the presenter (null: the program's task dialog); the caller keeps it alive while installed.
void setMessageBoxPresenter(MessageBoxPresenter* presenter);
MessageBoxPresenter* messageBoxPresenter();

// The one message box of the program. Writes the box to the debug log while it is on, then shows it
// through the presenter (on the GUI thread, also when asked on another thread).
int QZTaskDialogMBW(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
                    const char16_t* instruction, MessageBoxRequest* request);
