#include "editor/editoroptionsdialog.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "app/desktopfonts.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/filetypes.h"
#include "app/windowplacement.h"
#include "app/installfolder.h"
#include "app/runtimestate.h"
#include "app/treehelpers.h"
#include "document/editadapter.h"

namespace {

QString qtext(const StrStoreW& text) { return QString::fromUtf16(text.c_str(), qsizetype(text.length)); }

// The tree's nodes in order, with their parent's caption and the page each shows.
struct PageNode {
  const char* caption;
  const char* parent;
  const char* sheet;
};

constexpr PageNode kPageNodes[] = {
    {"Clipboard", nullptr, "ClipboardSheet"},
    {"Editor", nullptr, "BlankSheet"},
    {"Document Tabs", "Editor", "DocTabsSheet"},
    {"Fonts and Colors", "Editor", "EditorFontsAndColorsSheet"},
    {"HTML/Autotype", "Editor", "EditorHTMLSheet"},
    {"Line Highlighting", "Editor", "LineHighlightingSheet"},
    {"Other Editor", "Editor", "EditorOtherSheet"},
    {"Spell Checking", "Editor", "EditorSpellingSheet"},
    {"Files", nullptr, "BlankSheet"},
    {"File Associations", "Files", "FASheet"},
    {"File Options", "Files", "FileOptionsSheet"},
    {"File Types", "Files", "FileTypesSheet"},
    {"Link Checking", nullptr, "LinkCheckingSheet"},
    {"Miscellaneous", nullptr, "MiscellaneousSheet"},
    {"Results Window", nullptr, "ResultsSheet"},
    {"Startup", nullptr, "StartupSheet"},
    {"Web Browser", nullptr, "IWBSheet"},
};

const char* sheetOfCaption(const char* caption) {
  for (const PageNode& node : kPageNodes)
    if (std::strcmp(node.caption, caption) == 0) return node.sheet;
  return nullptr;
}

// Draws the font box's rows as its own delegate does (each name in its font), at a fixed height.
class FixedRowHeightDelegate : public QAbstractItemDelegate {
 public:
  FixedRowHeightDelegate(QAbstractItemDelegate* inner, int height, QObject* parent)
      : QAbstractItemDelegate(parent), inner_(inner), height_(height) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    inner_->paint(painter, option, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {inner_->sizeHint(option, index).width(), height_};
  }

