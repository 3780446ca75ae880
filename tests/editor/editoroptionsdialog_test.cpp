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
#include <optional>

#include "app/deferredcommands.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "app/treehelpers.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/editoroptionsdialog.h"
#include "editor/editoroptionsrows.h"
#include "editor/filetypedialog.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/options/optionscommands.h"
#include "platform/registry.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/modaldialogs.h"

namespace orvane::test {
namespace {

// The settings words' defaults, as the settings record starts.
struct SettingsDefaults {
  uint32_t flags40 = 0x0DC2058F, flags2V45 = 0x3AB70200, flags3 = 0x35FFCBF1, flags4 = 0x3EFFFF00,
           flags5 = 0x7FFFFF01, tipFlags = 0x3FFFFFFF;
};

// The real window, noting the view refresh and the results refresh the opener runs after OK.
class OptionsWindow : public MainWindow {
 public:
  std::vector<std::string> log;
  void applyViewSettings(int what) override {
    log.push_back("applyViewSettings " + std::to_string(what));
    MainWindow::applyViewSettings(what);
  }
  void refreshResultsForDocument(Document* document, int parts, int flags) override {
    log.push_back("refreshResultsForDocument " + std::to_string(parts));
    MainWindow::refreshResultsForDocument(document, parts, flags);
  }
};

// The dialog's outside facilities as the tests play them.
struct FakeServices {
  bool liveSpelling = true;
  int deletions = 0;
  std::vector<int> enginePages;
  std::function<void(int page)> onEngineDialog;
  int spellingOptions = 0;
  std::vector<uint32_t> tips;
  std::optional<QFont> font;
  std::optional<QColor> color;
};

class EditorOptionsDialogTest : public StartedWindowSuite<OptionsWindow> {
 protected:
  static void SetUpTestSuite() {
    StartedWindowSuite<OptionsWindow>::SetUpTestSuite();
    installEditorOptionsDialog();
    fakes = new FakeServices;
  }
  static void TearDownTestSuite() {
    destroySharedEditorOptionsDialog();
    setEditorOptionsDialogFactory({});
    StartedWindowSuite<OptionsWindow>::TearDownTestSuite();
    delete fakes;
  }
  void SetUp() override {
    resetLiveRecords();
    *fakes = FakeServices();
    fakeDialog(dynamic_cast<EditorOptionsDialog*>(ensureSharedEditorOptionsDialog(window)));
    window->log.clear();
  }

  // Replaces the dialog's checker, password deletion, engine dialogs, tip and font and colour
  // dialogs by the fakes.
  static void fakeDialog(EditorOptionsDialog* d) {
    ASSERT_NE(d, nullptr);
    EditorOptionsServices& s = d->services;
    s.liveSpelling = [] { return fakes->liveSpelling; };
    s.setLiveSpelling = [](bool on) { fakes->liveSpelling = on; };
    s.deleteStoredPasswords = [] { ++fakes->deletions; };
    s.openEngineOptions = [](QWidget*, int page) {
      fakes->enginePages.push_back(page);
      if (fakes->onEngineDialog) fakes->onEngineDialog(page);
    };
    s.openSpellingOptions = [] {
      ++fakes->spellingOptions;
      if (fakes->onEngineDialog) fakes->onEngineDialog(31000);
    };
    s.showTip = [](const char16_t*, uint32_t* tipFlags, uint32_t bit) {
      fakes->tips.push_back(bit);
      EXPECT_EQ(tipFlags, &appSettings()->TipFlags);
    };
    s.chooseFont = [](QWidget*, QFont& font) {
      if (fakes->font) font = *fakes->font;
      return fakes->font.has_value();
    };
    s.chooseColor = [](QWidget*, QColor& color) {
      if (fakes->color) color = *fakes->color;
      return fakes->color.has_value();
    };
  }
  static inline FakeServices* fakes = nullptr;

