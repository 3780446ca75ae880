// The Editor Options dialog over the started main window: its page tree and page requests, every
// option control shown from the live records and edited in the dialog's copies, the clipboard
// enabling rule, and Cancel leaving the live records as they were.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>

#include "app/deferredcommands.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/treehelpers.h"
#include "app/volatileclass.h"
#include "editor/editoroptionsdialog.h"
#include "editor/editoroptionsrows.h"
#include "editor/mainwindow.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

// The settings words' defaults, as the settings record starts.
struct SettingsDefaults {
  uint32_t flags40 = 0x0DC2058F, flags2V45 = 0x3AB70200, flags3 = 0x35FFCBF1, flags4 = 0x3EFFFF00,
           flags5 = 0x7FFFFF01, tipFlags = 0x3FFFFFFF;
};

class EditorOptionsDialogTest : public StartedWindowSuite<TQELQEForm> {
 protected:
  static void SetUpTestSuite() {
    StartedWindowSuite<TQELQEForm>::SetUpTestSuite();
    installEditorOptionsDialog();
  }
  static void TearDownTestSuite() {
    destroyEditorOptionsForm();
    setEditorOptionsFormFactory({});
    StartedWindowSuite<TQELQEForm>::TearDownTestSuite();
  }
  void SetUp() override { resetLiveRecords(); }

  static void resetLiveRecords() {
    appEditorOptions()->assign(EditorOptionsRecord());
    EditorSettings* s = appSettings();
    const SettingsDefaults d;
    s->Flags40 = d.flags40;
    s->Flags2V45 = d.flags2V45;
    s->Flags3 = d.flags3;
    s->Flags4 = d.flags4;
    s->Flags5 = d.flags5;
    s->TipFlags = d.tipFlags;
    s->MaxDocsWithMultilineTabs = 100;
    s->EditorMaxLineLengthToParse = 2000;
    s->ResultsWindowFontName.setString(u"");
  }

  // Opens the dialog through the window (flags as the opener takes them) and runs act inside its
  // modal loop; act closes it (else Cancel does). The dialog's result.
  static int openDialog(int flags, const std::function<void(EditorOptionsDialog*)>& act,
                        QAction* through = nullptr) {
    bool ran = false;
    int result = -1;
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<EditorOptionsDialog*>(editorOptionsForm());
      ASSERT_NE(dialog, nullptr);
      ASSERT_TRUE(dialog->isVisible());
      ran = true;
      act(dialog);
      if (dialog->isVisible()) dialog->CancelBtn->click();
    });
    auto* dialog = dynamic_cast<EditorOptionsDialog*>(editorOptionsForm());
    if (through)
      through->trigger();
    else
      window->showEditorOptions(nullptr, flags);
    dialog = dynamic_cast<EditorOptionsDialog*>(editorOptionsForm());
    if (dialog) result = dialog->result();
    EXPECT_TRUE(ran);
    return result;
  }

  static QString selectedCaption(EditorOptionsDialog* d) {
    QTreeWidgetItem* item = d->EditorOptionsTreeView->currentItem();
    return item ? item->text(0) : QString();
  }
  static QString activeSheet(EditorOptionsDialog* d) {
    QWidget* page = d->activePage();
    return page ? page->objectName() : QString();
  }
  static void selectNode(EditorOptionsDialog* d, const char16_t* caption) {
    ASSERT_NE(selectTreeNodeByText(d->EditorOptionsTreeView, caption), nullptr);
  }
};

