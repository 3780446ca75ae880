// The program's one message-box function, showMessageBox, and the request record that carries a
// box's optional extras (instruction override, expanded text, footer, custom buttons, verification
// box, input field, owner window). The box itself is shown by the installed MessageBoxPresenter:
// our task dialog in the program, a recording fake in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// What one box shows, worked out from the type word and the request before the box is shown. Building
// it makes the request's changes: the save and reload sets' flags, the once-only texts emptied, the
// verification state taken from the flags.
struct MessageBoxModel {
  struct Button {
    int id;
    std::u16string caption;
    bool custom;
  };
  std::vector<Button> buttons;  // custom buttons in order, then the common buttons
  int defaultButtonId = -1;     // -1: the dialog's own default
  bool allowCancel = false;     // Escape and the close button close the box
  // What Escape, the close button and a box that went unanswered answer: Cancel (2), which every
  // caller takes as "do nothing"; a box with Yes and No alone answers 2 as well, never No, so that
  // a caller's test for Yes is the only way on to what the question asks.
  int escapeAnswer = mb::kIdCancel;
  unsigned icon = 0;            // 0x10 error, 0x20 question, 0x30 warning, 0x40 information, else 0
  std::u16string title, instruction, content;
  std::u16string footer;
  int32_t footerIcon = 0;
  std::u16string expandedText, moreText, lessText;
  std::u16string verificationText;  // empty: no check box
  bool verifyTicked = false;
  bool links = false, marquee = false, commandLinks = false;
  bool input = false;  // an input box
  uint8_t inputType = MessageBoxRequest::kInputNone;
  std::u16string inputText;
};

MessageBoxModel buildMessageBoxModel(const char16_t* content, const char16_t* caption, unsigned type,
                                     const char16_t* instruction, MessageBoxRequest* request);

// The text of a box as it is shown: a backslash, backslash, n shows as backslash, n; otherwise
// backslash, n breaks the line.
std::u16string displayText(std::u16string_view text);

// The text of the plain fallback box: the content and, after a blank line, the request's footer
// ("ERROR! " or "WARNING! " in front for those footer icons).
std::u16string plainMessageBoxText(const char16_t* content, const MessageBoxRequest* request);

// The plain box used when the task dialog cannot be built: the fallback text with the type's
// buttons; answers the pressed button's id as the message-box convention numbers them.
int showPlainMessageBox(QWidget* ownerWindow, const char16_t* content, const char16_t* caption, unsigned type,
                        const MessageBoxRequest* request);
// The box with an input field (a request whose inputType is not 6); the typed text goes to
// request->inputText.
int showInputTaskDialog(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
                        const char16_t* instruction, MessageBoxRequest* request);
// A link clicked in a box: only http, https and mailto addresses are opened.
void onTaskDialogHyperlinkClick(const char16_t* link);
// The verification check box was clicked: bit 0 of the request's verifyState follows it at once.
void onTaskDialogVerifyClick(MessageBoxRequest* request, bool ticked);

// For tests: makes building the task dialog fail, so that boxes take the plain fallback.
void setTaskDialogCreationFailsForTesting(bool fails);

// The one message box of the program. Writes the box to the debug log while it is on, then shows it
// through the presenter (on the GUI thread, also when asked on another thread).
int showMessageBox(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
                   const char16_t* instruction, MessageBoxRequest* request);
