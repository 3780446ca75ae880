// The file type dialog offscreen over one file-type entry: texts back exactly as typed, the
// highlighting bit from its box, the live-spelling bit and every other bit unchanged, Cancel
// leaving the entry, and the width of a widened dialog used by the next one of the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/filetypes.h"
#include "editor/filetypedialog.h"
#include "tests/app/appfakes.h"

namespace orvane::test {
namespace {

FileTypeEntry htmlEntry(uint32_t flags) {
  FileTypeEntry entry;
  entry.fileType = 1;
  entry.description.setString(u"HTML");
  entry.name.setString(u"HTML");
  entry.fileExtensions.setString(u"htm,html");
  entry.delimiters.setString(u"<>");
  entry.parserFlags = flags;
  return entry;
}

// Edits the entry in a dialog: act fills the boxes, then OK (or Cancel) closes it.
int edit(QWidget* owner, FileTypeEntry* entry, const std::function<void(FileTypeDialog&)>& act, bool ok) {
  FileTypeDialog dialog(owner);
  dialog.setFileTypeEntry(entry);
  QTimer::singleShot(0, [&] {
    act(dialog);
    (ok ? dialog.OKBtn : dialog.CancelBtn)->click();
  });
  return dialog.exec();
}

TEST(EditParserDialogTest, EditsTheEntryInPlaceOnOkOnly) {
  qtApp();
  QWidget owner;
  struct Case {
    const char* what;
    uint32_t flags;
    QString extensions;
    bool highlight;
    bool ok;
    std::u16string wantExtensions;
    uint32_t wantFlags;
  };
  const Case cases[] = {
      {"typed with spaces and dots", 0x7FFF0005, QStringLiteral("htm, .html"), true, true, u"htm, .html", 0x7FFF0005},
      {"empty list, highlighting off", 0x7FFF0005, QString(), false, true, u"", 0x7FFF0004},
      {"highlighting on, no live spelling", 0x10, QStringLiteral("xhtml"), true, true, u"xhtml", 0x11},
      {"canceled", 0x7FFF0001, QStringLiteral("css"), false, false, u"htm,html", 0x7FFF0001},
  };
  for (const Case& c : cases) {
    FileTypeEntry entry = htmlEntry(c.flags);
    QString caption;
    bool liveSpellingShown = true;
    const int result = edit(&owner, &entry, [&](FileTypeDialog& dialog) {
      caption = dialog.windowTitle();
      liveSpellingShown = dialog.LiveSpellCheckBox->isVisible();
      EXPECT_EQ(dialog.FileExtEdit->text(), QStringLiteral("htm,html")) << c.what;
      EXPECT_EQ(dialog.EnableParserCheckBox->isChecked(), (c.flags & 1) != 0) << c.what;
      dialog.FileExtEdit->setText(c.extensions);
      dialog.DelimitersEdit->setText(QStringLiteral(" ;, "));
      dialog.EnableParserCheckBox->setChecked(c.highlight);
    }, c.ok);
    EXPECT_EQ(result, c.ok ? QDialog::Accepted : QDialog::Rejected) << c.what;
    EXPECT_EQ(caption, QStringLiteral("Edit Options for HTML Documents")) << c.what;
    EXPECT_FALSE(liveSpellingShown) << c.what;
    EXPECT_EQ(entry.fileExtensions.toU16String(), c.wantExtensions) << c.what;
    EXPECT_EQ(entry.delimiters.toU16String(), c.ok ? u" ;, " : u"<>") << c.what;
    EXPECT_EQ(entry.parserFlags, c.wantFlags) << c.what;
    EXPECT_EQ(entry.description.toU16String(), u"HTML") << c.what;
  }
}

TEST(EditParserDialogTest, WidthRememberedForTheRunHeightFixed) {
  qtApp();
  QWidget owner;
  {
    FileTypeDialog first(&owner);
    EXPECT_EQ(first.minimumHeight(), first.maximumHeight());
    EXPECT_GE(first.height(), first.sizeHint().height());
    EXPECT_EQ(first.minimumWidth(), 400);
    first.resize(300, 500);  // hidden: not remembered, and never narrower than 400
    EXPECT_EQ(first.width(), 400);
    EXPECT_EQ(FileTypeDialog::rememberedWidth(), 0);
    first.show();
    first.resize(640, 500);
    EXPECT_EQ(first.height(), first.minimumHeight());
  }
  EXPECT_EQ(FileTypeDialog::rememberedWidth(), 640);
  FileTypeDialog second(&owner);
  EXPECT_EQ(second.width(), 640);
}

}  // namespace
}  // namespace orvane::test