  // A dialog made anew, as at the first opening of a run.
  static EditorOptionsDialog* freshDialog() {
    destroySharedEditorOptionsDialog();
    auto* d = dynamic_cast<EditorOptionsDialog*>(ensureSharedEditorOptionsDialog(window));
    fakeDialog(d);
    return d;
  }
  // A stored number of the settings tree.
  static std::optional<uint32_t> storedNumber(const char16_t* key, const char16_t* name) {
    Registry r;
    if (!r.openKeyReadOnly(std::u16string(kSettingsRootKey) + u"\\" + key)) return std::nullopt;
    std::optional<RegistryValue> value = r.readValue(name);
    if (!value) return std::nullopt;
    return value->number;
  }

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
      auto* dialog = dynamic_cast<EditorOptionsDialog*>(sharedEditorOptionsDialog());
      ASSERT_NE(dialog, nullptr);
      ASSERT_TRUE(dialog->isVisible());
      ran = true;
      act(dialog);
      if (dialog->isVisible()) dialog->CancelBtn->click();
    });
    auto* dialog = dynamic_cast<EditorOptionsDialog*>(sharedEditorOptionsDialog());
    if (through)
      through->trigger();
    else
      window->optionsCommands().showEditorOptions(flags);
    dialog = dynamic_cast<EditorOptionsDialog*>(sharedEditorOptionsDialog());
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
          // No page for a Windows browser on this desktop.
          EXPECT_NE((*it)->text(0), QStringLiteral("Internet Explorer"));
          EXPECT_FALSE((*it)->isHidden());
        }
        EXPECT_EQ(nodes, 17);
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
          // The checked item is the one the caption names as the default (SaveFileFormat: UNIX).
          const qsizetype at = caption.indexOf(QStringLiteral("(default: "));
          ASSERT_GE(at, 0);
          const QString named = caption.mid(at + 10).chopped(1);
          QRadioButton* checked = nullptr;
          for (QRadioButton* button : d->findChildren<QRadioButton*>())
            if (button->objectName().startsWith(QString::fromLatin1(row.name)) && button->isChecked()) checked = button;
          ASSERT_NE(checked, nullptr);
          EXPECT_TRUE(checked->text().remove(QLatin1Char('&')).startsWith(named)) << checked->text().toStdString();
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
  RuntimeState::postCommand(app->engineState, u"-EditorOptionsOpenFileTypesPage", 0);
  bool ran = false;
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<EditorOptionsDialog*>(sharedEditorOptionsDialog());
    ASSERT_NE(d, nullptr);
    ran = true;
    EXPECT_EQ(activeSheet(d), QStringLiteral("FileTypesSheet"));
    d->CancelBtn->click();
  });
  processDeferredCommands();
  EXPECT_TRUE(ran);
  // So does "-4", on the page left last.
  RuntimeState::postCommand(app->engineState, u"-4", 0);
  ran = false;
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<EditorOptionsDialog*>(sharedEditorOptionsDialog());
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
  EXPECT_EQ(sharedEditorOptionsDialog()->result(), 2);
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

// ---- OK, Cancel and the page buttons ----

