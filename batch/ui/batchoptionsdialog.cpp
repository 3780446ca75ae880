#include "batch/ui/batchoptionsdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <map>
#include <string>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/enginedialogs.h"
#include "app/errorreporters.h"
#include "app/filedialogs.h"
#include "app/windowplacement.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/tips.h"
#include "app/treehelpers.h"
#include "batch/ui/childdialog.h"
#include "editor/filechooser.h"

namespace {

using Options = BatchWizardJobOptions;

QString qtext(const char16_t* text) { return QString::fromUtf16(text); }
QString qtext(const StrStoreW& text) { return QString::fromUtf16(text.c_str(), qsizetype(text.length)); }
std::u16string utext(const QString& text) { return text.toStdU16String(); }

struct ToolEntry {
  const char16_t* text;
  int code;
};
// The tool list in its order, with the codes the options hold.
constexpr ToolEntry kTools[] = {
    {u"Zarerizuz", 1},         {u"Link check", 7}, {u"Spell check", 8},
    {u"Template", 6},          {u"Convert file format", 5},
    {u"Lowercase", 3},         {u"Uppercase", 2},  {u"Remove tags", 4},
    {u"Quote attribute values", 9},
    {u"HTML Tidy (with dialog)", 10},
    {u"HTML Tidy (no dialog)", 11},
};

struct PageEntry {
  const char16_t* node;
  const char16_t* parent;  // null: a top-level node
  QWidget* BatchOptionsDialog::*sheet;
  const char16_t* help;
};
// The page tree in its order: each node, the sheet it shows and that sheet's help topic.
const PageEntry kPages[] = {
    {u"Limits", nullptr, &BatchOptionsDialog::LimitsSheet, u"wizard_options_limits_node.htm"},
    {u"Miscellaneous", nullptr, &BatchOptionsDialog::MiscellaneousSheet,
     u"wizard_options_miscellaneous_node.htm"},
    {u"Report Options", nullptr, &BatchOptionsDialog::BlankSheet, u"wizard_options.htm"},
    {u"File Options", u"Report Options", &BatchOptionsDialog::ReportingFileOptionsSheet,
     u"wizard_options_file_options_node.htm"},
    {u"Link Report", u"Report Options", &BatchOptionsDialog::ReportingLinksSheet,
     u"wizard_options_link_report_node.htm"},
    {u"Report Format", u"Report Options", &BatchOptionsDialog::ReportFormatSheet,
     u"wizard_options_report_format_node.htm"},
    {u"Include Reports", u"Report Options", &BatchOptionsDialog::IncludeReportsSheet,
     u"wizard_options_include_reports_node.htm"},
    {u"Tool to Use", nullptr, &BatchOptionsDialog::ToolSheet, u"wizard_options_tool_to_use_node.htm"},
    {u"When Done", nullptr, &BatchOptionsDialog::JobDoneSheet, u"wizard_options_when_done_node.htm"},
    {u"When Running", nullptr, &BatchOptionsDialog::JobRunningSheet, u"wizard_options_when_running_node.htm"},
};

constexpr char16_t kDefaultHelpTopic[] = u"wizard_options.htm";
constexpr char16_t kHtmlFilter[] = u"HTML Files (*.html,*.htm;*.xhtml)|*.html;*.htm;*.xhtml|All Files (*.*)|*.*";
constexpr char16_t kCssFilter[] = u"CSS Files (*.css)|*.css|All Files (*.*)|*.*";
constexpr uint32_t kSinglePageTipBit = 0x1000000;
constexpr char16_t kSinglePageTip[] =
    u"You've turned off multiple page reports.\n\nPlease note that single page reports are only recommended for small "
    u"jobs with fewer targets.\n\nSingle page reports can be very large (or too large) for bigger jobs with many "
    u"targets.\n\nAdditionally, you may have trouble viewing the report in a web browser if the report file is too "
    u"large.";

// The integer in text, when the whole text is one within 32 bits (a sign allowed).
bool readInt32(const QString& text, int32_t& value) {
  const std::string digits = text.trimmed().toStdString();
  if (digits.empty()) return false;
  const char* first = digits.data();
  const char* last = first + digits.size();
  if (*first == '+') ++first;
  int32_t parsed = 0;
  const auto [end, error] = std::from_chars(first, last, parsed);
  if (error != std::errc() || end != last) return false;
  value = parsed;
  return true;
}

// The engine configuration handle the dialog asks the engine with (-1 without an engine state).
int32_t configHandle() {
  RuntimeState* state = appEngineState();
  if (!state) return -1;
  try {
    return RuntimeState::editorJobHandleOrNew(state);
  } catch (const std::exception&) {
    return -1;
  }
}

QLineEdit* numberEdit(QWidget* page, const char* name) {
  auto* edit = new QLineEdit(page);
  edit->setObjectName(QString::fromLatin1(name));
  // Typed digits only; a pasted or emptied text is dealt with at OK.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  edit->setMaximumWidth(80);
  return edit;
}

QLabel* label(QWidget* page, const QString& caption, QWidget* buddy = nullptr, bool wrap = false) {
  auto* l = new QLabel(caption, page);
  if (buddy) l->setBuddy(buddy);
  l->setWordWrap(wrap);
  return l;
}

// A row: a short number field with its label to the right.
void numberRow(QVBoxLayout* layout, QLineEdit* edit, QLabel* text) {
  auto* row = new QHBoxLayout;
  row->addWidget(edit);
  row->addWidget(text, 1);
  layout->addLayout(row);
}

QVBoxLayout* pageLayout(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(12, 10, 12, 10);
  return layout;
}

}  // namespace

const char16_t* BatchOptionsDialog::toolText(int code) {
  for (const ToolEntry& tool : kTools)
    if (tool.code == code) return tool.text;
  return kTools[0].text;
}

