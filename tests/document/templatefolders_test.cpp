// The template folder listing over a temporary folder, the name order, the sorted insertion and
// the reader of a row's link column.
#include <gtest/gtest.h>

#include <QTreeWidgetItem>

#include <filesystem>
#include <string>
#include <vector>

#include "document/sortedpointers.h"
#include "document/templatefolders.h"
#include "tests/app/widgettestapp.h"
#include "tests/support/testsupport.h"

namespace {

using orvane::test::TempDir;
using orvane::test::writeFileBytes;

std::vector<std::u16string> names(const PointerArrayManagerT<StrStoreExW>& list) {
  std::vector<std::u16string> out;
  for (uint32_t i = 0; i < list.inarray; ++i) out.push_back(list.items[i]->text.toU16String());
  return out;
}

StrStoreW patternOf(const std::filesystem::path& folder, const char* tail) {
  return StrStoreW(QString::fromStdString(folder.string() + tail).toStdU16String());
}

TEST(ListFolderFiles, ListsTemplatesSortedWithoutCase) {
  TempDir dir;
  for (const char* name : {"b.txt", "A.TXT", "c.txt", "readme.TXT", "notes.txtx", "image.png", ".txt"})
    writeFileBytes(dir / name, "x");
  std::filesystem::create_directory(dir / "x.txt");
  std::filesystem::create_directory(dir / "real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "linked.txt");
  std::filesystem::create_directory(dir / "More");
  writeFileBytes(dir / "More" / "Zed.txt", "x");
  writeFileBytes(dir / "More" / "alpha.txt", "x");

  PointerArrayManagerT<StrStoreExW> list(true);
  listFolderFiles(&list, patternOf(dir.path(), "/*.txt"));
  EXPECT_EQ(names(list), (std::vector<std::u16string>{u"A", u"b", u"c", u"readme"}));
  // The caller empties the list between folders; nothing is removed here.
  listFolderFiles(&list, patternOf(dir.path(), "/More/*.txt"));
  EXPECT_EQ(names(list), (std::vector<std::u16string>{u"A", u"alpha", u"b", u"c", u"readme", u"Zed"}));
}

TEST(ListFolderFiles, AddsNothingForAMissingOrEmptyFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir / "empty");
  PointerArrayManagerT<StrStoreExW> list(true);
  listFolderFiles(&list, patternOf(dir.path(), "/empty/*.txt"));
  listFolderFiles(&list, patternOf(dir.path(), "/missing/*.txt"));
  listFolderFiles(&list, StrStoreW(u""));
  listFolderFiles(nullptr, patternOf(dir.path(), "/*.txt"));
  EXPECT_EQ(list.inarray, 0u);
}

TEST(InsertSortedPointer, PlacesEqualItemsFirstAndAppendsWithoutAComparison) {
  PointerArrayManagerT<StrStoreExW> list(true);
  auto make = [](const char16_t* text) {
    auto* item = new StrStoreExW();
    item->text.setString(text);
    return item;
  };
  EXPECT_EQ(insertSortedPointer(&list, make(u"m"), &compareFileNames), 0);
  EXPECT_EQ(insertSortedPointer(&list, make(u"b"), &compareFileNames), 0);
  StrStoreExW* upper = make(u"M");
  EXPECT_EQ(insertSortedPointer(&list, upper, &compareFileNames), 1);
  EXPECT_EQ(list.items[1], upper);
  EXPECT_EQ(insertSortedPointer(&list, make(u"a"), nullptr), 3);
  EXPECT_EQ(insertSortedPointer<StrStoreExW>(&list, nullptr, &compareFileNames), -1);
  EXPECT_EQ(list.inarray, 4u);
  for (int i = 0; i < 30; ++i) insertSortedPointer(&list, make(u"z"), &compareFileNames);
  EXPECT_EQ(list.inarray, 34u);

  StrStoreExW empty, a;
  a.text.setString(u"a");
  EXPECT_LT(compareFileNames(&empty, &a), 0);
  EXPECT_EQ(compareFileNames(nullptr, &empty), 0);
}

TEST(GetListItemSubText, ReadsTheThirdColumnOnlyWithFlagOne) {
  QTreeWidgetItem row(QStringList{QStringLiteral("1"), QStringLiteral("a.html"), QStringLiteral("https://x.test/")});
  StrStoreW text(u"before");
  getListItemSubText(&text, nullptr, 1);
  EXPECT_EQ(text.view(), u"before");
  getListItemSubText(&text, &row, 0);
  EXPECT_EQ(text.view(), u"before");
  getListItemSubText(&text, &row, 1);
  EXPECT_EQ(text.view(), u"https://x.test/");
  QTreeWidgetItem shortRow(QStringList{QStringLiteral("1")});
  getListItemSubText(&text, &shortRow, 1);
  EXPECT_EQ(text.view(), u"");
}

}  // namespace