TEST_F(EditorOptionsDialogTest, FirstShowingTheBlankEditorPageWithEveryNodeExpanded) {
  // Options > Editor Options opens the program's dialog.
  auto* item = window->findChild<QAction*>(QStringLiteral("OptionsEditorOptions"));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  const int result = openDialog(
      0,
      [](EditorOptionsDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Orvane Editor Options"));
        EXPECT_EQ(selectedCaption(d), QStringLiteral("Editor"));
        EXPECT_EQ(activeSheet(d), QStringLiteral("BlankSheet"));
        EXPECT_EQ(d->EOTopLabel->text(), QStringLiteral("Please select an options page"));
        EXPECT_TRUE(d->activePage()->findChild<QLabel*>() != nullptr);
        int nodes = 0;
        for (QTreeWidgetItemIterator it(d->EditorOptionsTreeView); *it; ++it) {
          ++nodes;
          if ((*it)->childCount()) EXPECT_TRUE((*it)->isExpanded()) << (*it)->text(0).toStdString();
          // No source viewer to set on this desktop: its page is hidden.
          EXPECT_EQ((*it)->isHidden(), (*it)->text(0) == QStringLiteral("Internet Explorer"));
        }
        EXPECT_EQ(nodes, 18);
      },
      item);
  EXPECT_EQ(result, 2);  // Cancel
}

TEST_F(EditorOptionsDialogTest, DefaultsAsTheCaptionsSayAndEachBoxSetsExactlyItsBit) {
  openDialog(0, [](EditorOptionsDialog* d) {
    for (const OptionRow& row : editorOptionRows()) {
      SCOPED_TRACE(row.name);
      const QString caption = QString::fromLatin1(row.caption);
      switch (row.kind) {
        case OptionKind::kCheck: {
          // The caption's default, the row's default and the record's default agree.
          const bool named = caption.contains(QStringLiteral("(default: checked)"));
          EXPECT_EQ(named, row.defaultValue == 1);
          if (!named && caption.contains(QStringLiteral("(default:")))
            EXPECT_TRUE(caption.contains(QStringLiteral("(default: unchecked)")));
          EXPECT_EQ(d->checkBox(row.name)->isChecked(), row.defaultValue == 1);
          break;
        }
        case OptionKind::kDigits:
          EXPECT_EQ(d->lineEdit(row.name)->text(), QString::number(row.defaultValue));
          EXPECT_TRUE(caption.contains(QStringLiteral("(default: %1)").arg(row.defaultValue)));
          EXPECT_EQ(d->lineEdit(row.name)->width(), 40);
          break;
        case OptionKind::kText:
          EXPECT_EQ(d->lineEdit(row.name)->text(), QString::fromUtf16(row.defaultText));
          break;
        case OptionKind::kRadio: {
          auto* first = d->findChild<QRadioButton*>(QString::fromLatin1(row.name) + QStringLiteral("Item0"));
          ASSERT_NE(first, nullptr);
          EXPECT_TRUE(first->isChecked());
          break;
        }
        case OptionKind::kFontBox:
          EXPECT_EQ(d->ResultsFontComboBox->currentIndex(), -1);
          break;
        case OptionKind::kChoice:
          break;
      }
    }
    // Each box toggled changes exactly its own bit of its own word.
    const OptionWord words[] = {OptionWord::kOptionsFlags40, OptionWord::kFlags40, OptionWord::kFlags2V45,
                                OptionWord::kFlags3, OptionWord::kFlags4, OptionWord::kFlags5, OptionWord::kTipFlags};
    for (const OptionRow& row : editorOptionRows()) {
      if (row.kind != OptionKind::kCheck || !std::strcmp(row.name, "LiveSpellingCheckBox")) continue;
      SCOPED_TRACE(row.name);
      uint32_t before[7];
      for (int i = 0; i < 7; ++i) before[i] = *d->wordOf(words[i]);
      QCheckBox* box = d->checkBox(row.name);
      box->setChecked(!box->isChecked());
      for (int i = 0; i < 7; ++i)
        EXPECT_EQ(*d->wordOf(words[i]) ^ before[i], words[i] == row.word ? row.bit : 0u) << i;
      box->setChecked(!box->isChecked());
      for (int i = 0; i < 7; ++i) EXPECT_EQ(*d->wordOf(words[i]), before[i]);
    }
  });
}