int BatchOptionsDialog::toolCode(const QString& text) {
  for (const ToolEntry& tool : kTools)
    if (text == qtext(tool.text)) return tool.code;
  return 1;
}

BatchOptionsDialog::BatchOptionsDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("WizOptForm"));
  ownChooser_ = std::make_unique<FileChooser>();
  fileChooser = ownChooser_.get();
  setWindowTitle(tr("Orvane Batch Wizard Options"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  resize(734, 461);
  setMinimumSize(734, 442);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* middle = new QHBoxLayout;
  middle->setSpacing(0);
  WizardOptionsTreeView = new QTreeWidget(this);
  WizardOptionsTreeView->setObjectName(QStringLiteral("WizardOptionsTreeView"));
  WizardOptionsTreeView->setHeaderHidden(true);
  WizardOptionsTreeView->setFixedWidth(155);
  WizardOptionsTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  middle->addWidget(WizardOptionsTreeView);

  auto* right = new QVBoxLayout;
  right->setSpacing(0);
  auto* titleBar = new QWidget(this);
  titleBar->setObjectName(QStringLiteral("TitleBar"));
  titleBar->setAutoFillBackground(true);
  QPalette titlePalette = titleBar->palette();
  titlePalette.setColor(QPalette::Window, titlePalette.color(QPalette::Highlight));
  titlePalette.setColor(QPalette::WindowText, titlePalette.color(QPalette::HighlightedText));
  titleBar->setPalette(titlePalette);
  auto* titleLayout = new QHBoxLayout(titleBar);
  titleLayout->setContentsMargins(8, 6, 8, 6);
  BWOTopLabel = new QLabel(tr("Batch Wizard Options"), titleBar);
  BWOTopLabel->setObjectName(QStringLiteral("BWOTopLabel"));
  QFont titleFont = BWOTopLabel->font();
  titleFont.setBold(true);
  titleFont.setPixelSize(13);
  BWOTopLabel->setFont(titleFont);
  titleLayout->addWidget(BWOTopLabel);
  right->addWidget(titleBar);
  WizardOptionsPageControl = new QStackedWidget(this);
  WizardOptionsPageControl->setObjectName(QStringLiteral("WizardOptionsPageControl"));
  right->addWidget(WizardOptionsPageControl, 1);
  middle->addLayout(right, 1);
  outer->addLayout(middle, 1);

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(8, 5, 8, 5);
  VEOButton = new QPushButton(tr("Zarerizuz Engine Options"), this);
  VEOButton->setObjectName(QStringLiteral("VEOButton"));
  VEOButton->setMinimumWidth(170);
  OKBtn = new QPushButton(tr("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(tr("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  HelpBtn = new QPushButton(tr("Help"), this);
  HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
  for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn}) b->setMinimumWidth(95);
  for (QPushButton* b : {VEOButton, CancelBtn, HelpBtn}) b->setAutoDefault(false);
  bottom->addWidget(VEOButton);
  bottom->addStretch(1);
  bottom->addWidget(OKBtn);
  bottom->addWidget(CancelBtn);
  bottom->addWidget(HelpBtn);
  outer->addLayout(bottom);

  buildPages();
  // Wide enough for the longest caption in the system's font.
  resize(std::max(734, sizeHint().width()), std::max(461, sizeHint().height()));

  // The tree in its order, every node expanded; a node's sheet is found by its caption.
  std::map<std::u16string, QTreeWidgetItem*> nodes;
  for (const PageEntry& page : kPages) {
    QTreeWidgetItem* parent = page.parent ? nodes[page.parent] : nullptr;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(WizardOptionsTreeView);
    item->setText(0, qtext(page.node));
    nodes[page.node] = item;
  }
  WizardOptionsTreeView->expandAll();
  if (isHighDpiScreen()) WizardOptionsTreeView->setIconSize(QSize(32, 32));

  connect(WizardOptionsTreeView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node) { WizardOptionsTreeViewChange(node); });
  connect(ToolComboBox, &QComboBox::currentIndexChanged, this, [this] { ToolComboBoxChange(); });
  connect(MultipleHTMLPageReport, &QCheckBox::toggled, this, [this] { MultipleHTMLPageReportClick(); });
  connect(BrowseHTMLReportFilenameSpeedBtn, &QToolButton::clicked, this,
          [this] { BrowseHTMLReportFilenameSpeedBtnClick(); });
  connect(BrowseHTMLCSSReportFilenameSpeedBtn, &QToolButton::clicked, this,
          [this] { BrowseHTMLCSSReportFilenameSpeedBtnClick(); });
  connect(footerFileButton, &QToolButton::clicked, this, [this] { footerFileButtonClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  connect(VEOButton, &QPushButton::clicked, this, [this] { VEOButtonClick(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

  if (EditorSettings* settings = appSettings()) centerWindowOnOwner(settings->BatchWizardOptionsFormPosition, this);
}

BatchOptionsDialog::~BatchOptionsDialog() {
  if (EditorSettings* settings = appSettings()) storeWindowPlacement(settings->BatchWizardOptionsFormPosition, this);
}

QCheckBox* BatchOptionsDialog::bitBox(QWidget* page, const char* name, const QString& caption,
                                      bool secondWord, uint32_t bit) {
  auto* box = new QCheckBox(caption, page);
  box->setObjectName(QString::fromLatin1(name));
  bitBoxes_.push_back({box, secondWord, bit});
  // A box changes its bit of the working copy at once, also when the show sets it.
  connect(box, &QCheckBox::toggled, this, [this, secondWord, bit](bool on) {
    std::atomic<uint32_t>& word = secondWord ? workingOptions.Flags2 : workingOptions.Flags40;
    if (on)
      word |= bit;
    else
      word &= ~bit;
  });
  return box;
}

void BatchOptionsDialog::buildPages() {
  auto sheet = [this](QWidget* BatchOptionsDialog::*member, const char* name) {
    auto* page = new QWidget(WizardOptionsPageControl);
    page->setObjectName(QString::fromLatin1(name));
    WizardOptionsPageControl->addWidget(page);
    this->*member = page;
    return page;
  };
  constexpr bool k40 = false, k2 = true;

  // Limits.
  QWidget* page = sheet(&BatchOptionsDialog::LimitsSheet, "LimitsSheet");
  QVBoxLayout* layout = pageLayout(page);
  DefaultLinkFollowExtensionsEdit = new QLineEdit(page);
  DefaultLinkFollowExtensionsEdit->setObjectName(QStringLiteral("DefaultLinkFollowExtensionsEdit"));
  layout->addWidget(label(page, tr("&Default target extensions to follow when following links:"),
                          DefaultLinkFollowExtensionsEdit));
  layout->addWidget(DefaultLinkFollowExtensionsEdit);
  layout->addSpacing(8);
  MaximumTargetsEdit = numberEdit(page, "MaximumTargetsEdit");
  numberRow(layout, MaximumTargetsEdit,
            label(page, tr("Max &targets (stop adding targets after this number is reached) (default: 1000)"),
                  MaximumTargetsEdit));
  MaximumHTTPRequests = numberEdit(page, "MaximumHTTPRequests");
  numberRow(layout, MaximumHTTPRequests,
            label(page, tr("Max concurrent &HTTP requests (default: 10)"), MaximumHTTPRequests));
  URLTimeout = numberEdit(page, "URLTimeout");
  numberRow(layout, URLTimeout,
            label(page, tr("&URL timeout in seconds for fetching targets (not for link checking; default: 60)"),
                  URLTimeout));
  PreRequestWait = numberEdit(page, "PreRequestWait");
  numberRow(layout, PreRequestWait,
            label(page, tr("&Wait time before each URL request (milliseconds) (default: 0)"), PreRequestWait));
  layout->addSpacing(16);
  layout->addWidget(label(page,
                          tr("NOTE: To limit crawl depth, set the 'Depth limit' option in the Follow Links Tab of an "
                             "individual target's properties."),
                          nullptr, true));
  layout->addStretch(1);

  // Miscellaneous.
  page = sheet(&BatchOptionsDialog::MiscellaneousSheet, "MiscellaneousSheet");
  layout = pageLayout(page);
  AutoSetIFlagCheckBox = bitBox(
      page, "AutoSetIFlagCheckBox",
      tr("Automatically set the &I flag to include subfolders when adding a folder target (default: checked)"), k40,
      0x400000);
  AutoFollowLinksCheckbox =
      bitBox(page, "AutoFollowLinksCheckbox",
             tr("Automatically set the &follow links option when targets are added (default: unchecked)"), k40, 0x400);
  AutoAutoSizeCheckBox =
      bitBox(page, "AutoAutoSizeCheckBox",
             tr("Automatically AutoSize &columns when a new target list is loaded (default: checked)"), k40, 0x40000);
  DCOpenInEditorCheckBox = bitBox(
      page, "DCOpenInEditorCheckBox",
      tr("&Double-click a target to open it in editor; uncheck to open target properties (default: checked)"), k40,
      0x200000);
  for (QWidget* w : {AutoSetIFlagCheckBox, AutoFollowLinksCheckbox, AutoAutoSizeCheckBox, DCOpenInEditorCheckBox})
    layout->addWidget(w);
  layout->addStretch(1);

  // Report Options itself.
  page = sheet(&BatchOptionsDialog::BlankSheet, "BlankSheet");
  layout = pageLayout(page);
  layout->addWidget(label(page, tr("Please select a page that contains options to configure.")));
  layout->addStretch(1);

  // File Options.
  page = sheet(&BatchOptionsDialog::ReportingFileOptionsSheet, "ReportingFileOptionsSheet");
  layout = pageLayout(page);
  auto fileRow = [&](QLineEdit*& edit, const char* name, QToolButton*& picker, const char* pickerName,
                     const QString& caption) {
    edit = new QLineEdit(page);
    edit->setObjectName(QString::fromLatin1(name));
    picker = new QToolButton(page);
    picker->setObjectName(QString::fromLatin1(pickerName));
    picker->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    picker->setToolTip(tr("Browse..."));
    layout->addWidget(label(page, caption, edit));
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(picker);
    layout->addLayout(row);
    layout->addSpacing(6);
  };
  fileRow(HTMLReportFilenameEdit, "HTMLReportFilenameEdit", BrowseHTMLReportFilenameSpeedBtn,
          "BrowseHTMLReportFilenameSpeedBtn", tr("&HTML report filename (root page):"));
  fileRow(HTMLReportCSSFilenameEdit, "HTMLReportCSSFilenameEdit", BrowseHTMLCSSReportFilenameSpeedBtn,
          "BrowseHTMLCSSReportFilenameSpeedBtn", tr("Use external &CSS file to change look:"));
  fileRow(HTMLReportFooterFilenameEdit, "HTMLReportFooterFilenameEdit", footerFileButton, "SpeedButton1",
          tr("Use external HTML file for &report footers (default footer used if blank):"));
  AutoDeleteReportFiles = bitBox(
      page, "AutoDeleteReportFiles",
      tr("&Automatically delete old report files before generating a new report (default: checked)"), k2, 0x4);
  layout->addWidget(AutoDeleteReportFiles);
  layout->addStretch(1);

  // Link Report.
  page = sheet(&BatchOptionsDialog::ReportingLinksSheet, "ReportingLinksSheet");
  layout = pageLayout(page);
  MasterLinkReportCheckBox = bitBox(
      page, "MasterLinkReportCheckBox",
      tr("Generate a &Master Link Report (list of error links and list of warning links) (default: checked)"), k2,
      0x40);
  AlwaysGenerateLinkReportCheckBox = bitBox(
      page, "AlwaysGenerateLinkReportCheckBox",
      tr("&Always generate a link report (even for documents with no errors or warnings) (default: unchecked)"), k40,
      0x100);
  ActuallyLinkCheckBox =
      bitBox(page, "ActuallyLinkCheckBox",
             tr("&Link each link in the link report to the link it represents (default: checked)"), k40, 0x100000);
  for (QWidget* w : {MasterLinkReportCheckBox, AlwaysGenerateLinkReportCheckBox, ActuallyLinkCheckBox})
    layout->addWidget(w);
  layout->addSpacing(6);
  layout->addWidget(label(page, tr("Include in the link report:")));
  IncludeFailedLinksCheckBox = bitBox(page, "IncludeFailedLinksCheckBox",
                                      tr("Error links (&404 errors and missing files) (default: checked)"), k40, 0x80000);
  IncludeWarningLinksCheckBox =
      bitBox(page, "IncludeWarningLinksCheckBox", tr("&Warning links (default: checked)"), k40, 0x1000000);
  IncludeNotCheckedLinksCheckBox =
      bitBox(page, "IncludeNotCheckedLinksCheckBox", tr("&Not checked links (default: unchecked)"), k40, 0x40);
  IncludePassedLinksCheckBox =
      bitBox(page, "IncludePassedLinksCheckBox", tr("&OK links (default: unchecked)"), k40, 0x80);
  for (QWidget* w : {IncludeFailedLinksCheckBox, IncludeWarningLinksCheckBox, IncludeNotCheckedLinksCheckBox,
                     IncludePassedLinksCheckBox}) {
    auto* row = new QHBoxLayout;
    row->addSpacing(20);
    row->addWidget(w, 1);
    layout->addLayout(row);
  }
  layout->addSpacing(6);
  layout->addWidget(label(page, tr("Include these additional columns in the link report:")));
  IncludeOrderColumnCheckBox = bitBox(page, "IncludeOrderColumnCheckBox", tr("Or&der (default: checked)"), k2, 0x400);
  IncludeLineCharColumnCheckBox =
      bitBox(page, "IncludeLineCharColumnCheckBox", tr("Line:Cha&r (default: checked)"), k2, 0x200);
  IncludeBytesColumnCheckBox = bitBox(page, "IncludeBytesColumnCheckBox", tr("&Bytes (default: checked)"), k2, 0x2);
  IncludeResponseTimeColumnCheckBox =
      bitBox(page, "IncludeResponseTimeColumnCheckBox", tr("Response &time (default: checked)"), k2, 0x2000);
  IncludeContentTypeColumnCheckBox =
      bitBox(page, "IncludeContentTypeColumnCheckBox", tr("&Content-Type (default: unchecked)"), k2, 0x10000);
  auto* columns = new QGridLayout;
  columns->setContentsMargins(20, 0, 0, 0);
  columns->addWidget(IncludeOrderColumnCheckBox, 0, 0);
  columns->addWidget(IncludeLineCharColumnCheckBox, 1, 0);
  columns->addWidget(IncludeBytesColumnCheckBox, 0, 1);
  columns->addWidget(IncludeResponseTimeColumnCheckBox, 1, 1);
  columns->addWidget(IncludeContentTypeColumnCheckBox, 2, 0);
  layout->addLayout(columns);
  layout->addStretch(1);
  layout->addWidget(
      label(page, tr("NOTE: Link checking (in the 'Tool to Use' page) must be enabled to generate link reports."),
            nullptr, true));

  // Report Format.
  page = sheet(&BatchOptionsDialog::ReportFormatSheet, "ReportFormatSheet");
  layout = pageLayout(page);
  layout->addWidget(label(page, tr("Include document source lines for (default: all checked):")));
  IncludeErrorsCheckBox = bitBox(page, "IncludeErrorsCheckBox", tr("&Errors"), k40, 0x1);
  IncludeWarningsCheckBox = bitBox(page, "IncludeWarningsCheckBox", tr("&Warnings"), k40, 0x2);
  IncludeMessagesCheckBox = bitBox(page, "IncludeMessagesCheckBox", tr("&Messages"), k40, 0x4);
  auto* sources = new QHBoxLayout;
  sources->addSpacing(20);
  for (QWidget* w : {IncludeErrorsCheckBox, IncludeWarningsCheckBox, IncludeMessagesCheckBox}) sources->addWidget(w);
  sources->addStretch(1);
  layout->addLayout(sources);
  SourceSpreadEdit = numberEdit(page, "SourceSpreadEdit");
  numberRow(layout, SourceSpreadEdit,
            label(page,
                  tr("\"Spread\" for s&ource document lines (number of characters before and after) (default: 150)"),
                  SourceSpreadEdit));
  MultipleHTMLPageReport = bitBox(page, "MultipleHTMLPageReport",
                                  tr("&Generate a multiple page report (recommended) (default: checked)"), k40, 0x10);
  layout->addWidget(MultipleHTMLPageReport);
  NavSpreadEdit = numberEdit(page, "NavSpreadEdit");
  NavSpreadLabel = label(
      page, tr("\"Spre&ad\" for report navigation links for multiple page reports (default: 3)"), NavSpreadEdit);
  NavSpreadLabel->setObjectName(QStringLiteral("NavSpreadLabel"));
  numberRow(layout, NavSpreadEdit, NavSpreadLabel);
  ReportsPerPageEdit = numberEdit(page, "ReportsPerPageEdit");
  ReportsPerPageLabel =
      label(page, tr("&Reports per page for multiple page reports (default: 10)"), ReportsPerPageEdit);
  ReportsPerPageLabel->setObjectName(QStringLiteral("ReportsPerPageLabel"));
  numberRow(layout, ReportsPerPageEdit, ReportsPerPageLabel);
  AppendMSGID = bitBox(
      page, "AppendMSGID",
      tr("Append message IDs to the message text (\"[MSGID:xxx]\" or \"[MSGID:NONE]\") (default: unchecked)"), k2,
      0x20000);
  CombineMessagesCheckBox = bitBox(
      page, "CombineMessagesCheckBox",
      tr("&Combine similar messages into one message with a list of repeated locations (default: checked)"), k2, 0x800);
  layout->addWidget(AppendMSGID);
  layout->addWidget(CombineMessagesCheckBox);
  layout->addStretch(1);

  // Include Reports.
  page = sheet(&BatchOptionsDialog::IncludeReportsSheet, "IncludeReportsSheet");
  layout = pageLayout(page);
  IncludeGrandTotalReportCheckBox = bitBox(
      page, "IncludeGrandTotalReportCheckBox",
      tr("Gran&d Totals Report (total docs processed, total errs, warns, etc.) (default: checked)"), k40, 0x8000000);
  IncludeSummaryCheckBox = bitBox(
      page, "IncludeSummaryCheckBox",
      tr("&Summary Report (list of docs containing 1) errors, 2) warnings, 3) no errors or warnings) (default: "
         "checked)"),
      k40, 0x8000);
  IncludeNoErrorsWarningsDocsInSummaryCheckBox = bitBox(
      page, "IncludeNoErrorsWarningsDocsInSummaryCheckBox",
      tr("In Summary Report, list documents containing &no errors or warnings or no bad links (default: checked)"),
      k40, 0x4000000);
  OnlyErrorOrWarningResultsCheckBox = bitBox(
      page, "OnlyErrorOrWarningResultsCheckBox",
      tr("Include Message Repor&ts only for documents containing errors or warnings (default: checked)"), k40, 0x8);
  layout->addWidget(IncludeGrandTotalReportCheckBox);
  layout->addWidget(IncludeSummaryCheckBox);
  auto* indented = new QHBoxLayout;
  indented->addSpacing(20);
  indented->addWidget(IncludeNoErrorsWarningsDocsInSummaryCheckBox, 1);
  layout->addLayout(indented);
  layout->addWidget(OnlyErrorOrWarningResultsCheckBox);
  layout->addSpacing(6);
  layout->addWidget(label(page, tr("Other reports (under the 'Other Reports' section):")));
  IncludeByMsgCheckBox = bitBox(page, "IncludeByMsgCheckBox",
                                tr("'By &Message' Report ('Validate' tool only) (default: checked)"), k2, 0x4000);
  IncludeDupMetaDescsCheckBox =
      bitBox(page, "IncludeDupMetaDescsCheckBox",
             tr("'Duplicate Meta D&escriptions' Report ('Validate' tool only) (default: checked)"), k2, 0x100);
  IncludeDupPageTitlesCheckBox =
      bitBox(page, "IncludeDupPageTitlesCheckBox",
             tr("'D&uplicate Page Titles' Report ('Validate' tool only) (default: checked)"), k2, 0x80);
  IncludeImpMessagesCheckBox =
      bitBox(page, "IncludeImpMessagesCheckBox",
             tr("'&Important Messages/Errors From Job Run' Report (default: checked)"), k2, 0x10);
  for (QWidget* w :
       {IncludeByMsgCheckBox, IncludeDupMetaDescsCheckBox, IncludeDupPageTitlesCheckBox, IncludeImpMessagesCheckBox}) {
    auto* row = new QHBoxLayout;
    row->addSpacing(20);
    row->addWidget(w, 1);
    layout->addLayout(row);
  }
  layout->addStretch(1);

  // Tool to Use.
  page = sheet(&BatchOptionsDialog::ToolSheet, "ToolSheet");
  layout = pageLayout(page);
  ToolComboBox = new QComboBox(page);
  ToolComboBox->setObjectName(QStringLiteral("ToolComboBox"));
  ToolComboBox->setMaxVisibleItems(15);
  ToolSubtypeComboBox = new QComboBox(page);
  ToolSubtypeComboBox->setObjectName(QStringLiteral("ToolSubtypeComboBox"));
  ToolSubtypeComboBox->setMaxVisibleItems(15);
  auto* tools = new QHBoxLayout;
  tools->addWidget(ToolComboBox, 1);
  tools->addWidget(ToolSubtypeComboBox, 1);
  tools->addStretch(1);
  layout->addLayout(tools);
  EnableLinkCheckingCheckBox = bitBox(
      page, "EnableLinkCheckingCheckBox",
      tr("&Enable link checking (and generate link reports) when validating (default: unchecked)"), k40, 0x20);
  layout->addWidget(EnableLinkCheckingCheckBox);
  ToolToUseLabel = new QLabel(page);
  ToolToUseLabel->setObjectName(QStringLiteral("ToolToUseLabel"));
  ToolToUseLabel->setWordWrap(true);
  ToolToUseLabel->setMaximumWidth(600);
  ToolToUseLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addSpacing(8);
  layout->addWidget(ToolToUseLabel, 1);

  // When Done.
  page = sheet(&BatchOptionsDialog::JobDoneSheet, "JobDoneSheet");
  layout = pageLayout(page);
  AutoDeselectCheckBox = bitBox(page, "AutoDeselectCheckBox",
                                tr("After validating, set process to '&No' if target has no errors, warnings, or bad "
                                   "links (default: unchecked)"),
                                k40, 0x20000);
  AutoOpenHTMLReportCheckBox = bitBox(page, "AutoOpenHTMLReportCheckBox",
                                      tr("&Automatically open the report when finished (default: checked)"), k40, 0x10000);
  layout->addWidget(AutoDeselectCheckBox);
  layout->addWidget(AutoOpenHTMLReportCheckBox);
  layout->addStretch(1);

  // When Running.
  page = sheet(&BatchOptionsDialog::JobRunningSheet, "JobRunningSheet");
  layout = pageLayout(page);
  VerbosityRadioGroup = new QGroupBox(tr("Progress message &verbosity (default: moderate)"), page);
  VerbosityRadioGroup->setObjectName(QStringLiteral("VerbosityRadioGroup"));
  verbosityItems = new QButtonGroup(this);
  auto* items = new QHBoxLayout(VerbosityRadioGroup);
  int id = 0;
  for (const QString& caption : {tr("Minimum"), tr("Moderate"), tr("Maximum")}) {
    auto* item = new QRadioButton(caption, VerbosityRadioGroup);
    verbosityItems->addButton(item, id++);
    items->addWidget(item, 1);
  }
  // A chosen item sets the level at once (item + 1).
  connect(verbosityItems, &QButtonGroup::idToggled, this, [this](int item, bool on) {
    if (on) workingOptions.setVerbosity(item + 1);
  });
  layout->addWidget(VerbosityRadioGroup);
  RedirectedLinkErrorMessageCheckbox = bitBox(
      page, "RedirectedLinkErrorMessageCheckbox",
      tr("Treat re&directed URL messages as errors in the Batch Progress Tab (default: unchecked)"), k2, 0x1);
  CheckMemoryCheckBox = bitBox(
      page, "CheckMemoryCheckBox",
      tr("Check &memory and stop if it's getting too low (otherwise program may crash) (default: checked)"), k2, 0x8);
  ShowProgressCheckBox = bitBox(page, "ShowProgressCheckBox", tr("Show &progress bar for Batch Wizard operations"), k40,
                                0x2000000);
  ShowProgressCheckBox->setVisible(false);
  ShowProgressCheckBox->setEnabled(false);
  layout->addWidget(RedirectedLinkErrorMessageCheckbox);
  layout->addWidget(CheckMemoryCheckBox);
  layout->addWidget(ShowProgressCheckBox);
  layout->addStretch(1);
}

void BatchOptionsDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  onShown();
}

void BatchOptionsDialog::fillToolLists() {
  {
    const QSignalBlocker quiet(ToolComboBox);
    ToolComboBox->clear();
    for (const ToolEntry& tool : kTools) ToolComboBox->addItem(qtext(tool.text));
    ToolComboBox->setCurrentText(qtext(toolText(workingOptions.tool)));
  }
  ToolComboBoxChange();

  ToolSubtypeComboBox->clear();
  ToolSubtypeComboBox->addItem(tr("Full"));
  const int32_t count = QEL.QELGetIntegerEZ ? QEL.QELGetIntegerEZ(configHandle(), 4005) : 0;
  // Mode 0 is the full validation, which "Full" stands for.
  for (int32_t i = 1; i < count; ++i) {
    const char16_t* name = QEL.QELGetString2W ? QEL.QELGetString2W(configHandle(), 11000, i) : nullptr;
    if (name && *name) ToolSubtypeComboBox->addItem(qtext(name));
  }
  const int stored = ToolSubtypeComboBox->findText(qtext(workingOptions.validationModeName), Qt::MatchExactly);
  ToolSubtypeComboBox->setCurrentIndex(stored >= 0 ? stored : 0);
}

void BatchOptionsDialog::ToolComboBoxChange() {
  const QString tool = ToolComboBox->currentText();
  ToolSubtypeComboBox->setEnabled(tool == qtext(kTools[0].text));
  QPalette palette = ToolToUseLabel->palette();
  const QPalette standard = ToolToUseLabel->style()->standardPalette();
  if (tool == QLatin1String("Spell check")) {
    ToolToUseLabel->setText(tr("NOTE: When using the \"Spell check\" tool, the misspelled words and repeated words "
                               "messages are automatically upgraded to warnings."));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
  } else if (tool == qtext(kTools[0].text)) {
    ToolToUseLabel->setText(
        tr("When using the \"Zarerizuz\" tool, then also select the type of validation, like 'Full', 'Errors only', "
           "'Errors and warnings only', etc.\n\nRECOMMENDATION: When validating a lot of documents, start with an "
           "'Errors only' or 'Errors and warnings only' validation to limit the number of messages generated and "
           "concentrate on the more serious problems first."));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
  } else {
    ToolToUseLabel->setText(tr("Select a tool to use when processing the target list and whether to enable link "
                               "checking (if applicable to the selected tool)."));
    palette.setColor(QPalette::WindowText, ToolSheet->palette().color(QPalette::WindowText));
  }
  ToolToUseLabel->setPalette(palette);
}

void BatchOptionsDialog::setMultiplePageFieldsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{ReportsPerPageLabel, ReportsPerPageEdit, NavSpreadLabel,
                                                    NavSpreadEdit})
    w->setEnabled(enabled);
}

void BatchOptionsDialog::MultipleHTMLPageReportClick() {
  // The box's own bit is written by its toggled handler, connected before this one.
  const bool multiple = workingOptions.Flags40 & 0x10;
  if (!multiple) {
    EditorSettings* settings = appSettings();
    const QPointer<BatchOptionsDialog> alive(this);  // an exit while the tip is open destroys the dialog
    showDidYouKnowTip(this, kSinglePageTip, settings ? &settings->TipFlags : nullptr, kSinglePageTipBit, 0);
    if (!alive) return;
  }
  setMultiplePageFieldsEnabled(multiple);
}

void BatchOptionsDialog::onShown() {
  if (BatchWizardJobOptions* options = appBatchJobOptions()) workingOptions.copyFrom(*options);
  fillToolLists();
  auto show = [this](QCheckBox* box) {
    for (const BitBox& b : bitBoxes_)
      if (b.box == box) box->setChecked((b.secondWord ? workingOptions.Flags2 : workingOptions.Flags40) & b.bit);
  };
  show(EnableLinkCheckingCheckBox);
  MaximumTargetsEdit->setText(QString::number(uint32_t(workingOptions.targetListLimit)));
  MaximumHTTPRequests->setText(QString::number(workingOptions.maxConcurrentHttpRequests));
  URLTimeout->setText(QString::number(workingOptions.urlDownloadTimeout));
  PreRequestWait->setText(QString::number(workingOptions.preRequestWaitMs));
  for (QCheckBox* box : {AutoDeselectCheckBox, AutoSetIFlagCheckBox, AutoOpenHTMLReportCheckBox, AutoAutoSizeCheckBox,
                         DCOpenInEditorCheckBox, AutoFollowLinksCheckbox})
    show(box);
  HTMLReportFilenameEdit->setText(qtext(*workingOptions.getString(Options::kGetReportFile)));
  HTMLReportCSSFilenameEdit->setText(qtext(*workingOptions.getString(Options::kGetStyleSheetFile)));
  HTMLReportFooterFilenameEdit->setText(qtext(*workingOptions.getString(Options::kGetFooterFile)));
  show(AutoDeleteReportFiles);
  setMultiplePageFieldsEnabled(workingOptions.Flags40 & 0x10);
  show(IncludeErrorsCheckBox);
  show(IncludeWarningsCheckBox);
  show(IncludeMessagesCheckBox);
  SourceSpreadEdit->setText(QString::number(workingOptions.reportSourceSpread));
  show(MultipleHTMLPageReport);
  NavSpreadEdit->setText(QString::number(workingOptions.reportNavSpread));
  ReportsPerPageEdit->setText(QString::number(workingOptions.reportsPerPage));
  show(AppendMSGID);
  show(CombineMessagesCheckBox);
  for (QCheckBox* box : {IncludeGrandTotalReportCheckBox, IncludeSummaryCheckBox,
                         IncludeNoErrorsWarningsDocsInSummaryCheckBox, OnlyErrorOrWarningResultsCheckBox,
                         IncludeByMsgCheckBox, IncludeDupMetaDescsCheckBox, IncludeDupPageTitlesCheckBox,
                         IncludeImpMessagesCheckBox, AlwaysGenerateLinkReportCheckBox, MasterLinkReportCheckBox,
                         IncludeFailedLinksCheckBox, IncludeWarningLinksCheckBox, IncludeNotCheckedLinksCheckBox,
                         IncludePassedLinksCheckBox, ActuallyLinkCheckBox, IncludeOrderColumnCheckBox,
                         IncludeLineCharColumnCheckBox, IncludeBytesColumnCheckBox, IncludeResponseTimeColumnCheckBox,
                         IncludeContentTypeColumnCheckBox})
    show(box);
  DefaultLinkFollowExtensionsEdit->setText(qtext(workingOptions.followLinksExtensions));
  show(RedirectedLinkErrorMessageCheckbox);
  show(ShowProgressCheckBox);
  show(CheckMemoryCheckBox);
  const int level = workingOptions.verbosity();
  verbosityItems->button(level == Options::kVerbosityMaximum   ? 2
                         : level == Options::kVerbosityMinimum ? 0
                                                               : 1)
      ->setChecked(true);

  if (openPageFlags & kOpenToolPage) {
    selectTreeNodeByText(WizardOptionsTreeView, u"Tool to Use");
    ToolComboBox->setFocus();
    openPageFlags &= ~(kOpenToolPage | kOpenLimitsPage);
  } else if (openPageFlags & kOpenLimitsPage) {
    selectTreeNodeByText(WizardOptionsTreeView, u"Limits");
    openPageFlags &= ~kOpenLimitsPage;
  }
  WizardOptionsTreeViewChange(nullptr);
  raise();
  activateWindow();
}

void BatchOptionsDialog::WizardOptionsTreeViewChange(QTreeWidgetItem* node) {
  if (!node) node = WizardOptionsTreeView->currentItem();
  if (!node) return;
  const QString caption = node->text(0);
  for (const PageEntry& page : kPages) {
    if (caption != qtext(page.node)) continue;
    WizardOptionsPageControl->setCurrentWidget(this->*page.sheet);
    if (this->*page.sheet == BlankSheet) break;
    StrStoreW path{0, size_t(0)};
    BWOTopLabel->setText(qtext(getTreeNodePath(path, node)));
    return;
  }
  WizardOptionsPageControl->setCurrentWidget(BlankSheet);
  BWOTopLabel->setText(tr("Please select an options page"));
}

const char16_t* BatchOptionsDialog::helpTopic() const {
  for (const PageEntry& page : kPages)
    if (WizardOptionsPageControl->currentWidget() == this->*page.sheet) return page.help;
  return kDefaultHelpTopic;
}

void BatchOptionsDialog::HelpBtnClick() {
  const char16_t* topic = helpTopic();
  if (!topic || !*topic) {
    reportFunctionError(0, u"HelpBtnClick", u"can't get help file");
    return;
  }
  if (QEL.QELDisplayHelpW) QEL.QELDisplayHelpW(reinterpret_cast<intptr_t>(this), qel::kShowHelpTopic, topic, 0);
}

void BatchOptionsDialog::VEOButtonClick() { openZarerizuzEngineOptions(reinterpret_cast<intptr_t>(this), 0); }

void BatchOptionsDialog::pick(QLineEdit* field, BatchWizardJobOptions* record, int readSelector,
                              int writeSelector, const char16_t* title, const char16_t* filter,
                              const char16_t* extension) {
  if (!record || !fileChooser) return;
  // The file dialog is this dialog's child: an exit while it is open destroys both.
  const QPointer<BatchOptionsDialog> alive(this);
  const QPointer<QFileDialog> dialog = new QFileDialog(this);
  const DeleteChildDialogOnExit<QFileDialog> release{dialog};
  FileDialogSetup setup;
  setup.title = title;
  setup.nameFilters = fileDialogNameFilters(StrStoreW(filter));
  setup.filterIndex = 1;
  setup.defaultSuffix = extension;
  // The current name proposes its folder and file.
  const std::u16string current = record->getString(readSelector)->toU16String();
  const size_t slash = current.rfind(u'/');
  setup.folder = slash == std::u16string::npos ? std::u16string() : current.substr(0, slash == 0 ? 1 : slash);
  setup.fileName = slash == std::u16string::npos ? current : current.substr(slash + 1);
  FileDialogAnswer answer;
  const bool chosen = fileChooser->chooseOpen(dialog, setup, answer);
  if (!alive || !chosen || answer.files.empty()) return;
  record->setString(answer.files.front().c_str(), writeSelector);
  field->setText(qtext(*record->getString(readSelector)));
}

void BatchOptionsDialog::BrowseHTMLReportFilenameSpeedBtnClick() {
  pick(HTMLReportFilenameEdit, &workingOptions, Options::kGetReportFile, Options::kSetReportFile,
       u"Specify HTML Validation Report File", kHtmlFilter, u"html");
}

// The style sheet and footer pickers store into the application's options at once: their choice
// stays when the dialog is then cancelled.
void BatchOptionsDialog::BrowseHTMLCSSReportFilenameSpeedBtnClick() {
  pick(HTMLReportCSSFilenameEdit, appBatchJobOptions(), Options::kGetStyleSheetFile, Options::kSetStyleSheetFile,
       u"Specify External CSS File", kCssFilter, u"css");
}

void BatchOptionsDialog::footerFileButtonClick() {
  pick(HTMLReportFooterFilenameEdit, appBatchJobOptions(), Options::kGetFooterFile, Options::kSetFooterFile,
       u"Specify External HTML Footer File", kHtmlFilter, u"html");
}

bool BatchOptionsDialog::applyToOptions() {
  // The boxes below run their own loops, in which an exit may destroy this dialog.
  const QPointer<BatchOptionsDialog> alive(this);
  Options& o = workingOptions;
  o.setString(utext(HTMLReportFilenameEdit->text()).c_str(), Options::kSetReportFile);
  o.setString(utext(HTMLReportCSSFilenameEdit->text()).c_str(), Options::kSetStyleSheetFile);
  o.setString(utext(HTMLReportFooterFilenameEdit->text()).c_str(), Options::kSetFooterFile);
  o.followLinksExtensions.setString(utext(DefaultLinkFollowExtensionsEdit->text()).c_str());
  // A field whose text is no 32-bit integer keeps its value (no message).
  int32_t value = 0;
  if (readInt32(ReportsPerPageEdit->text(), value)) o.reportsPerPage = value;
  if (readInt32(NavSpreadEdit->text(), value)) o.reportNavSpread = value;
  if (readInt32(SourceSpreadEdit->text(), value)) o.reportSourceSpread = value;
  if (readInt32(MaximumTargetsEdit->text(), value)) {
    // The count is unsigned: a negative text counts as a very large number.
    const uint32_t shown = uint32_t(o.targetListLimit);
    const uint32_t ceiling = uint32_t(o.targetListLimitMaximum);
    uint32_t targets = uint32_t(value);
    if (targets == 0) targets = 1;
    if (targets > ceiling) {
      targets = ceiling;
      const std::u16string number = QString::number(ceiling).toStdU16String();
      const std::u16string content = u"The maximum targets was over the limit of " + number +
                                     u". It has been changed to " + number +
                                     u".\n\nSee the documentation for a way to change this limit.";
      showMessageBox(this, content.c_str(), u"Orvane: Maximum Targets", 0x10040,
                     u"Maximum targets is over the limit.", nullptr);
      if (!alive) return false;
    }
    if (targets != shown && targets >= 1001)
      showMessageBox(this,
                     u"Due to resource constraints (and not built-in limitations), you may encounter "
                     u"problems with jobs that have "
                     u"a large number of targets.\n\nThis is especially true if your computer does not have "
                     u"a lot of memory.\n\n"
                     u"If there are problems with large jobs, then please divide larger jobs into multiple "
                     u"smaller jobs and/or "
                     u"consider reducing the maximum targets value.",
                     u"Orvane: Maximum Targets", 0x10040,
                     u"The maximum number of targets is greater than 1000.", nullptr);
    if (!alive) return false;
    o.targetListLimit = int32_t(targets);
  }
  if (readInt32(MaximumHTTPRequests->text(), value)) o.maxConcurrentHttpRequests = value;
  if (readInt32(URLTimeout->text(), value)) o.urlDownloadTimeout = value;
  if (readInt32(PreRequestWait->text(), value)) o.preRequestWaitMs = value;
  o.clampDialogNumbers();
  o.tool = toolCode(ToolComboBox->currentText());
  o.validationModeName.setString(utext(ToolSubtypeComboBox->currentText()).c_str());
  if (BatchWizardJobOptions* options = appBatchJobOptions()) options->copyFrom(o);
  return true;
}

void BatchOptionsDialog::OKBtnClick() {
  if (applyToOptions()) accept();
}

void BatchOptionsDialog::CancelBtnClick() { reject(); }

bool showWizardOptions(QWidget* owner, BatchOptionsDialog*& dialog, bool toolRequest) {
  if (!dialog) dialog = new BatchOptionsDialog(owner);
  if (dialog->isVisible()) {
    dialog->raise();
    dialog->activateWindow();
    return false;
  }
  if (toolRequest) dialog->openPageFlags |= BatchOptionsDialog::kOpenToolPage;
  dialog->exec();
  return true;
}
