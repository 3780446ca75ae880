// The Editor Options dialog's actions: OK with the apply into the live records, Cancel and the close
// box, Help, the engine's options and spelling options with the live-spelling synchronisation, the
// File Types and File Associations buttons, and the Fonts and Colors page with its sample editor.
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>
#include <optional>

#include "app/desktopfonts.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/enginedialogs.h"
#include "app/fileassociations.h"
#include "app/filetypes.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/treehelpers.h"
#include "document/editdocument.h"
#include "document/editorappearance.h"
#include "document/editview.h"
#include "document/editviewsetup.h"
#include "document/linepainting.h"
#include "editor/editoroptionsdialog.h"
#include "editor/filetypedialog.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"
#include "editor/spellcheckcomponent.h"

namespace {

QString qtext(const StrStoreW& text) { return QString::fromUtf16(text.c_str(), qsizetype(text.length)); }

// The help topic of each page.
struct PageTopic {
  const char* sheet;
  const char16_t* topic;
};
constexpr PageTopic kPageTopics[] = {
    {"ClipboardSheet", u"editor_clipboard_node.htm"},
    {"DocTabsSheet", u"editor_document_tabs_node.htm"},
    {"EditorFontsAndColorsSheet", u"editor_fonts_and_colors_node.htm"},
    {"EditorHTMLSheet", u"editor_html_node.htm"},
    {"LineHighlightingSheet", u"editor_line_highlighting_node.htm"},
    {"EditorOtherSheet", u"editor_other_editor_node.htm"},
    {"EditorSpellingSheet", u"editor_spell_checking_node.htm"},
    {"FASheet", u"editor_file_associations_node.htm"},
    {"FileOptionsSheet", u"editor_file_options_node.htm"},
    {"FileTypesSheet", u"editor_file_types_node.htm"},
    {"LinkCheckingSheet", u"editor_link_checking_node.htm"},
    {"MiscellaneousSheet", u"editor_miscellaneous_node.htm"},
    {"StartupSheet", u"editor_startup_node.htm"},
    {"IWBSheet", u"editor_web_browser_node.htm"},
    {"ResultsSheet", u"editor_results_window_node.htm"},
};

// The sample document of the Fonts and Colors page.
constexpr char16_t kSampleText[] =
    u"<!--\n"
    u" error line\n"
    u" warning line\n"
    u" message line\n"
    u"-->\n"
    u"<!DOCTYPE html>\n"
    u"<html lang=\"en\">\n"
    u"<head>\n"
    u"<meta charset=\"utf-8\">\n"
    u"<title>Font sample</title>\n"
    u"<style>\n"
    u"  body { font-family: Verdana, sans-serif; color: #000080; }\n"
    u"  td.code { text-align: right; }\n"
    u"</style>\n"
    u"</head>\n"
    u"<body>\n"
    u"<table>\n"
    u"<tr><th>Latin-1</th><td>\u00C0 \u00C1 \u00C2 \u00C4 \u00C7 \u00C9 \u00D1 \u00D6 \u00DC \u00DF "
    u"\u00E0 \u00E1 \u00E2 \u00E4 \u00E7 \u00E9 \u00F1 \u00F6 \u00FC \u00FF</td></tr>\n"
    u"<tr><th>Greek</th><td>\u0391 \u0392 \u0393 \u0394 \u0395 \u03A9 \u03B1 \u03B2 \u03B3 \u03B4 \u03B5 "
    u"\u03C9</td></tr>\n"
    u"<tr><th>Cyrillic</th><td>\u0410 \u0411 \u0412 \u0413 \u0414 \u042F \u0430 \u0431 \u0432 \u0433 \u0434 "
    u"\u044F</td></tr>\n"
    u"<tr><td class=\"code\">U+00A9</td><td>\u00A9</td><td>COPYRIGHT SIGN</td></tr>\n"
    u"<tr><td class=\"code\">U+00AE</td><td>\u00AE</td><td>REGISTERED SIGN</td></tr>\n"
    u"<tr><td class=\"code\">U+00B0</td><td>\u00B0</td><td>DEGREE SIGN</td></tr>\n"
    u"<tr><td class=\"code\">U+00B1</td><td>\u00B1</td><td>PLUS-MINUS SIGN</td></tr>\n"
    u"<tr><td class=\"code\">U+2013</td><td>\u2013</td><td>EN DASH</td></tr>\n"
    u"<tr><td class=\"code\">U+2014</td><td>\u2014</td><td>EM DASH</td></tr>\n"
    u"<tr><td class=\"code\">U+2022</td><td>\u2022</td><td>BULLET</td></tr>\n"
    u"<tr><td class=\"code\">U+20AC</td><td>\u20AC</td><td>EURO SIGN</td></tr>\n"
    u"<tr><td class=\"code\">U+2122</td><td>\u2122</td><td>TRADE MARK SIGN</td></tr>\n"
    u"<tr><td class=\"code\">U+2192</td><td>\u2192</td><td>RIGHTWARDS ARROW</td></tr>\n"
    u"</table>\n"
    u"</body>\n"
    u"</html>\n";

// The numeric boxes in the order OK reads them, with the names their boxes give them.
struct NumericBox {
  const char* name;
  const char16_t* field;
};
constexpr NumericBox kNumericBoxes[] = {
    {"RightMarginEdit", u"Right margin"},
    {"TabWidthEdit", u"Tab width"},
    {"IndentWidthEdit", u"Indent width"},
    {"FocusTimeEdit", u"Focus time"},
    {"MaxLineLengthEdit", u"Maximum line length to parse"},
    {"MaxDocsBeforeSingleLineTabsEdit", u"Max documents open before switching to single-line tabs"},
};

// The page a numeric box is on.
const char* pageOfBox(const char* name) {
  const OptionRow* row = findOptionRow(name);
  return row ? row->page : nullptr;
}

EditorOptionsServices programServices() {
  EditorOptionsServices s;
  s.liveSpelling = [] {
    MainWindow* form = mainWindowInstance();
    if (form && form->spellCheckComponent) return form->spellCheckComponent->liveSpelling();
    // Without a spell checker the settings' word keeps its say.
    EditorSettings* settings = appSettings();
    return settings && (settings->Flags3 & EditorSettings::kLiveSpellCheck) != 0;
  };
  s.setLiveSpelling = [](bool on) {
    if (MainWindow* form = mainWindowInstance(); form && form->spellCheckComponent)
      form->spellCheckComponent->setLiveSpelling(on);
  };
  s.openEngineOptions = [](QWidget* owner, int page) {
    ::openZarerizuzEngineOptions(reinterpret_cast<intptr_t>(owner), page);
  };
  s.openSpellingOptions = [] {
    if (QEL.QELSpellCheckW) QEL.QELSpellCheckW(31000);
  };
  s.deleteStoredPasswords = [] {
    if (MainWindow* form = mainWindowInstance()) form->deleteOpenFromWebCredentials(2, 0);
  };
  s.showTip = [](const char16_t* text, uint32_t* tipFlags, uint32_t bit) {
    if (MainWindow* form = mainWindowInstance()) form->showTip(text, tipFlags, bit);
  };
  s.chooseFont = [](QWidget*, QFont& font) {
    bool ok = false;
    // No owner: the font dialog stands on its own.
    const QFont chosen = QFontDialog::getFont(&ok, font, nullptr, QObject::tr("Font"));
    if (ok) font = chosen;
    return ok;
  };
  s.chooseColor = [](QWidget* owner, QColor& color) {
    const QColor chosen = QColorDialog::getColor(color, owner);
    if (!chosen.isValid()) return false;
    color = chosen;
    return true;
  };
  return s;
}

}  // namespace

