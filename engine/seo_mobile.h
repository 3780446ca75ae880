// The SEO and mobile rules of HTML runs, each with its message id, category, flag bit and program flag
// (the shipped configuration describes the program flags), and the explanation sentences that extended
// messages (1001 0x200) append to the texts of our ids and of the libtidy codes we explain.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "results.h"
#include "scan.h"

namespace qelengine {

inline constexpr int32_t kIdSeoNoTitle = 105001;
inline constexpr int32_t kIdSeoLongTitle = 105002;
inline constexpr int32_t kIdSeoNoDescription = 105003;
inline constexpr int32_t kIdSeoLongDescription = 105004;
inline constexpr int32_t kIdSeoSeveralH1 = 105005;
inline constexpr int32_t kIdSeoNoIndex = 105006;
inline constexpr int32_t kIdMobileNoViewport = 106001;
inline constexpr int32_t kIdMobileFixedWidth = 106002;

// The program flag of a rule is its id's last three digits plus 500 (SEO) or 600 (mobile): 501-506, 601-602.
int32_t programFlagOf(int32_t id);

inline constexpr int32_t kMaxTitleLength = 70;
inline constexpr int32_t kMaxDescriptionLength = 160;

struct SeoMobileSettings {
  bool seo = false;     // 1034 0x20000
  bool mobile = false;  // 1040 0x10000
};

void checkSeoMobile(const SourceText& source, const ScanResult& scan, const std::vector<QString>& responseHeaders,
                    const SeoMobileSettings& settings, std::vector<Message>& out);

// The explanation sentence of a message id; empty for ids without one.
QString explanationOf(int32_t id);

// Extended messages: the explanation of each message's id is appended to its text; the short text stays
// what 12006 answers, so the message is disabled by it either way.
void extendMessageTexts(std::vector<Message>& messages);

}  // namespace qelengine
