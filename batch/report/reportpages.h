// The page model of a batch report: the codes that name its pages, and the default style sheet
// that every page without an external one carries inline.
#pragma once

#include <cstdint>
#include <string>

namespace report_page {
inline constexpr int kOneFile = -1;       // the whole report as one file
inline constexpr int kMain = 0;           // the main summary page of a multiple page report
inline constexpr int kMasterLink = -2;    // "_MLR"
inline constexpr int kImportant = -3;     // "_imsgs"
inline constexpr int kDuplicateTitles = -4;        // "_DPT"
inline constexpr int kDuplicateDescriptions = -5;  // "_DMD"
inline constexpr int kByMessage = -6;     // "_bymsg"
}  // namespace report_page

// The default style block of a report page, 74 lines each ended by a line feed.
extern const char16_t* const kDefaultReportStyle;

// A number in decimal, as the report pages and the job's log lines write counts.
std::u16string reportDecimal(int64_t value);

class BatchJob;
// The paragraph that says the run's link check was stopped and how far it came ("N of M links
// checked"); empty when it was not stopped.
std::u16string linkCheckStoppedParagraph(const BatchJob& job);

class StrStoreW;
// out = the report form of a message text: escaped (double quotes kept), its web addresses linked
// to open in a new window, with flag 0x02 the identifier suffix, invalid characters replaced. The
// same steps as the message table of a target's section.
void formatReportMessageText(StrStoreW& out, const StrStoreW& text, int32_t messageId, uint32_t flags);