 private:
  QAbstractItemDelegate* inner_;
  int height_;
};

QLabel* wrappedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

EditorOptionsDialog::EditorOptionsDialog(QWidget* owner) : EditorOptionsDialogBase(owner) {
  setObjectName(QStringLiteral("EditorOptionsForm"));
  setWindowTitle(tr("Orvane Editor Options"));
  // A dialog of its owner: no taskbar button, no minimize or maximize box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  resize(734, 461);
  // The frame adds the rest of the window's least size of 744 by 414.
  setMinimumSize(734, 380);

  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  outer->addLayout(top, 1);

  EditorOptionsTreeView = new QTreeWidget(this);
  EditorOptionsTreeView->setObjectName(QStringLiteral("EditorOptionsTreeView"));
  EditorOptionsTreeView->setHeaderHidden(true);
  EditorOptionsTreeView->setFixedWidth(160);
  EditorOptionsTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  EditorOptionsTreeView->setSelectionMode(QAbstractItemView::SingleSelection);
  {
    // The selection stays visible while the tree has no focus.
    QPalette palette = EditorOptionsTreeView->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    EditorOptionsTreeView->setPalette(palette);
  }
  top->addWidget(EditorOptionsTreeView);

  auto* right = new QVBoxLayout;
  top->addLayout(right, 1);
  auto* strip = new QFrame(this);
  strip->setObjectName(QStringLiteral("EOTopPanel"));
  strip->setAutoFillBackground(true);
  {
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Active, QPalette::HighlightedText));
    strip->setPalette(palette);
  }
  auto* stripLayout = new QHBoxLayout(strip);
  EOTopLabel = new QLabel(strip);
  EOTopLabel->setObjectName(QStringLiteral("EOTopLabel"));
  EOTopLabel->setTextFormat(Qt::PlainText);
  QFont bold = EOTopLabel->font();
  bold.setBold(true);
  EOTopLabel->setFont(bold);
  stripLayout->addWidget(EOTopLabel);
  right->addWidget(strip);

  EditorOptionsPageControl = new QStackedWidget(this);
  EditorOptionsPageControl->setObjectName(QStringLiteral("EditorOptionsPageControl"));
  right->addWidget(EditorOptionsPageControl, 1);
  // The page control's "no page": an empty widget.
  noPage_ = new QWidget(EditorOptionsPageControl);
  EditorOptionsPageControl->addWidget(noPage_);
  buildPages();

  auto* bottom = new QHBoxLayout;
  outer->addLayout(bottom);
  VEOButton = new QPushButton(tr("Zarerizuz Engine Options"), this);
  VEOButton->setObjectName(QStringLiteral("VEOButton"));
  bottom->addWidget(VEOButton);
  bottom->addStretch(1);
  OKBtn = new QPushButton(tr("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(tr("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  HelpBtn = new QPushButton(tr("Help"), this);
  HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
  bottom->addWidget(OKBtn);
  bottom->addWidget(CancelBtn);
  bottom->addWidget(HelpBtn);
  // Wide enough for the longest caption of any page (the window's font may be larger than the
  // font the fixed sizes below were chosen for), so no page needs a horizontal scroll bar.
  int widest = 0;
  for (QWidget* page : pages_) widest = std::max(widest, static_cast<QScrollArea*>(page)->widget()->sizeHint().width());
  resize(std::max(734, EditorOptionsTreeView->width() + widest + 40), 461);

  wireActions();

  // The tree: its nodes, all expanded. A page for a Windows browser's source viewer has no place
  // on this desktop and is not built.
  QHash<QString, QTreeWidgetItem*> parents;
  for (const PageNode& node : kPageNodes) {
    QTreeWidgetItem* parent = node.parent ? parents.value(QString::fromLatin1(node.parent)) : nullptr;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(EditorOptionsTreeView);
    item->setText(0, tr(node.caption));
    parents.insert(QString::fromLatin1(node.caption), item);
  }
  EditorOptionsTreeView->expandAll();
  connect(EditorOptionsTreeView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { EditorOptionsTreeViewChange(current); });
  selectTreeNodeByText(EditorOptionsTreeView, u"Editor");

  if (EditorSettings* settings = appSettings()) centerWindowOnOwner(settings->EditorOptionsFormPosition, this);
  auto* delegate = new FixedRowHeightDelegate(ResultsFontComboBox->view()->itemDelegate(), scaleForDpi(16),
                                              ResultsFontComboBox);
  ResultsFontComboBox->view()->setItemDelegate(delegate);
}

EditorOptionsDialog::~EditorOptionsDialog() {
  if (EditorSettings* settings = appSettings()) storeWindowPlacement(settings->EditorOptionsFormPosition, this);
}

QWidget* EditorOptionsDialog::addPage(const char* sheetName) {
  auto* scroll = new QScrollArea(EditorOptionsPageControl);
  scroll->setObjectName(QString::fromLatin1(sheetName));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget(scroll);
  auto* layout = new QVBoxLayout(page);
  layout->setAlignment(Qt::AlignTop);
  scroll->setWidget(page);
  EditorOptionsPageControl->addWidget(scroll);
  pages_.insert(scroll->objectName(), scroll);
  return scroll;
}

QVBoxLayout* EditorOptionsDialog::pageLayout(const char* sheetName) const {
  auto* scroll = static_cast<QScrollArea*>(pages_.value(QString::fromLatin1(sheetName)));
  return scroll ? static_cast<QVBoxLayout*>(scroll->widget()->layout()) : nullptr;
}

QWidget* EditorOptionsDialog::activePage() const {
  QWidget* page = EditorOptionsPageControl->currentWidget();
  return page == noPage_ ? nullptr : page;
}

QPushButton* EditorOptionsDialog::addPageButton(const char* sheetName, const char* name, const char* caption, int at) {
  QVBoxLayout* layout = pageLayout(sheetName);
  auto* button = new QPushButton(tr(caption), layout->parentWidget());
  button->setObjectName(QString::fromLatin1(name));
  auto* line = new QHBoxLayout;
  line->addWidget(button);
  line->addStretch(1);
  layout->insertLayout(at, line);
  controls_.insert(button->objectName(), button);
  return button;
}

void EditorOptionsDialog::buildPages() {
  for (const PageNode& node : kPageNodes) {
    if (pages_.contains(QString::fromLatin1(node.sheet))) continue;
    addPage(node.sheet);
  }
  pageLayout("BlankSheet")->addWidget(
      wrappedLabel(tr("Please select a page that contains options to configure."), this));

  for (const OptionRow& row : editorOptionRows()) addRowControl(row);

  // Fixed texts and the pages' buttons, top to bottom.
  pageLayout("ClipboardSheet")
      ->addWidget(wrappedLabel(tr("Use this feature to quickly check documents simply by copying them to the "
                                  "clipboard from other applications. Orvane will open a new document tab and "
                                  "optionally validate the document automatically.\n\nSee the documentation for "
                                  "more information."),
                               this));

  addPageButton("EditorSpellingSheet", "VEOSpellingOptionsButton", "&Zarerizuz Spelling Options...");
  pageLayout("EditorSpellingSheet")
      ->addWidget(wrappedLabel(tr("Press the 'Zarerizuz Spelling Options' button for spelling options that affect "
                                  "spell checking during validations, including the spell checking message that "
                                  "is generated during a validation."),
                               this));
  addPageButton("EditorSpellingSheet", "MoreSpellingOptionsButton", "&More Spelling Options...");
  pageLayout("EditorSpellingSheet")
      ->addWidget(wrappedLabel(tr("Press the 'More Spelling Options' button for more spelling options, including "
                                  "language and custom dictionary options."),
                               this));

  addPageButton("LinkCheckingSheet", "MoreLinkCheckingOptionsBtn",
                "&More Link Checking Options in Zarerizuz Engine Options...");

  addPageButton("FASheet", "FAAddBtn", "&Add File Associations");
  addPageButton("FASheet", "FARemoveBtn", "&Remove File Associations");


  // The File Types page: the list above the two lower controls of its rows.
  FileTypesListView = new QTreeWidget(this);
  FileTypesListView->setObjectName(QStringLiteral("FileTypesListView"));
  FileTypesListView->setHeaderLabels({tr("File Type"), tr("On/Off"), tr("Extensions")});
  FileTypesListView->setRootIsDecorated(false);
  FileTypesListView->setColumnWidth(0, 75);
  FileTypesListView->setMinimumHeight(160);
  pageLayout("FileTypesSheet")->insertWidget(0, FileTypesListView, 1);
  addPageButton("FileTypesSheet", "EditRowBtn", "&Edit Selected Row", 1);

  buildFontsAndColorsPage();
}

void EditorOptionsDialog::addRowControl(const OptionRow& row) {
  QVBoxLayout* layout = pageLayout(sheetOfCaption(row.page));
  QWidget* parent = layout->parentWidget();
  if (row.heading) {
    auto* heading = new QLabel(tr(row.heading), parent);
    heading->setTextFormat(Qt::PlainText);
    if (row.kind == OptionKind::kChoice) {
      QFont bold = heading->font();
      bold.setBold(true);
      heading->setFont(bold);
    }
    layout->addWidget(heading);
  }
  const QString name = QString::fromLatin1(row.name);
  switch (row.kind) {
    case OptionKind::kCheck: {
      auto* box = new QCheckBox(tr(row.caption), parent);
      box->setObjectName(name);
      // Acts on every change of state, also one made from code.
      connect(box, &QCheckBox::toggled, this, [this, &row] { checkBoxClick(row); });
      layout->addWidget(box);
      controls_.insert(name, box);
      return;
    }
    case OptionKind::kDigits: {
      auto* edit = new QLineEdit(parent);
      edit->setObjectName(name);
      edit->setFixedWidth(40);
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      auto* label = new QLabel(tr(row.caption), parent);
      label->setTextFormat(Qt::PlainText);
      label->setBuddy(edit);
      auto* line = new QHBoxLayout;
      line->addWidget(edit);
      line->addWidget(label, 1);
      layout->addLayout(line);
      controls_.insert(name, edit);
      return;
    }
    case OptionKind::kText: {
      auto* label = new QLabel(tr(row.caption), parent);
      label->setTextFormat(Qt::PlainText);
      auto* edit = new QLineEdit(parent);
      edit->setObjectName(name);
      label->setBuddy(edit);
      layout->addWidget(label);
      layout->addWidget(edit);
      controls_.insert(name, edit);
      return;
    }
    case OptionKind::kRadio: {
      auto* group = new QGroupBox(tr(row.caption), parent);
      group->setObjectName(name);
      auto* groupLayout = new QVBoxLayout(group);
      auto* buttons = new QButtonGroup(group);
      for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(tr(row.items[i]), group);
        radio->setObjectName(name + QStringLiteral("Item%1").arg(i));
        buttons->addButton(radio, i);
        groupLayout->addWidget(radio);
      }
      layout->addWidget(group);
      controls_.insert(name, group);
      radioGroups_.insert(name, buttons);
      return;
    }
    case OptionKind::kFontBox: {
      // The default named is the font the results window uses without a choice: "Verdana", or
      // the desktop's general font where the desktop lacks it.
      QString caption = tr(row.caption);
      caption.replace(QStringLiteral("Verdana"), desktopFontFamily(QStringLiteral("Verdana"), QFontDatabase::GeneralFont));
      auto* label = new QLabel(caption, parent);
      label->setTextFormat(Qt::PlainText);
      ResultsFontComboBox = new QFontComboBox(parent);
      ResultsFontComboBox->setObjectName(name);
      // Scalable fonts that can write Latin text: symbol fonts stay out.
      ResultsFontComboBox->setFontFilters(QFontComboBox::ScalableFonts);
      ResultsFontComboBox->setWritingSystem(QFontDatabase::Latin);
      ResultsFontComboBox->setEditable(false);
      label->setBuddy(ResultsFontComboBox);
      layout->addWidget(label);
      layout->addWidget(ResultsFontComboBox);
      controls_.insert(name, ResultsFontComboBox);
      return;
    }
    case OptionKind::kChoice: {
      auto* label = new QLabel(tr(row.caption), parent);
      label->setTextFormat(Qt::PlainText);
      NoExtensionFileTypeComboBox = new QComboBox(parent);
      NoExtensionFileTypeComboBox->setObjectName(name);
      NoExtensionFileTypeComboBox->setMaxVisibleItems(15);
      label->setBuddy(NoExtensionFileTypeComboBox);
      layout->addWidget(label);
      layout->addWidget(NoExtensionFileTypeComboBox);
      controls_.insert(name, NoExtensionFileTypeComboBox);
      return;
    }
  }
}