TEST_F(EditorOptionsDialogTest, PageRequestsHeadingsAndThePageLeftLast) {
  openDialog(1, [](EditorOptionsDialog* d) {
    EXPECT_EQ(activeSheet(d), QStringLiteral("FileTypesSheet"));
    EXPECT_EQ(d->EOTopLabel->text(), QStringLiteral("Files > File Types"));
    EXPECT_EQ(d->pageRequest, -1);
  });
  openDialog(2, [](EditorOptionsDialog* d) {
    EXPECT_EQ(activeSheet(d), QStringLiteral("ResultsSheet"));
    EXPECT_EQ(d->EOTopLabel->text(), QStringLiteral("Results Window"));
    selectNode(d, u"Line Highlighting");
    EXPECT_EQ(d->EOTopLabel->text(), QStringLiteral("Editor > Line Highlighting"));
  });
  // A plain showing keeps the page left last.
  openDialog(0, [](EditorOptionsDialog* d) {
    EXPECT_EQ(activeSheet(d), QStringLiteral("LineHighlightingSheet"));
    selectNode(d, u"Files");
    EXPECT_EQ(activeSheet(d), QStringLiteral("BlankSheet"));
    EXPECT_EQ(d->EOTopLabel->text(), QStringLiteral("Files"));
    selectNode(d, u"Editor");
    EXPECT_EQ(activeSheet(d), QStringLiteral("BlankSheet"));
    EXPECT_EQ(d->EOTopLabel->text(), QStringLiteral("Please select an options page"));
    // A caption that names no page: no page, the heading kept.
    QTreeWidgetItem* node = d->EditorOptionsTreeView->currentItem();
    node->setText(0, QStringLiteral("editor"));
    d->EditorOptionsTreeViewChange(nullptr);
    EXPECT_EQ(d->activePage(), nullptr);
    EXPECT_EQ(d->EOTopLabel->text(), QStringLiteral("Please select an options page"));
    node->setText(0, QStringLiteral("Editor"));
    d->EditorOptionsTreeViewChange(nullptr);
  });
  // The deferred command opens the File Types page.
  volatileclass::postCommand(app->engineState, u"-EditorOptionsOpenFileTypesPage", 0);
  bool ran = false;
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<EditorOptionsDialog*>(editorOptionsForm());
    ASSERT_NE(d, nullptr);
    ran = true;
    EXPECT_EQ(activeSheet(d), QStringLiteral("FileTypesSheet"));
    d->CancelBtn->click();
  });
  processDeferredCommands();
  EXPECT_TRUE(ran);
}

TEST_F(EditorOptionsDialogTest, RadioMappingsAndTheClipboardRule) {
  appEditorOptions()->SaveFileFormat = 3;
  appEditorOptions()->DocChangeAction = 2;
  openDialog(0, [](EditorOptionsDialog* d) {
    EXPECT_TRUE(d->findChild<QRadioButton*>(QStringLiteral("SaveFileFormatRadioGroupItem1"))->isChecked());
    EXPECT_EQ(d->findChild<QRadioButton*>(QStringLiteral("SaveFileFormatRadioGroupItem1"))->text(),
              QStringLiteral("&Macintosh (CR)"));
    EXPECT_TRUE(d->findChild<QRadioButton*>(QStringLiteral("DocumentChangesRadioGroupItem1"))->isChecked());
  });
  appEditorOptions()->SaveFileFormat = 7;
  openDialog(0, [](EditorOptionsDialog* d) {
    for (int i = 0; i < 3; ++i)
      EXPECT_FALSE(d->findChild<QRadioButton*>(QStringLiteral("SaveFileFormatRadioGroupItem%1").arg(i))->isChecked());

    struct Case {
      bool watch, limit;
      bool others, tags;
    };
    const Case cases[] = {{false, false, false, false}, {false, true, false, false},
                          {true, false, true, true},    {true, true, true, false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.watch << c.limit);
      d->checkBox("ClipboardLimitToQelclip")->setChecked(c.limit);
      d->checkBox("ClipboardWatchCheckBox")->setChecked(c.watch);
      for (const char* name : {"ClipboardAutoValidateCheckBox", "ClipboardSetFocusCheckBox", "ClipboardLimitToQelclip"})
        EXPECT_EQ(d->control(name)->isEnabled(), c.others) << name;
      EXPECT_EQ(d->control("ClipboardWatchTags")->isEnabled(), c.tags);
    }
  });
}