SampleLineKind sampleLineKind(std::u16string_view text) {
  if (text.find(u" line") == std::u16string_view::npos) return SampleLineKind::kNone;
  StrStoreW letters(text);
  letters.keepLetters();
  const QString folded = qtext(letters).toCaseFolded();
  if (folded.contains(QLatin1String("errorline"))) return SampleLineKind::kError;
  if (folded.contains(QLatin1String("warningline"))) return SampleLineKind::kWarning;
  if (folded.contains(QLatin1String("messageline"))) return SampleLineKind::kMessage;
  return SampleLineKind::kNone;
}

void EditorOptionsDialog::wireActions() {
  services = programServices();
  connect(VEOButton, &QPushButton::clicked, this, [this] { VEOButtonClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  const auto wire = [this](const char* name, void (EditorOptionsDialog::*handler)()) {
    if (auto* button = qobject_cast<QPushButton*>(control(name)))
      connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
  };
  wire("MoreLinkCheckingOptionsBtn", &EditorOptionsDialog::MoreLinkCheckingOptionsBtnClick);
  wire("VEOSpellingOptionsButton", &EditorOptionsDialog::VEOSpellingOptionsButtonClick);
  wire("MoreSpellingOptionsButton", &EditorOptionsDialog::MoreSpellingOptionsButtonClick);
  wire("FAAddBtn", &EditorOptionsDialog::FAAddBtnClick);
  wire("FARemoveBtn", &EditorOptionsDialog::FARemoveBtnClick);
  wire("EditRowBtn", &EditorOptionsDialog::EditRowBtnClick);
  connect(FileTypesListView, &QTreeWidget::itemDoubleClicked, this, [this] { EditRowBtnClick(); });
  // OK's result is set only once the apply went through: a refused value keeps the dialog open.
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
}

// ---- OK, Cancel and the close box ----

void EditorOptionsDialog::OKBtnClick() {
  if (applyToSettings()) done(1);
}

bool EditorOptionsDialog::applyToSettings() {
  EditorSettings* settings = appSettings();
  EditorOptionsRecord* options = appEditorOptions();
  if (!settings || !options) return false;
  // Every numeric box is read first: one that is not a whole number stops the apply before it
  // changes anything.
  int32_t numbers[std::size(kNumericBoxes)];
  for (size_t i = 0; i < std::size(kNumericBoxes); ++i) {
    QLineEdit* edit = lineEdit(kNumericBoxes[i].name);
    bool ok = false;
    numbers[i] = edit->text().trimmed().toInt(&ok);
    if (ok) continue;
    if (const char* page = pageOfBox(kNumericBoxes[i].name))
      selectTreeNodeByText(EditorOptionsTreeView, QString::fromLatin1(page).toStdU16String().c_str());
    const std::u16string content = u"\"" + edit->text().toStdU16String() + u"\" is not a whole number. Please enter "
                                   u"a whole number for \"" + kNumericBoxes[i].field + u"\".";
    showMessageBox(this, content.c_str(), u"Orvane: Not a Number", 0x10010, u"", nullptr);
    edit->setFocus();
    edit->selectAll();
    return false;
  }
  const int32_t rightMargin = numbers[0], tabWidth = numbers[1], indentWidth = numbers[2], focusTime = numbers[3],
                maxLineLength = numbers[4], maxDocs = numbers[5];

  workingOptions.BrowserPreviewExtensions.setString(lineEdit("PreviewExtensionsEdit")->text().toStdU16String().c_str());
  workingOptions.ClipboardWatchTags.setString(lineEdit("ClipboardWatchTags")->text().toStdU16String().c_str());
  workingOptions.ClipboardWatchTagList.clear();
  if (rightMargin >= 2) workingOptions.RightMargin = rightMargin;
  if (tabWidth >= 1) workingOptions.TabWidth = tabWidth;
  if (indentWidth >= 1) workingOptions.IndentWidth = indentWidth;
  if (focusTime >= 1) workingOptions.EditorFocusTime = focusTime;
  settings->EditorMaxLineLengthToParse = std::max(maxLineLength, 256);
  if (initFlags & kFileTypesFilled) {
    // The entry whose description is the box's text (exactly; the first match): "Unrecognized"
    // finds none and stores an empty identifier.
    const std::u16string chosen = NoExtensionFileTypeComboBox->currentText().toStdU16String();
    const char16_t* id = u"";
    RuntimeState* state = appEngineState();
    if (FileTypeList* list = state ? state->fileTypes : nullptr) {
      const uint32_t slotCount = list->indexedMode ? list->allocated : list->inarray;
      for (uint32_t i = 0; i < slotCount; ++i) {
        FileTypeEntry* entry = list->items[i];
        if (entry && entry->description.view() == chosen) {
          id = entry->name.c_str();
          break;
        }
      }
    }
    workingOptions.NoExtensionFileTypeID.setString(id);
    workingOptions.DefaultFileExtension.setString(lineEdit("DefaultExtEdit")->text().toStdU16String().c_str());
  }
  const int font = ResultsFontComboBox->currentIndex();
  resultsFontName.setString(font >= 0 ? ResultsFontComboBox->currentText().toStdU16String().c_str() : u"");
  settings->ResultsWindowFontName = resultsFontName;
  for (const OptionRow& row : editorOptionRows()) {
    if (row.kind != OptionKind::kRadio) continue;
    const int item = radioItem(row);
    if (item < 0) continue;
    (row.field == OptionField::kSaveFileFormat ? workingOptions.SaveFileFormat : workingOptions.DocChangeAction) =
        row.values[item];
  }
  settings->Flags40 = copyFlags40;
  settings->Flags2V45 = copyFlags2V45;
  settings->Flags3 = copyFlags3;
  settings->Flags4 = copyFlags4;
  settings->Flags5 = copyFlags5;
  // Only the start-up tips' bit is the dialog's: a tip switched off while it was open stays off.
  settings->TipFlags = (settings->TipFlags & ~EditorSettings::kStartupTips) | (copyTipFlags & EditorSettings::kStartupTips);
  maxDocsWithMultilineTabs = uint32_t(std::max(maxDocs, 5));
  options->assign(workingOptions);
  settings->MaxDocsWithMultilineTabs = int32_t(maxDocsWithMultilineTabs);
  if (settings->Flags3 & EditorSettings::kPasswordSecurity) services.deleteStoredPasswords();
  return true;
}

void EditorOptionsDialog::CancelBtnClick() {
  if (liveSpellingAtShow == ((copyFlags3 & EditorSettings::kLiveSpellCheck) ? 1 : 0)) return;
  services.setLiveSpelling(liveSpellingAtShow != 0);
  readBackLiveSpelling();
}

void EditorOptionsDialog::reject() {
  CancelBtnClick();
  done(2);
}

void EditorOptionsDialog::closeEvent(QCloseEvent* event) {
  if (isVisible()) done(2);
  event->accept();
}

// ---- Help and the engine's dialogs ----

const char16_t* EditorOptionsDialog::helpTopic() const {
  if (QWidget* page = activePage())
    for (const PageTopic& entry : kPageTopics)
      if (page->objectName() == QLatin1String(entry.sheet)) return entry.topic;
  return u"editor_options.htm";
}

void EditorOptionsDialog::HelpBtnClick() { engineDisplayHelp(this, main_engine::kHelpTopic, helpTopic()); }

void EditorOptionsDialog::readBackLiveSpelling() {
  EditorSettings* settings = appSettings();
  if (services.liveSpelling()) {
    copyFlags3 |= EditorSettings::kLiveSpellCheck;
    if (settings) settings->Flags3 |= EditorSettings::kLiveSpellCheck;
  } else {
    copyFlags3 &= ~EditorSettings::kLiveSpellCheck;
    if (settings) settings->Flags3 &= ~EditorSettings::kLiveSpellCheck;
  }
  checkBox("LiveSpellingCheckBox")->setChecked((copyFlags3 & EditorSettings::kLiveSpellCheck) != 0);
}

void EditorOptionsDialog::synchronizeLiveSpelling(const std::function<void()>& engineDialog) {
  services.setLiveSpelling((copyFlags3 & EditorSettings::kLiveSpellCheck) != 0);
  if (engineDialog) engineDialog();
  readBackLiveSpelling();
}

void EditorOptionsDialog::LiveSpellingCheckBoxClick() {
  // The generic handler has stored the box in the copy: the checker follows at once.
  synchronizeLiveSpelling({});
}

void EditorOptionsDialog::VEOButtonClick() {
  synchronizeLiveSpelling([this] { services.openEngineOptions(this, 4); });
}

void EditorOptionsDialog::MoreLinkCheckingOptionsBtnClick() {
  synchronizeLiveSpelling([this] { services.openEngineOptions(this, 32); });
}

void EditorOptionsDialog::VEOSpellingOptionsButtonClick() { services.openEngineOptions(this, 1024); }

void EditorOptionsDialog::MoreSpellingOptionsButtonClick() {
  synchronizeLiveSpelling([this] { services.openSpellingOptions(); });
}

// ---- File types ----

void EditorOptionsDialog::EditRowBtnClick() {
  QTreeWidgetItem* row = FileTypesListView->currentItem();
  FileTypeEntry* entry = row && row->isSelected() ? fileTypeOf(row) : nullptr;
  if (!entry) {
    showMessageBox(this, u"Please select a row to edit.", u"Orvane: Select Row", 0x10040, nullptr, nullptr);
    return;
  }
  FileTypeDialog dialog(this);
  dialog.setFileTypeEntry(entry);
  if (dialog.exec() != QDialog::Accepted) return;
  showFileTypeRow(row);
}

// ---- File associations ----

void EditorOptionsDialog::FAAddBtnClick() { addEditFileAssociations(reinterpret_cast<intptr_t>(this), false, true); }

void EditorOptionsDialog::FARemoveBtnClick() { removeFileAssociations(reinterpret_cast<intptr_t>(this), true); }

// ---- Fonts and Colors ----

void EditorOptionsDialog::buildFontsAndColorsPage() {
  QVBoxLayout* layout = pageLayout("EditorFontsAndColorsSheet");
  QWidget* parent = layout->parentWidget();
  FontLabel = new QLabel(parent);
  FontLabel->setObjectName(QStringLiteral("FontLabel"));
  FontLabel->setTextFormat(Qt::PlainText);
  FontLabel->setCursor(Qt::PointingHandCursor);
  FontLabel->installEventFilter(this);
  layout->addWidget(FontLabel);
  auto* buttons = new QHBoxLayout;
  auto* buttons2 = new QHBoxLayout;
  const struct {
    const char* name;
    const char* caption;
    void (EditorOptionsDialog::*handler)();
    QHBoxLayout* line;
  } kButtons[] = {
      {"ChangeFontBtn", "Choose &Font...", &EditorOptionsDialog::ChangeFontBtnClick, buttons},
      {"ChangeColorBtn", "Font &Color...", &EditorOptionsDialog::ChangeColorBtnClick, buttons},
      {"BackgroundColorBtn", "&Background Color...", &EditorOptionsDialog::BackgroundColorBtnClick, buttons},
      {"LineNumberColorBtn", "&Line Number Color...", &EditorOptionsDialog::LineNumberColorBtnClick, buttons2},
      {"HighlightColorBtn", "&Highlight Color...", &EditorOptionsDialog::HighlightColorBtnClick, buttons2},
      {"FocusColorBtn", "Focu&s Color...", &EditorOptionsDialog::FocusColorBtnClick, buttons2},
  };
  for (const auto& entry : kButtons) {
    auto* button = new QPushButton(tr(entry.caption), parent);
    button->setObjectName(QString::fromLatin1(entry.name));
    connect(button, &QPushButton::clicked, this, [this, handler = entry.handler] { (this->*handler)(); });
    entry.line->addWidget(button);
    controls_.insert(button->objectName(), button);
  }
  buttons->addStretch(1);
  buttons2->addStretch(1);
  layout->addLayout(buttons);
  layout->addLayout(buttons2);
  sampleDocument = new EditDocument(this);
  sampleDocument->setObjectName(QStringLiteral("LMDEditDocument1"));
  sampleView = new EditView(parent);
  sampleView->setObjectName(QStringLiteral("LMDEditView1"));
  sampleView->setEditDocument(sampleDocument);
  sampleView->setWantTabs(false);
  sampleView->setMinimumHeight(200);
  layout->addWidget(sampleView, 1);
  layout->addWidget(new QLabel(tr("NOTE: Sample editor is editable."), parent));
}

bool EditorOptionsDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FontLabel && event->type() == QEvent::MouseButtonRelease) {
    ChangeFontBtnClick();
    return true;
  }
  return EditorOptionsDialogBase::eventFilter(watched, event);
}