QWidget* EditorOptionsDialog::control(const char* name) const { return controls_.value(QString::fromLatin1(name)); }
QCheckBox* EditorOptionsDialog::checkBox(const char* name) const { return qobject_cast<QCheckBox*>(control(name)); }
QLineEdit* EditorOptionsDialog::lineEdit(const char* name) const { return qobject_cast<QLineEdit*>(control(name)); }

uint32_t* EditorOptionsDialog::wordOf(OptionWord word) {
  switch (word) {
    case OptionWord::kOptionsFlags40: return &workingOptions.Flags40;
    case OptionWord::kFlags40: return &copyFlags40;
    case OptionWord::kFlags2V45: return &copyFlags2V45;
    case OptionWord::kFlags3: return &copyFlags3;
    case OptionWord::kFlags4: return &copyFlags4;
    case OptionWord::kFlags5: return &copyFlags5;
    case OptionWord::kTipFlags: return &copyTipFlags;
    case OptionWord::kNone: break;
  }
  return nullptr;
}

void EditorOptionsDialog::checkBoxClick(const OptionRow& row) {
  QCheckBox* box = checkBox(row.name);
  uint32_t* word = wordOf(row.word);
  if (!box || !word) return;
  if (box->isChecked())
    *word |= row.bit;
  else
    *word &= ~row.bit;
  const char* name = row.name;
  if (!std::strcmp(name, "ClipboardWatchCheckBox") || !std::strcmp(name, "ClipboardLimitToQelclip"))
    applyClipboardEnabling();
  else if (!std::strcmp(name, "LiveSpellingCheckBox"))
    LiveSpellingCheckBoxClick();
}