TEST_F(EditorOptionsDialogTest, OkAppliesSavesAndTheOpenerRefreshesTheViews) {
  NewFileTabRequest request;
  request.codePage = -1;
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  window->log.clear();
  const int result = openDialog(0, [](EditorOptionsDialog* d) {
    d->checkBox("UseTabCharacterCheckBox")->setChecked(true);
    d->lineEdit("TabWidthEdit")->setText(QStringLiteral("8"));
    d->OKBtn->click();
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(appSettings()->Flags40 & EditorSettings::kUseTabCharacter);
  EXPECT_EQ(appEditorOptions()->TabWidth, 8);
  EXPECT_EQ(storedNumber(u"Editor\\Interface", u"TabWidth"), 8u);
  EXPECT_EQ(storedNumber(u"Editor\\Interface", u"Flags40"), appSettings()->Flags40);
  EXPECT_EQ(window->log, (std::vector<std::string>{"applyViewSettings 1048594", "refreshResultsForDocument 39"}));
  // The open document's view took the new width.
  EXPECT_EQ(view->tabWidth(), 8);
  window->CloseALLFiles(0x2 | 0x8);
}

TEST_F(EditorOptionsDialogTest, ApplyLimitsAndRefusedNumbers) {
  struct Case {
    const char* box;
    const char* text;
    std::function<int()> field;
    int expected;
  };
  const Case cases[] = {
      {"RightMarginEdit", "1", [] { return appEditorOptions()->RightMargin; }, 80},
      {"RightMarginEdit", "0", [] { return appEditorOptions()->RightMargin; }, 80},
      {"RightMarginEdit", "2", [] { return appEditorOptions()->RightMargin; }, 2},
      {"TabWidthEdit", "0", [] { return appEditorOptions()->TabWidth; }, 4},
      {"IndentWidthEdit", "0", [] { return appEditorOptions()->IndentWidth; }, 1},
      {"FocusTimeEdit", "0", [] { return appEditorOptions()->EditorFocusTime; }, 500},
      {"MaxLineLengthEdit", "100", [] { return appSettings()->EditorMaxLineLengthToParse; }, 256},
      {"MaxLineLengthEdit", "3000", [] { return appSettings()->EditorMaxLineLengthToParse; }, 3000},
      {"MaxDocsBeforeSingleLineTabsEdit", "3", [] { return appSettings()->MaxDocsWithMultilineTabs; }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " " + c.text);
    resetLiveRecords();
    EXPECT_EQ(openDialog(0,
                         [&](EditorOptionsDialog* d) {
                           d->lineEdit(c.box)->setText(QString::fromLatin1(c.text));
                           d->OKBtn->click();
                         }),
              1);
    EXPECT_EQ(c.field(), c.expected);
  }

  // A box that is not a whole number: named in a box, the focus there, nothing applied or saved.
  ScriptedPresenter boxes;
  for (const char* box : {"RightMarginEdit", "TabWidthEdit", "IndentWidthEdit", "FocusTimeEdit", "MaxLineLengthEdit",
                          "MaxDocsBeforeSingleLineTabsEdit"}) {
    for (const char* text : {"", "x"}) {
      SCOPED_TRACE(std::string(box) + " '" + text + "'");
      resetLiveRecords();
      boxes.reset();
      window->log.clear();
      openDialog(0, [&](EditorOptionsDialog* d) {
        d->checkBox("UseTabCharacterCheckBox")->setChecked(true);
        d->lineEdit("PreviewExtensionsEdit")->setText(QStringLiteral("htm"));
        if (std::strcmp(box, "RightMarginEdit")) d->lineEdit("RightMarginEdit")->setText(QStringLiteral("60"));
        d->lineEdit(box)->setText(QString::fromLatin1(text));
        d->OKBtn->click();
        EXPECT_TRUE(d->isVisible());
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Not a Number");
        EXPECT_EQ(d->focusWidget(), d->lineEdit(box));
        d->CancelBtn->click();
      });
      EXPECT_FALSE(appSettings()->Flags40 & EditorSettings::kUseTabCharacter);
      EXPECT_EQ(appEditorOptions()->RightMargin, 80);
      EXPECT_EQ(appSettings()->EditorMaxLineLengthToParse, 2000);
      EXPECT_EQ(QString::fromStdU16String(appEditorOptions()->BrowserPreviewExtensions.toU16String()),
                QStringLiteral("htm,html,cfm,cfml,php,php3,php4,shtm,shtml,txt,xhtml"));
      EXPECT_TRUE(window->log.empty());
    }
  }
}

TEST_F(EditorOptionsDialogTest, FileTypeChoiceTipsAndPasswords) {
  // The File Types page not shown in this run: the no-extension type is left as it is.
  freshDialog();
  appEditorOptions()->NoExtensionFileTypeID.setString(u"TEXTFILE");
  openDialog(0, [](EditorOptionsDialog* d) { d->OKBtn->click(); });
  EXPECT_EQ(appEditorOptions()->NoExtensionFileTypeID.toU16String(), u"TEXTFILE");
  // "Unrecognized" stores an empty identifier; another description its type's.
  openDialog(1, [](EditorOptionsDialog* d) {
    EXPECT_EQ(d->NoExtensionFileTypeComboBox->currentText(), QStringLiteral("Text File"));
    d->NoExtensionFileTypeComboBox->setCurrentIndex(0);
    d->OKBtn->click();
  });
  EXPECT_EQ(appEditorOptions()->NoExtensionFileTypeID.toU16String(), u"");
  openDialog(1, [](EditorOptionsDialog* d) {
    d->NoExtensionFileTypeComboBox->setCurrentText(QStringLiteral("HTML"));
    d->lineEdit("DefaultExtEdit")->setText(QStringLiteral("htm"));
    d->OKBtn->click();
  });
  EXPECT_EQ(appEditorOptions()->NoExtensionFileTypeID.toU16String(), u"HTML");
  EXPECT_EQ(appEditorOptions()->DefaultFileExtension.toU16String(), u"htm");

  // A tip switched off while the dialog is open stays off; the start-up tips' box is the dialog's.
  openDialog(0, [](EditorOptionsDialog* d) {
    appSettings()->TipFlags &= ~0x80000u;
    d->checkBox("StartUpTipsCheckBox")->setChecked(false);
    d->OKBtn->click();
  });
  EXPECT_EQ(appSettings()->TipFlags, 0x3FFFFFFFu & ~0x80000u & ~EditorSettings::kStartupTips);

  // Password security on (the default): the stored passwords go at every OK; off: never.
  EXPECT_EQ(fakes->deletions, 4);
  openDialog(0, [](EditorOptionsDialog* d) { d->OKBtn->click(); });
  EXPECT_EQ(fakes->deletions, 5);
  openDialog(0, [](EditorOptionsDialog* d) {
    d->checkBox("EnablePasswordSecurityCheckBox")->setChecked(false);
    d->OKBtn->click();
  });
  openDialog(0, [](EditorOptionsDialog* d) { d->OKBtn->click(); });
  EXPECT_EQ(fakes->deletions, 5);
  openDialog(0, [](EditorOptionsDialog* d) { d->CancelBtn->click(); });
  EXPECT_EQ(fakes->deletions, 5);
}

TEST_F(EditorOptionsDialogTest, LiveSpellingFollowsTheBoxAndTheEngineDialogs) {
  // Unticked, then Cancel: on again in the checker and in the live word.
  openDialog(0, [](EditorOptionsDialog* d) {
    d->checkBox("LiveSpellingCheckBox")->setChecked(false);
    EXPECT_FALSE(fakes->liveSpelling);
    EXPECT_FALSE(appSettings()->Flags3 & EditorSettings::kLiveSpellCheck);
    d->CancelBtn->click();
  });
  EXPECT_TRUE(fakes->liveSpelling);
  EXPECT_TRUE(appSettings()->Flags3 & EditorSettings::kLiveSpellCheck);
  // Unticked, then the close box: it stays off.
  openDialog(0, [](EditorOptionsDialog* d) {
    d->checkBox("LiveSpellingCheckBox")->setChecked(false);
    d->close();
  });
  EXPECT_FALSE(fakes->liveSpelling);
  EXPECT_FALSE(appSettings()->Flags3 & EditorSettings::kLiveSpellCheck);

  // The engine's dialogs switch it: the box follows, except after the spelling options page.
  resetLiveRecords();
  fakes->liveSpelling = true;
  fakes->onEngineDialog = [](int) { fakes->liveSpelling = !fakes->liveSpelling; };
  openDialog(0, [](EditorOptionsDialog* d) {
    QCheckBox* box = d->checkBox("LiveSpellingCheckBox");
    d->VEOButton->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(appSettings()->Flags3 & EditorSettings::kLiveSpellCheck);
    qobject_cast<QPushButton*>(d->control("MoreLinkCheckingOptionsBtn"))->click();
    EXPECT_TRUE(box->isChecked());
    qobject_cast<QPushButton*>(d->control("MoreSpellingOptionsButton"))->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(fakes->spellingOptions, 1);
    qobject_cast<QPushButton*>(d->control("VEOSpellingOptionsButton"))->click();
    EXPECT_TRUE(fakes->liveSpelling);
    EXPECT_FALSE(box->isChecked());
    d->close();
  });
  EXPECT_EQ(fakes->enginePages, (std::vector<int>{4, 32, 1024}));
}

TEST_F(EditorOptionsDialogTest, FileTypesRowsAndTheEditButton) {
  ScriptedPresenter boxes;
  RuntimeState* state = app->engineState;
  addFileTypeEntry(state->fileTypes, u"Kept Out Of The List", u"KEPTOUT", 97, u"kout", nullptr, nullptr,
                   FileTypeEntry::kHidden | FileTypeEntry::kHighlighting);
  addFileTypeEntry(state->fileTypes, u"Scheme Only", u"SCHEMEONLY", 98, u"sch", nullptr, nullptr,
                   FileTypeEntry::kColorScheme);
  freshDialog();
  openDialog(1, [&](EditorOptionsDialog* d) {
    QTreeWidget* list = d->FileTypesListView;
    EXPECT_TRUE(list->findItems(QStringLiteral("Kept Out Of The List"), Qt::MatchExactly).isEmpty());
    EXPECT_TRUE(list->findItems(QStringLiteral("Scheme Only"), Qt::MatchExactly).isEmpty());
    EXPECT_GE(d->NoExtensionFileTypeComboBox->findText(QStringLiteral("Kept Out Of The List")), 1);
    EXPECT_EQ(d->NoExtensionFileTypeComboBox->findText(QStringLiteral("Scheme Only")), -1);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("File Type"));
    EXPECT_EQ(list->columnWidth(0), 75);
    // Edit Selected Row: without a row it asks for one; with one the file type dialog edits its
    // entry, and the row shows the entry afterwards.
    auto* edit = qobject_cast<QPushButton*>(d->control("EditRowBtn"));
    ASSERT_TRUE(edit->isEnabled());
    list->clearSelection();
    edit->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].content, u"Please select a row to edit.");
    EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Select Row");
    const QList<QTreeWidgetItem*> rows = list->findItems(QStringLiteral("CSS"), Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    list->setCurrentItem(rows[0]);
    FileTypeEntry* css = findFileTypeEntry(state->fileTypes, 1, 0, u"CSS");
    ASSERT_NE(css, nullptr);
    const std::u16string extensions = css->fileExtensions.toU16String();
    const uint32_t flags = css->parserFlags;
    QString caption;
    whenDialogOpens(QStringLiteral("EditParserForm"), [&](QDialog* dialog) {
      auto* form = static_cast<FileTypeDialog*>(dialog);
      caption = form->windowTitle();
      form->FileExtEdit->setText(QStringLiteral("css, .less"));
      form->EnableParserCheckBox->setChecked(false);
      form->OKBtn->click();
    });
    edit->click();
    EXPECT_EQ(caption, QStringLiteral("Edit Options for CSS Documents"));
    EXPECT_EQ(rows[0]->text(1), QStringLiteral("Off"));
    EXPECT_EQ(rows[0]->text(2), QStringLiteral("css, .less"));
    EXPECT_EQ(css->fileExtensions.toU16String(), u"css, .less");
    // A double click on a row edits it too; Cancel leaves it.
    whenDialogOpens(QStringLiteral("EditParserForm"), [&](QDialog* dialog) {
      static_cast<FileTypeDialog*>(dialog)->FileExtEdit->setText(QStringLiteral("x"));
      dialog->reject();
    });
    emit list->itemDoubleClicked(rows[0], 0);
    EXPECT_EQ(rows[0]->text(2), QStringLiteral("css, .less"));
    css->fileExtensions.setString(extensions.c_str());
    css->parserFlags = flags;
  });
}