void EditorOptionsDialog::setUpFontsAndColorsPage() {
  initFlags |= kFontsAndColorsSetUp;
  applyEditViewSettings(sampleView, kViewFontSample);
  applyEditViewOption(sampleView, 0);
  sampleView->setPaper(colorFromColorRef(workingOptions.EditorBackgroundColor));
  sampleView->setFont(editorFontFromStored(qtext(workingOptions.EditorFont.name), workingOptions.EditorFont.size,
                                             workingOptions.EditorFont.style));
  sampleView->setColor(colorFromColorRef(workingOptions.EditorFontColor));
  applyEditorFontSettings(sampleView, workingOptions.EditorFont.name);
  sampleView->setCaretLineBackgroundColor(colorFromColorRef(workingOptions.EditorSelectedLineBgColor));
  sampleView->setMarginsForegroundColor(colorFromColorRef(workingOptions.EditorLineNumberColor));
  // The schemes are the program's shared ones: the sample names the HTML type's syntax scheme
  // (none for a text-file type) with the colour scheme "default".
  RuntimeState* state = appEngineState();
  if (FileTypeEntry* html = state ? findFileTypeEntry(state->fileTypes, 2, 1, nullptr) : nullptr)
    sampleDocument->setSchemes(html->fileType == 8 ? QString() : qtext(html->name), QStringLiteral("default"));
  sampleDocument->setText(kSampleText);
  // The sample's message lines show their colours whatever the highlighting options say.
  setLineAttributesHandler(sampleView, [](EditView* view, int line, LineAttributes& attributes) {
    const std::u16string text = view->editDocument() ? view->editDocument()->lineText(line) : std::u16string();
    switch (sampleLineKind(text)) {
      case SampleLineKind::kError:
        attributes.background = colorFromColorRef(0x000080);
        attributes.text = colorFromColorRef(0xFFFFFF);
        break;
      case SampleLineKind::kWarning:
        attributes.background = colorFromColorRef(0x00FFFF);
        attributes.text = colorFromColorRef(0x000000);
        break;
      case SampleLineKind::kMessage:
        attributes.background = colorFromColorRef(0x800000);
        attributes.text = colorFromColorRef(0xFFFFFF);
        break;
      case SampleLineKind::kNone:
        return;
    }
    attributes.handled = true;
  });
  updateFontPreview();
}