void EditorOptionsDialog::applyClipboardEnabling() {
  const bool watching = checkBox("ClipboardWatchCheckBox")->isChecked();
  const bool limited = checkBox("ClipboardLimitToQelclip")->isChecked();
  for (const char* name : {"ClipboardAutoValidateCheckBox", "ClipboardSetFocusCheckBox", "ClipboardLimitToQelclip"})
    control(name)->setEnabled(watching);
  control("ClipboardWatchTags")->setEnabled(watching && !limited);
}

void EditorOptionsDialog::setRadio(const OptionRow& row, int item) {
  QButtonGroup* group = radioGroups_.value(QString::fromLatin1(row.name));
  if (item >= 0) {
    group->button(item)->setChecked(true);
    return;
  }
  // None selected: an exclusive group cannot uncheck its last button itself.
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(false);
  group->setExclusive(true);
}

int EditorOptionsDialog::radioItem(const OptionRow& row) const {
  QButtonGroup* group = radioGroups_.value(QString::fromLatin1(row.name));
  return group ? group->checkedId() : -1;
}

void EditorOptionsDialog::showRow(const OptionRow& row) {
  switch (row.kind) {
    case OptionKind::kCheck:
      checkBox(row.name)->setChecked((*wordOf(row.word) & row.bit) != 0);
      return;
    case OptionKind::kDigits: {
      QString value;
      switch (row.field) {
        case OptionField::kMaxDocsWithMultilineTabs: value = QString::number(maxDocsWithMultilineTabs); break;
        case OptionField::kEditorFocusTime: value = QString::number(workingOptions.EditorFocusTime); break;
        case OptionField::kTabWidth: value = QString::number(workingOptions.TabWidth); break;
        case OptionField::kIndentWidth: value = QString::number(workingOptions.IndentWidth); break;
        case OptionField::kRightMargin: value = QString::number(workingOptions.RightMargin); break;
        case OptionField::kMaxLineLengthToParse: value = QString::number(copyMaxLineLength); break;
        default: break;
      }
      lineEdit(row.name)->setText(value);
      return;
    }
    case OptionKind::kText: {
      const StrStoreW* text = nullptr;
      switch (row.field) {
        case OptionField::kClipboardWatchTags: text = &workingOptions.ClipboardWatchTags; break;
        case OptionField::kDefaultFileExtension: text = &workingOptions.DefaultFileExtension; break;
        case OptionField::kBrowserPreviewExtensions: text = &workingOptions.BrowserPreviewExtensions; break;
        default: break;
      }
      if (text) lineEdit(row.name)->setText(qtext(*text));
      return;
    }
    case OptionKind::kRadio:
      setRadio(row, radioItemOf(row, row.field == OptionField::kSaveFileFormat ? workingOptions.SaveFileFormat
                                                                                : workingOptions.DocChangeAction));
      return;
    case OptionKind::kFontBox: {
      const int index = resultsFontName.length ? ResultsFontComboBox->findText(qtext(resultsFontName)) : -1;
      ResultsFontComboBox->setCurrentIndex(index);
      return;
    }
    case OptionKind::kChoice:
      selectNoExtensionFileType();
      return;
  }
}

