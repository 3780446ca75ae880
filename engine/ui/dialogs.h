// The engine's own windows (options window, configuration editor, spelling options, About box,
// questions, the Tidy dialog, the configuration file dialogs) and its display requests (web pages,
// files, help topics). The only code of the engine that uses Qt Widgets; the entry points call it.
//
// Every window is shown on the application's GUI thread only: called on another thread, or in a process
// without a QApplication, a window answers "cancelled" and shows nothing. Dialog mode 1 (key 16900)
// accepts and mode 2 cancels every window without showing it; display requests are then recorded
// (16901, 17900) instead of opened.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace qelengine {

struct ConfigurationHandle;
struct TidyProfile;
struct TidyProfiles;

namespace ui {

// QELOpenZarerizuzOptions: 1 when something changed (the handle's options are then stored), else 0.
int32_t openOptionsWindow(intptr_t owner, const std::shared_ptr<ConfigurationHandle>& h, int32_t page);
// QELOpenConfigurationEditor on page 0 or 4: 1 when something changed, 0 when not; -1 when the handle
// has no configuration that can be edited.
int32_t openConfigurationEditor(intptr_t owner, const std::shared_ptr<ConfigurationHandle>& h, int32_t page);

// QELHTMLConfiguration 0x10, 0x80, 0x8000 and 0x10000: the file dialogs of save as, load, export and
// import of the program flags; 0 when done or cancelled, -1 when the file could not be used (said).
int32_t configurationFileDialog(intptr_t owner, const std::shared_ptr<ConfigurationHandle>& h, uint32_t operation);
// QELHTMLConfiguration 0x40004: non-zero when the configuration was reset, 0 when cancelled.
int32_t resetQuestion(intptr_t owner, const std::shared_ptr<ConfigurationHandle>& h);
// QELHTMLConfiguration 0x100: 1 declines the exit (Cancel), 0 lets it go on.
int32_t exitPrompt(intptr_t owner, const std::shared_ptr<ConfigurationHandle>& h);

// QELSpellCheckW(31000): the spelling options; returns when closed.
int32_t spellingOptions(intptr_t owner);

// QELDisplayMessage 34000, 34001 and 34003.
int32_t displayMessage(intptr_t owner, int32_t message, int32_t options);
// QELDisplayHelp 35000: the help of a program flag.
int32_t programFlagHelp(intptr_t owner, intptr_t number, int32_t options);
// QELDisplayHelpW 35001 and 35002; from another thread the request is queued to the GUI thread.
int32_t displayRequest(int32_t request, const QString& text, int32_t options);

// Tool 12's dialog before a run: Run (with `chosen` the profile to run with, made from the selected
// one and the main options of the dialog), Cancelled, or NotShown where no dialog can be shown (the
// tool then runs as 13).
enum class TidyChoice { Run, Cancelled, NotShown };
TidyChoice tidyDialog(intptr_t owner, const TidyProfiles& profiles, const QString& currentProfile,
                      const std::vector<QString>& lines, TidyProfile* chosen);

}  // namespace ui
}  // namespace qelengine