void EditorOptionsDialog::updateFontPreview() {
  if (!(initFlags & kFontsAndColorsSetUp)) return;
  const EditorFontRecord& font = workingOptions.EditorFont;
  const QFont drawn = editorFontFromStored(qtext(font.name), font.size, font.style);
  // The font actually drawn is named (the desktop's fixed font where it lacks the stored one).
  FontLabel->setText(tr("Font: %1, %2pt").arg(drawnFontFamily(drawn)).arg(font.size));
  sampleView->setFont(drawn);
  sampleView->setColor(colorFromColorRef(workingOptions.EditorFontColor));
  applyEditorFontSettings(sampleView, font.name);
  refreshLineAttributes(sampleView);
}

void EditorOptionsDialog::ChangeFontBtnClick() {
  EditorFontRecord& stored = workingOptions.EditorFont;
  QFont font = editorFontFromStored(qtext(stored.name), stored.size, stored.style);
  if (!services.chooseFont(this, font)) return;
  stored.name.setString(font.family().toStdU16String().c_str());
  if (font.pointSize() > 0) stored.size = font.pointSize();
  stored.style = (font.bold() ? kFontStyleBold : 0) | (font.italic() ? kFontStyleItalic : 0) |
                 (font.underline() ? kFontStyleUnderline : 0) | (font.strikeOut() ? kFontStyleStrikeOut : 0);
  updateFontPreview();
}

