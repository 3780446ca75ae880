// Target-list files (".lst"): the node form the Batch Wizard writes, the older line form and the
// oldest "File: " list it still reads, and the file steps of the window's open and save commands
// with their boxes. The window reaches in through TargetListFileHost (its file dialogs and the
// owner of the boxes); the members themselves are BatchWizardTargetList's (batchtarget.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>

class QWidget;

// Results of BatchWizardTargetList::loadTargetListFile besides 0.
namespace target_list_load {
inline constexpr int kCannotRead = -2;          // the file cannot be read
inline constexpr int kNoHeader = -3;            // no header line nor an old-format line
inline constexpr int kNoClosingLine = -4;       // the lines end before the closing line
inline constexpr int kOpenBlock = -5;           // the lines end inside a "<TARGET>" or "<OPTIONS>" block
inline constexpr int kOpenRequestBlock = -6;    // a "<FIEC>" block without "</FIEC>"
inline constexpr int kOldFormatBadLine = -7;    // an old-format line without ": "
inline constexpr int kNodeFormUnreadable = -8;  // the node form cannot be read
inline constexpr int kNestedTooDeep = -9;       // the node form nests elements past the reader's limit
inline constexpr int kEmpty = -10;              // the file holds nothing but white space
inline constexpr int kNotATargetList = -11;     // the node form without its root element

// The sentence that refuses a list of kNestedTooDeep (name: the file as the user gave it).
std::u16string nestedTooDeepSentence(const std::u16string& name);
// The sentence that says why a list could not be opened, for any failure of the load (name: the
// file as the user gave it): "The target list "name" cannot be opened: " and the reason in words.
std::u16string failureSentence(int result, const std::u16string& name);
// The sentence that names an entry left out because its target holds a NUL character.
std::u16string nulTargetSentence(std::u16string_view target);
}  // namespace target_list_load

// The version the node form is written with.
inline constexpr int kTargetListFormatVersion = 8;

// How one of the window's file dialogs is to be shown.
struct TargetListDialogSetup {
  std::u16string title;   // empty: the dialog's own
  std::u16string path;    // when not empty, its file and folder are proposed
  std::u16string folder;  // the initial folder when path is empty
};

// What the open and save steps ask of the Batch Wizard window.
class TargetListFileHost {
 public:
  virtual ~TargetListFileHost() = default;
  // Shows the main window's open dialog (save false) or save dialog with the target-list filter;
  // false when cancelled, else name holds the file chosen (possibly empty).
  virtual bool chooseTargetListFile(bool save, const TargetListDialogSetup& setup, std::u16string& name) = 0;
  // The window that owns the boxes (null: none).
  virtual QWidget* boxOwner() = 0;
};
// The window while it exists (null: none; the steps then show no dialog and act as cancelled).
void setTargetListFileHost(TargetListFileHost* host);
TargetListFileHost* targetListFileHost();

// Moves values between the window's option tabs and the option records (mode bit 2: the tabs into
// the records, before a list is written; 0: the records into the tabs, after an open). Installed
// by the option tabs; without them there is nothing to move.
void setTargetListOptionsTransfer(std::function<void(int mode)> transfer);
void transferTargetListOptions(int mode);
