#include "document/templatefolders.h"

#include <QTreeWidgetItem>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "core/charclass.h"
#include "document/sortedpointers.h"
#include "platform/utf8text.h"

namespace {

constexpr std::u16string_view kTemplateEnding = u".txt";

bool endsWithTxt(std::u16string_view name) {
  if (name.size() < kTemplateEnding.size()) return false;
  const std::u16string_view tail = name.substr(name.size() - kTemplateEnding.size());
  for (size_t i = 0; i < tail.size(); ++i)
    if (toLowerCaseUnit(tail[i]) != kTemplateEnding[i]) return false;
  return true;
}

}  // namespace

int compareFileNames(const StrStoreExW* a, const StrStoreExW* b) {
  const std::u16string_view x = a ? a->text.view() : std::u16string_view();
  const std::u16string_view y = b ? b->text.view() : std::u16string_view();
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t p = toLowerCaseUnit(x[i]), q = toLowerCaseUnit(y[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

void listFolderFiles(PointerArrayManagerT<StrStoreExW>* list, const StrStoreW& pattern) {
  if (!list || pattern.length == 0) return;
  const std::u16string_view text = pattern.view();
  const size_t slash = text.rfind(u'/');
  if (slash == std::u16string_view::npos) return;
  const auto folder = orvane::platform::utf16ToUtf8(text.substr(0, slash == 0 ? 1 : slash));
  if (!folder) return;
  std::error_code ec;
  std::filesystem::directory_iterator it(*folder, ec);
  if (ec) return;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::directory_entry& entry = *it;
    const std::u16string name = orvane::platform::utf8ToUtf16(entry.path().filename().string());
    if (name.empty() || !endsWithTxt(name)) continue;
    std::error_code statError;
    if (entry.is_directory(statError)) continue;  // follows links
    const std::u16string_view stem = std::u16string_view(name).substr(0, name.size() - kTemplateEnding.size());
    if (stem.empty()) continue;
    auto item = std::make_unique<StrStoreExW>();
    item->text.setStringAndStringLength(stem.data(), static_cast<int>(stem.size()));
    if (insertSortedPointer(list, item.get(), &compareFileNames) >= 0) item.release();
  }
}

void getListItemSubText(StrStoreW* text, QTreeWidgetItem* item, int flags) {
  if (!text || !item || !(flags & 1)) return;
  const QString column = item->text(2);
  text->setStringAndStringLength(reinterpret_cast<const char16_t*>(column.utf16()), static_cast<int>(column.size()));
}