TEST_F(EditorOptionsDialogTest, FontsAndColorsSampleAndButtons) {
  ScriptedPresenter boxes;
  appEditorOptions()->EditorFont.name.setString(u"DejaVu Sans Mono");
  appEditorOptions()->EditorFont.size = 10;
  openDialog(0, [&](EditorOptionsDialog* d) {
    selectNode(d, u"Fonts and Colors");
    EXPECT_TRUE(d->initFlags & EditorOptionsDialog::kFontsAndColorsSetUp);
    EXPECT_EQ(d->FontLabel->text(), QStringLiteral("Font: DejaVu Sans Mono, 10pt"));
    EXPECT_EQ(d->sampleDocument->lineText(1), u" error line");
    fakes->font = QFont(QStringLiteral("DejaVu Serif"), 14);
    qobject_cast<QPushButton*>(d->control("ChangeFontBtn"))->click();
    EXPECT_EQ(d->FontLabel->text(), QStringLiteral("Font: DejaVu Serif, 14pt"));
    EXPECT_EQ(d->workingOptions.EditorFont.size, 14);

    // The font colour: stored in the working copy, and its tip offered once per click.
    fakes->color = QColor(0x12, 0x34, 0x56);
    qobject_cast<QPushButton*>(d->control("ChangeColorBtn"))->click();
    EXPECT_EQ(d->workingOptions.EditorFontColor, 0x563412u);
    EXPECT_EQ(fakes->tips, (std::vector<uint32_t>{0x80000}));

    // The highlight colour with current-line highlighting off: Yes ticks the box; No keeps the
    // colour and leaves the box.
    d->checkBox("HighlightCurrentLineCheckBox")->setChecked(false);
    boxes.reset({mb::kIdNo});
    qobject_cast<QPushButton*>(d->control("HighlightColorBtn"))->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Enable Current Line Highlighting?");
    EXPECT_EQ(boxes.boxes[0].type, 0x10044u);
    EXPECT_EQ(d->workingOptions.EditorSelectedLineBgColor, 0x563412u);
    EXPECT_FALSE(d->checkBox("HighlightCurrentLineCheckBox")->isChecked());
    boxes.reset({mb::kIdYes});
    qobject_cast<QPushButton*>(d->control("HighlightColorBtn"))->click();
    EXPECT_TRUE(d->checkBox("HighlightCurrentLineCheckBox")->isChecked());
    EXPECT_TRUE(d->copyFlags4 & EditorSettings::kHighlightCurrentLine);
    // With it on, no question.
    boxes.reset();
    qobject_cast<QPushButton*>(d->control("HighlightColorBtn"))->click();
    EXPECT_TRUE(boxes.boxes.empty());
    // A canceled colour dialog changes nothing.
    fakes->color.reset();
    qobject_cast<QPushButton*>(d->control("BackgroundColorBtn"))->click();
    EXPECT_EQ(d->workingOptions.EditorBackgroundColor, 0x00FFFFFFu);
    d->OKBtn->click();
  });
  EXPECT_EQ(appEditorOptions()->EditorFontColor, 0x563412u);
  EXPECT_EQ(appEditorOptions()->EditorFont.name.toU16String(), u"DejaVu Serif");
  // Set up once per run: the next showing keeps the sample as it is.
  openDialog(0, [](EditorOptionsDialog* d) {
    d->sampleDocument->setText(u"typed");
    selectNode(d, u"Editor");
    selectNode(d, u"Fonts and Colors");
    EXPECT_EQ(d->sampleDocument->lineText(0), u"typed");
  });
}