TEST_F(EditorOptionsDialogTest, CancelLeavesTheLiveRecordsAndTheNextShowingShowsThem) {
  const uint32_t optionsFlags = appEditorOptions()->Flags40;
  const uint32_t flags40 = appSettings()->Flags40;
  const uint32_t flags5 = appSettings()->Flags5;
  const int result = openDialog(0, [](EditorOptionsDialog* d) {
    d->checkBox("ClipboardWatchCheckBox")->setChecked(true);
    d->checkBox("UseTabCharacterCheckBox")->setChecked(true);
    d->checkBox("SplashScreenCheckBox")->setChecked(false);
    d->lineEdit("TabWidthEdit")->setText(QStringLiteral("9"));
    selectNode(d, u"File Types");
    d->lineEdit("DefaultExtEdit")->setText(QStringLiteral("xyz"));
    d->CancelBtn->click();
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(appEditorOptions()->Flags40, optionsFlags);
  EXPECT_EQ(appSettings()->Flags40, flags40);
  EXPECT_EQ(appSettings()->Flags5, flags5);
  EXPECT_EQ(appEditorOptions()->TabWidth, 4);
  EXPECT_EQ(QString::fromStdU16String(std::u16string(appEditorOptions()->DefaultFileExtension.view())),
            QStringLiteral("html"));
  // The live records changed meanwhile: the next showing shows them.
  appSettings()->Flags40 |= EditorSettings::kWrapAtMargin;
  appEditorOptions()->DefaultFileExtension.setString(u"htm");
  openDialog(0, [](EditorOptionsDialog* d) {
    EXPECT_FALSE(d->checkBox("ClipboardWatchCheckBox")->isChecked());
    EXPECT_FALSE(d->checkBox("UseTabCharacterCheckBox")->isChecked());
    EXPECT_TRUE(d->checkBox("SplashScreenCheckBox")->isChecked());
    EXPECT_TRUE(d->checkBox("WrapAtMarginCheckBox")->isChecked());
    EXPECT_EQ(d->lineEdit("TabWidthEdit")->text(), QStringLiteral("4"));
    EXPECT_EQ(d->lineEdit("DefaultExtEdit")->text(), QStringLiteral("htm"));
    // The close box: result 2 as well.
    d->close();
  });
  EXPECT_EQ(editorOptionsForm()->result(), 2);
}

TEST_F(EditorOptionsDialogTest, TheFileTypesPageListsTheTableOnce) {
  openDialog(1, [](EditorOptionsDialog* d) {
    EXPECT_TRUE(d->initFlags & EditorOptionsDialog::kFileTypesFilled);
    QTreeWidget* list = d->FileTypesListView;
    ASSERT_GT(list->topLevelItemCount(), 5);
    // Sorted by caption, without the colour-scheme entry.
    for (int i = 1; i < list->topLevelItemCount(); ++i)
      EXPECT_LE(list->topLevelItem(i - 1)->text(0).compare(list->topLevelItem(i)->text(0)), 0);
    EXPECT_TRUE(list->findItems(QStringLiteral("Default Color Scheme"), Qt::MatchExactly).isEmpty());
    EXPECT_EQ(list->findItems(QStringLiteral("HTML"), Qt::MatchExactly).value(0)->text(1), QStringLiteral("On"));
    EXPECT_EQ(d->NoExtensionFileTypeComboBox->currentText(), QStringLiteral("Unrecognized"));
    EXPECT_EQ(d->lineEdit("DefaultExtEdit")->text(), QStringLiteral("html"));
  });
  appEditorOptions()->NoExtensionFileTypeID.setString(u"TEXTFILE");
  openDialog(1, [](EditorOptionsDialog* d) {
    EXPECT_EQ(d->NoExtensionFileTypeComboBox->currentText(), QStringLiteral("Text File"));
  });
}

}  // namespace
}  // namespace orvane::test
