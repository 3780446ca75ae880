// The clipboard monitor's judgement of a copied text: whether it is a checkable document (an HTML
// document type declaration, a watched start tag, or the program's clip tag "<qelclip" or
// "<orvclip" with the page's address), what the status bar says about it, and what is opened.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class StrStoreW;

struct ClipboardJudgement {
  std::vector<std::u16string> statusTexts;  // in the order they are shown (none: silent)
  bool open = false;                        // a document is to be opened
  std::u16string text;                      // its text
  std::u16string address;                   // the page address a clip tag gave (empty: none)
};

// Option bits of the editor options' flag word that the monitor reads.
constexpr uint32_t kClipboardWatch = 0x1000;
constexpr uint32_t kClipboardValidate = 0x2000;
constexpr uint32_t kClipboardForeground = 0x4000;
constexpr uint32_t kClipboardClipTagsOnly = 0x8000;

// Judges a clipboard text by the option bits (only kClipboardClipTagsOnly matters here) and the
// watched-tag test. Linear in the length of the text.
ClipboardJudgement judgeClipboardText(std::u16string_view text, uint32_t optionFlags,
                                      const std::function<bool(const StrStoreW& tag)>& isWatchedTag);