TEST(EditorOptionsSampleLines, KindOfEachLine) {
  const struct {
    const char16_t* text;
    SampleLineKind kind;
  } lines[] = {
      {u" error line", SampleLineKind::kError},     {u" warning line", SampleLineKind::kWarning},
      {u" message line", SampleLineKind::kMessage}, {u"Some Error line", SampleLineKind::kError},
      {u"ERROR LINE", SampleLineKind::kNone},       {u"error", SampleLineKind::kNone},
      {u"an \u00E9rror line", SampleLineKind::kNone},
  };
  for (const auto& line : lines) EXPECT_EQ(sampleLineKind(line.text), line.kind) << QString::fromUtf16(line.text).toStdString();
}

TEST_F(EditorOptionsDialogTest, HelpTopicOfEveryPage) {
  const struct {
    const char16_t* node;
    const char* topic;
  } topics[] = {
      {u"Clipboard", "editor_clipboard_node.htm"},
      {u"Editor", "editor_options.htm"},
      {u"Document Tabs", "editor_document_tabs_node.htm"},
      {u"Fonts and Colors", "editor_fonts_and_colors_node.htm"},
      {u"HTML/Autotype", "editor_html_node.htm"},
      {u"Line Highlighting", "editor_line_highlighting_node.htm"},
      {u"Other Editor", "editor_other_editor_node.htm"},
      {u"Spell Checking", "editor_spell_checking_node.htm"},
      {u"Files", "editor_options.htm"},
      {u"File Associations", "editor_file_associations_node.htm"},
      {u"File Options", "editor_file_options_node.htm"},
      {u"File Types", "editor_file_types_node.htm"},
      {u"Link Checking", "editor_link_checking_node.htm"},
      {u"Miscellaneous", "editor_miscellaneous_node.htm"},
      {u"Results Window", "editor_results_window_node.htm"},
      {u"Startup", "editor_startup_node.htm"},
      {u"Web Browser", "editor_web_browser_node.htm"},
  };
  openDialog(0, [&](EditorOptionsDialog* d) {
    for (const auto& entry : topics) {
      SCOPED_TRACE(entry.topic);
      started->engine->clearCalls();
      selectNode(d, entry.node);
      d->HelpBtn->click();
      const std::vector<std::string> calls = started->engine->callsOf("QELDisplayHelpW");
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_NE(calls[0].find("35002"), std::string::npos) << calls[0];
      EXPECT_NE(calls[0].find(entry.topic), std::string::npos) << calls[0];
    }
  });
}

}  // namespace
}  // namespace orvane::test