void EditorOptionsDialog::ChangeColorBtnClick() {
  QColor color = colorFromColorRef(workingOptions.EditorFontColor);
  if (!services.chooseColor(this, color)) return;
  workingOptions.EditorFontColor = colorRefFromColor(color);
  workingOptions.EditorFont.color = workingOptions.EditorFontColor;
  sampleView->setColor(color);
  if (EditorSettings* settings = appSettings())
    services.showTip(u"Please note that the font color setting has a different effect depending on whether or not "
                     u"syntax highlighting is being used. If syntax highlighting is not being used, then the entire "
                     u"document text will be the font color. If syntax highlighting is being used, then only certain "
                     u"portions of the document text may be affected by the font color setting.",
                     &settings->TipFlags, 0x80000);
}

void EditorOptionsDialog::BackgroundColorBtnClick() {
  QColor color = colorFromColorRef(workingOptions.EditorBackgroundColor);
  if (!services.chooseColor(this, color)) return;
  workingOptions.EditorBackgroundColor = colorRefFromColor(color);
  sampleView->setPaper(color);
}

void EditorOptionsDialog::LineNumberColorBtnClick() {
  QColor color = colorFromColorRef(workingOptions.EditorLineNumberColor);
  if (!services.chooseColor(this, color)) return;
  workingOptions.EditorLineNumberColor = colorRefFromColor(color);
  sampleView->setMarginsForegroundColor(color);
}