void EditorOptionsDialog::selectNoExtensionFileType() {
  if (!(initFlags & kFileTypesFilled)) return;
  // The item of the entry whose identifier is the record's (exact; a later match wins), else "Unrecognized".
  const QString id = qtext(workingOptions.NoExtensionFileTypeID);
  int chosen = 0;
  for (int i = 1; i < NoExtensionFileTypeComboBox->count(); ++i)
    if (NoExtensionFileTypeComboBox->itemData(i).toString() == id) chosen = i;
  NoExtensionFileTypeComboBox->setCurrentIndex(chosen);
}

void EditorOptionsDialog::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) onShown();
  EditorOptionsDialogBase::showEvent(event);
}

void EditorOptionsDialog::onShown() {
  if (EditorOptionsRecord* options = appEditorOptions()) workingOptions.assign(*options);
  if (EditorSettings* settings = appSettings()) {
    maxDocsWithMultilineTabs = uint32_t(settings->MaxDocsWithMultilineTabs);
    copyFlags40 = settings->Flags40;
    copyFlags2V45 = settings->Flags2V45;
    copyFlags3 = settings->Flags3;
    copyFlags4 = settings->Flags4;
    copyFlags5 = settings->Flags5;
    liveSpellingAtShow = (settings->Flags3 & EditorSettings::kLiveSpellCheck) ? 1 : 0;
    copyTipFlags = settings->TipFlags;
    resultsFontName = settings->ResultsWindowFontName;
    copyMaxLineLength = settings->EditorMaxLineLengthToParse;
  }
  for (const OptionRow& row : editorOptionRows()) showRow(row);
  applyClipboardEnabling();
  raise();
  activateWindow();
  if (pageRequest == 1 || pageRequest == 2) {
    selectTreeNodeByText(EditorOptionsTreeView, pageRequest == 1 ? u"File Types" : u"Results Window");
    pageRequest = -1;
  }
  EditorOptionsTreeViewChange(nullptr);
  setFocusIfAllowed(EditorOptionsTreeView);
}

void EditorOptionsDialog::EditorOptionsTreeViewChange(QTreeWidgetItem* node) {
  if (!node) node = EditorOptionsTreeView->currentItem();
  if (!node) return;
  EditorOptionsPageControl->setCurrentWidget(noPage_);
  const QString caption = node->text(0);
  for (const PageNode& page : kPageNodes) {
    if (caption != QLatin1String(page.caption)) continue;
    EditorOptionsPageControl->setCurrentWidget(pages_.value(QString::fromLatin1(page.sheet)));
    if (std::strcmp(page.caption, "Editor") == 0) {
      EOTopLabel->setText(tr("Please select an options page"));
    } else {
      StrStoreW path{0, size_t(0)};
      EOTopLabel->setText(qtext(getTreeNodePath(path, node)));
    }
    break;
  }
  EditorOptionsPageControlChange();
}

void EditorOptionsDialog::EditorOptionsPageControlChange() {
  QWidget* page = activePage();
  if (!page) return;
  if (page->objectName() == QLatin1String("FileTypesSheet") && !(initFlags & kFileTypesFilled)) fillFileTypesPage();
  if (page->objectName() == QLatin1String("EditorFontsAndColorsSheet") && !(initFlags & kFontsAndColorsSetUp))
    setUpFontsAndColorsPage();
}

void EditorOptionsDialog::fillFileTypesPage() {
  initFlags |= kFileTypesFilled;
  FileTypesListView->clear();
  FileTypesListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FileTypesListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  FileTypesListView->setSelectionMode(QAbstractItemView::SingleSelection);
  FileTypesListView->setAlternatingRowColors(false);
  FileTypesListView->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid palette(midlight); }"));
  {
    QPalette palette = FileTypesListView->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    FileTypesListView->setPalette(palette);
  }
  NoExtensionFileTypeComboBox->clear();
  NoExtensionFileTypeComboBox->addItem(tr("Unrecognized"), QString());
  RuntimeState* state = appEngineState();
  FileTypeList* list = state ? state->fileTypes : nullptr;
  if (list) {
    const uint32_t slotCount = list->indexedMode ? list->allocated : list->inarray;
    for (uint32_t i = 0; i < slotCount; ++i) {
      FileTypeEntry* entry = list->items[i];
      if (!entry) continue;
      if (!(entry->parserFlags & (FileTypeEntry::kColorScheme | FileTypeEntry::kHidden))) {
        auto* item = new QTreeWidgetItem(FileTypesListView);
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(entry)));
        showFileTypeRow(item);
      }
      if (!(entry->parserFlags & FileTypeEntry::kColorScheme) && entry->description.length)
        NoExtensionFileTypeComboBox->addItem(qtext(entry->description), qtext(entry->name));
    }
  }
  FileTypesListView->setSortingEnabled(true);
  FileTypesListView->sortByColumn(0, Qt::AscendingOrder);
  selectNoExtensionFileType();
  lineEdit("DefaultExtEdit")->setText(qtext(workingOptions.DefaultFileExtension));
}

FileTypeEntry* EditorOptionsDialog::fileTypeOf(QTreeWidgetItem* item) {
  return item ? static_cast<FileTypeEntry*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

void EditorOptionsDialog::showFileTypeRow(QTreeWidgetItem* item) {
  FileTypeEntry* entry = fileTypeOf(item);
  if (!entry) return;
  item->setText(0, qtext(entry->description));
  item->setText(1, QString::fromUtf16(getFileTypeEntryText(entry, 3, 0)));
  item->setText(2, qtext(entry->fileExtensions));
}