void EditorOptionsDialog::offerHighlighting(uint32_t bit, const char* boxName, const char16_t* content,
                                            const char16_t* caption) {
  if (copyFlags4 & bit) return;
  if (showMessageBox(this, content, caption, 0x10044, u"", nullptr) == mb::kIdYes)
    checkBox(boxName)->setChecked(true);
}

void EditorOptionsDialog::HighlightColorBtnClick() {
  QColor color = colorFromColorRef(workingOptions.EditorSelectedLineBgColor);
  if (!services.chooseColor(this, color)) return;
  workingOptions.EditorSelectedLineBgColor = colorRefFromColor(color);
  sampleView->setCaretLineBackgroundColor(color);
  offerHighlighting(EditorSettings::kHighlightCurrentLine, "HighlightCurrentLineCheckBox",
                    u"For highlighting to work, the 'highlight current line' option must be enabled. This option is "
                    u"currently disabled.\n\nDo you want to enable this option now?",
                    u"Orvane: Enable Current Line Highlighting?");
}

void EditorOptionsDialog::FocusColorBtnClick() {
  QColor color = colorFromColorRef(workingOptions.EditorFocusLineBgColor);
  if (!services.chooseColor(this, color)) return;
  workingOptions.EditorFocusLineBgColor = colorRefFromColor(color);
  offerHighlighting(EditorSettings::kHighlightFocusLine, "HighlightFocusLineCheckBox",
                    u"For focus highlighting to work, the 'highlight focus line' option must be enabled. This option "
                    u"is currently disabled.\n\nDo you want to enable this option now?",
                    u"Orvane: Enable Focus Line Highlighting?");
}

void installEditorOptionsDialog() {
  setEditorOptionsDialogFactory([](QWidget* owner) -> EditorOptionsDialogBase* { return new EditorOptionsDialog(owner); });
}
