#include "batch/ui/targetpropertiesdialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>
#include <string>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/windowplacement.h"
#include "app/messagebox.h"
#include "batch/batchtarget.h"
#include "batch/settingpools.h"
#include "batch/ui/listeditordialog.h"
#include "document/webrequest.h"

namespace {

using Target = BatchTarget;

QString qtext(const StrStoreW& text) { return QString::fromUtf16(text.c_str(), qsizetype(text.length)); }
QString qtext(std::u16string_view text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }
std::u16string utext(const QString& text) { return text.toStdU16String(); }
bool sameNoCase(const QString& a, const QString& b) {
  return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// A list value as the dialog shows it: the target's own list, or "(default)" for none.
QString listShown(const StrStoreW* list) { return list ? qtext(*list) : QStringLiteral("(default)"); }

// The POST data as shown: the send stream's text, "(none)" without one.
QString postShown(const Target& target) {
  const WebRequest* request = target.requestOptions.get();
  return request && request->sendStream ? qtext(*request->sendStream) : QStringLiteral("(none)");
}

bool readInt(const QString& text, int32_t& value) {
  const std::string digits = text.trimmed().toStdString();
  if (digits.empty()) return false;
  const char* first = digits.data() + (digits[0] == '+' ? 1 : 0);
  const auto [end, error] = std::from_chars(first, digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

TargetPropertiesDialog::TargetPropertiesDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("WizardPropertiesForm"));
  setWindowTitle(tr("Target Properties"));
  setMinimumWidth(600);
  resize(620, 341);
  auto* outer = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  outer->addWidget(PageControl, 1);
  auto sheet = [this](QWidget*& member, const char* name, const QString& caption) {
    member = new QWidget(PageControl);
    member->setObjectName(QString::fromLatin1(name));
    PageControl->addTab(member, caption);
    auto* grid = new QGridLayout(member);
    grid->setColumnStretch(1, 1);
    return grid;
  };
  auto edit = [](QWidget* page, const char* name) {
    auto* e = new QLineEdit(page);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  auto box = [](QWidget* page, const char* name, const QString& caption) {
    auto* b = new QCheckBox(caption, page);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  auto label = [](QWidget* page, const QString& caption, QWidget* buddy) {
    auto* l = new QLabel(caption, page);
    l->setBuddy(buddy);
    return l;
  };

  QGridLayout* grid = sheet(GeneralSheet, "GeneralSheet", tr("General"));
  TargetEdit = edit(GeneralSheet, "TargetEdit");
  grid->addWidget(label(GeneralSheet, tr("&Target:"), TargetEdit), 0, 0);
  grid->addWidget(TargetEdit, 0, 1);
  ProcessTargetCheckBox = box(GeneralSheet, "ProcessTargetCheckBox",
                              tr("&Process this target when the target list is processed, otherwise the target is "
                                 "ignored."));
  NeverValidateCheckBox = box(GeneralSheet, "NeverValidateCheckBox",
                              tr("&Never validate this target (N flag). Only tools other than the validation tool "
                                 "will be used on this target."));
  grid->addWidget(ProcessTargetCheckBox, 1, 0, 1, 2);
  grid->addWidget(NeverValidateCheckBox, 2, 0, 1, 2);
  grid->setRowStretch(3, 1);

  grid = sheet(FolderSheet, "FolderSheet", tr("Folder Specific"));
  IncludeSubdirectoriesCheckBox =
      box(FolderSheet, "IncludeSubdirectoriesCheckBox",
          tr("&Include subfolders (also includes all folders within the subfolders) (I flag)"));
  ExcludeUnderscoreDirsCheckBox =
      box(FolderSheet, "ExcludeUnderscoreDirsCheckBox",
          tr("&When including subfolders, exclude folders that begin with an underscore (_) or are named \"CVS\""));
  grid->addWidget(IncludeSubdirectoriesCheckBox, 0, 0, 1, 2);
  grid->addWidget(ExcludeUnderscoreDirsCheckBox, 1, 0, 1, 2);
  grid->setRowStretch(2, 1);

  grid = sheet(URLSheet, "URLSheet", tr("URL Specific"));
  AgentEdit = edit(URLSheet, "AgentEdit");
  PostDataEdit = edit(URLSheet, "PostDataEdit");
  PostDataEditButton = new QToolButton(URLSheet);
  PostDataEditButton->setObjectName(QStringLiteral("PostDataEditButton"));
  PostDataEditButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  PostDataEditButton->setToolTip(tr("Edit"));
  LangEdit = edit(URLSheet, "LangEdit");
  UsernameEdit = edit(URLSheet, "UsernameEdit");
  PasswordEdit = edit(URLSheet, "PasswordEdit");
  // Always masked, whatever the password security setting says.
  PasswordEdit->setEchoMode(QLineEdit::Password);
  UsernameLabel = label(URLSheet, tr("&Username:"), UsernameEdit);
  PasswordLabel = label(URLSheet, tr("&Password:"), PasswordEdit);
  UseUPCheckBox = box(URLSheet, "UseUPCheckBox", tr("U&se username and password (required for some requests) (P flag)"));
  grid->addWidget(label(URLSheet, tr("&Agent:"), AgentEdit), 0, 0);
  grid->addWidget(AgentEdit, 0, 1, 1, 2);
  grid->addWidget(label(URLSheet, tr("P&OST Data:"), PostDataEdit), 1, 0);
  grid->addWidget(PostDataEdit, 1, 1);
  grid->addWidget(PostDataEditButton, 1, 2);
  grid->addWidget(label(URLSheet, tr("&Lang:"), LangEdit), 2, 0);
  grid->addWidget(LangEdit, 2, 1, 1, 2);
  grid->addWidget(UsernameLabel, 3, 0);
  grid->addWidget(UsernameEdit, 3, 1, 1, 2);
  grid->addWidget(PasswordLabel, 4, 0);
  grid->addWidget(PasswordEdit, 4, 1, 1, 2);
  grid->addWidget(UseUPCheckBox, 5, 0, 1, 3);
  grid->setRowStretch(6, 1);

  grid = sheet(FollowLinksSheet, "FollowLinksSheet", tr("Follow Links"));
  FollowLinksCheckBox =
      box(FollowLinksSheet, "FollowLinksCheckBox",
          tr("&Follow links - follow and validate links contained in this target when validating (L flag)"));
  LimitToEdit = edit(FollowLinksSheet, "LimitToEdit");
  LimitToLabel = label(FollowLinksSheet, tr("&Limit to:"), LimitToEdit);
  ExtensionsEdit = edit(FollowLinksSheet, "ExtensionsEdit");
  ExtensionsLabel = label(FollowLinksSheet, tr("Follow &ext:"), ExtensionsEdit);
  Extensions_NoFollowEdit = edit(FollowLinksSheet, "Extensions_NoFollowEdit");
  Extensions_NoFollowLabel = label(FollowLinksSheet, tr("&No follow:"), Extensions_NoFollowEdit);
  MIMETypesEdit = edit(FollowLinksSheet, "MIMETypesEdit");
  MIMELabel = label(FollowLinksSheet, tr("&MIME:"), MIMETypesEdit);
  MIMETypesEditButton = new QToolButton(FollowLinksSheet);
  MIMETypesEditButton->setObjectName(QStringLiteral("MIMETypesEditButton"));
  MIMETypesEditButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  MIMETypesEditButton->setToolTip(tr("Edit list"));
  DepthEdit = edit(FollowLinksSheet, "DepthEdit");
  DepthEdit->setMaximumWidth(80);
  DepthLabel = label(FollowLinksSheet, tr("&Depth limit:"), DepthEdit);
  DepthNoteLabel = new QLabel(tr("Use -1 for no limit; 0 is the same as not following any links"), FollowLinksSheet);
  grid->addWidget(FollowLinksCheckBox, 0, 0, 1, 3);
  grid->addWidget(LimitToLabel, 1, 0);
  grid->addWidget(LimitToEdit, 1, 1, 1, 2);
  grid->addWidget(ExtensionsLabel, 2, 0);
  grid->addWidget(ExtensionsEdit, 2, 1, 1, 2);
  grid->addWidget(Extensions_NoFollowLabel, 3, 0);
  grid->addWidget(Extensions_NoFollowEdit, 3, 1, 1, 2);
  grid->addWidget(MIMELabel, 4, 0);
  grid->addWidget(MIMETypesEdit, 4, 1);
  grid->addWidget(MIMETypesEditButton, 4, 2);
  auto* depth = new QHBoxLayout;
  depth->addWidget(DepthEdit);
  depth->addWidget(DepthNoteLabel, 1);
  grid->addWidget(DepthLabel, 5, 0);
  grid->addLayout(depth, 5, 1, 1, 2);
  auto* note = new QLabel(tr("NOTE: When validating, some links may not be followed in documents with too many errors "
                             "or warnings."),
                          FollowLinksSheet);
  note->setObjectName(QStringLiteral("FollowLinksLabel"));
  note->setWordWrap(true);
  grid->addWidget(note, 6, 0, 1, 3);
  grid->setRowStretch(7, 1);

  grid = sheet(LimitAgeSheet, "LimitAgeSheet", tr("Limit to Age"));
  DaysLimitEdit = edit(LimitAgeSheet, "DaysLimitEdit");
  DaysLimitEdit->setMaximumWidth(100);
  auto* days = new QLabel(tr("Limit to documents modified within this number of days (0 for no limit)"), LimitAgeSheet);
  days->setBuddy(DaysLimitEdit);
  grid->addWidget(days, 0, 0, 1, 2);
  grid->addWidget(DaysLimitEdit, 1, 0);
  auto* daysNote = new QLabel(tr("NOTE: Use .01 for 15 mins, .021 for 30m, .042 for 1h, .083 for 2h, .167 for 4h, .333 "
                                 "for 8h, .5 for 12h, etc."),
                              LimitAgeSheet);
  daysNote->setWordWrap(true);
  grid->addWidget(daysNote, 2, 0, 1, 2);
  grid->setRowStretch(3, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OKBtn = new QPushButton(tr("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(tr("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  HelpBtn = new QPushButton(tr("Help"), this);
  HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
  for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
  outer->addLayout(buttons);

  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  connect(UseUPCheckBox, &QCheckBox::toggled, this, [this] { UseUPCheckBoxClick(); });
  connect(FollowLinksCheckBox, &QCheckBox::toggled, this, [this] { updateFollowLinksControls(); });
  connect(MIMETypesEditButton, &QToolButton::clicked, this, [this] { MIMETypesEditButtonClick(); });
  connect(PostDataEditButton, &QToolButton::clicked, this, [this] { PostDataEditButtonClick(); });

  if (EditorSettings* settings = appSettings()) centerWindowOnOwner(settings->BatchWizardPropertiesFormPosition, this);
}

TargetPropertiesDialog::~TargetPropertiesDialog() = default;

void TargetPropertiesDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  onShown();
}

void TargetPropertiesDialog::onShown() {
  targetChanged = false;
  Target* target = editedTarget;
  if (!target) return;
  PageControl->setCurrentWidget(GeneralSheet);
  const uint32_t kind = target->flags;
  PageControl->setTabVisible(PageControl->indexOf(FolderSheet), kind & Target::kFolder);
  PageControl->setTabVisible(PageControl->indexOf(URLSheet), (kind & Target::kUrl) && !(kind & Target::kFolder));
  PageControl->setTabVisible(PageControl->indexOf(LimitAgeSheet), kind & Target::kFolder);
  PageControl->setTabVisible(PageControl->indexOf(FollowLinksSheet), true);
  StrStoreW name{0, size_t(0)};
  target->getDisplayName(name);
  setWindowTitle(tr("Target Properties for ") + qtext(name));
  TargetEdit->setText(qtext(name));
  ProcessTargetCheckBox->setChecked(kind & Target::kProcess);
  NeverValidateCheckBox->setChecked(kind & Target::kNeverValidate);
  if (kind & Target::kFolder) {
    IncludeSubdirectoriesCheckBox->setChecked(kind & Target::kIncludeSubfolders);
    ExcludeUnderscoreDirsCheckBox->setChecked(kind & Target::kSkipSpecialFolders);
    DaysLimitEdit->setText(QLocale().toString(target->daysLimit, 'g', 15));
  } else if (kind & Target::kUrl) {
    const WebRequest* request = target->requestOptions.get();
    AgentEdit->setText(request ? qtext(request->agentText()) : QString());
    PostDataEdit->setText(postShown(*target));
    LangEdit->setText(request ? qtext(request->acceptLanguage) : QString());
    UsernameEdit->setText(request ? qtext(request->userName()) : QString());
    PasswordEdit->setText(request ? qtext(request->password()) : QString());
    UseUPCheckBox->setChecked(request && (request->flags & WebRequest::kHasCredentials));
    UseUPCheckBoxClick();
  }
  {
    // The box's own handler would fill an empty limit-to text; the target's values come first.
    const QSignalBlocker quiet(FollowLinksCheckBox);
    FollowLinksCheckBox->setChecked(kind & Target::kFollowLinks);
  }
  LimitToEdit->setText(target->limitTo ? qtext(*target->limitTo) : QString());
  ExtensionsEdit->setText(listShown(target->followExtensions));
  Extensions_NoFollowEdit->setText(listShown(target->noFollowExtensions));
  MIMETypesEdit->setText(listShown(target->mimeTypes));
  DepthEdit->setText(QString::number(target->depthLimit));
  updateFollowLinksControls();
  if (BatchWizardJobOptions* options = appBatchJobOptions()) {
    auto hint = [](QLineEdit* e, const QString& shortHint, const StrStoreW& list) {
      e->setToolTip(shortHint);
      e->setStatusTip(QStringLiteral("Use \"(default)\" for \"%1\"").arg(qtext(list)));
    };
    hint(ExtensionsEdit, tr("Extensions to follow (comma separated list)"), options->followLinksExtensions);
    hint(Extensions_NoFollowEdit, tr("Extensions NOT to follow (comma separated list)"), options->noFollowExtensions);
    hint(MIMETypesEdit, tr("MIME types to follow (comma separated list)"), options->followLinksMimeTypes);
  }
  if (showRequest & kOpenFollowLinks) {
    PageControl->setCurrentWidget(FollowLinksSheet);
    showRequest &= ~kOpenFollowLinks;
  }
  if (showRequest & kFollowLinksOn) {
    FollowLinksCheckBox->setChecked(true);
    updateFollowLinksControls();
    showRequest &= ~kFollowLinksOn;
  }
}

void TargetPropertiesDialog::updateFollowLinksControls() {
  const bool on = FollowLinksCheckBox->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{LimitToLabel, LimitToEdit, ExtensionsLabel, ExtensionsEdit,
                                                    Extensions_NoFollowLabel, Extensions_NoFollowEdit, MIMELabel,
                                                    MIMETypesEdit, MIMETypesEditButton, DepthLabel, DepthEdit,
                                                    DepthNoteLabel})
    w->setEnabled(on);
  if (on && LimitToEdit->text().isEmpty() && editedTarget) {
    StrStoreW given(utext(TargetEdit->text()));
    StrStoreW folder{0, size_t(0)};
    editedTarget->resolveTargetText(folder, &given);
    LimitToEdit->setText(qtext(folder));
  }
}

void TargetPropertiesDialog::UseUPCheckBoxClick() {
  const bool on = UseUPCheckBox->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{UsernameEdit, PasswordEdit, UsernameLabel, PasswordLabel})
    w->setEnabled(on);
}

void TargetPropertiesDialog::OKBtnClick() {
  Target* target = editedTarget;
  if (!target) return reject();
  const QString limit = LimitToEdit->text();
  const QString text = TargetEdit->text();
  if ((target->flags & Target::kUrl) && !limit.isEmpty() && !text.isEmpty()) {
    bool passes = text.startsWith(limit, Qt::CaseInsensitive);
    if (!passes && limit.endsWith('/')) passes = text.startsWith(limit.chopped(1), Qt::CaseInsensitive);
    if (!passes) passes = limit.startsWith('*');
    if (!passes) {
      MessageBoxRequest request;
      request.setFooterInfo(u"Any followed links from this target must begin with the 'limit to' text. If the 'limit "
                            u"to' text is not set correctly, then links may not be followed. See the documentation for "
                            u"more information.",
                            0);
      const int answer = showMessageBox(
          this,
          u"The target does not begin with the 'limit to' text. This may cause links not to be "
          u"followed.\n\nDo you "
          u"want to continue anyway? Select 'Yes' to ignore this issue. Select 'No' to go back and fix this.",
          u"Orvane: Continue?", 0x10024, u"The 'limit to' text may be wrong. Continue anyway?", &request);
      if (answer != mb::kIdYes) {
        PageControl->setCurrentWidget(FollowLinksSheet);
        LimitToEdit->setFocus();
        return;
      }
    }
  }
  if (applyToTarget()) accept();
}

bool TargetPropertiesDialog::applyToTarget() {
  Target* target = editedTarget;
  if (!target) return false;
  const uint32_t kind = target->flags;
  const bool folder = kind & Target::kFolder;
  const bool url = (kind & Target::kUrl) && !folder;
  const bool follow = FollowLinksCheckBox->isChecked();
  // Both numbers are read before anything is written: a bad one keeps the dialog open, unapplied.
  double days = target->daysLimit;
  int32_t depth = target->depthLimit;
  auto refuse = [this](QWidget* page, QLineEdit* field) {
    const std::u16string content =
        u"\"" + utext(field->text()) + u"\" is not a valid number. Please enter a number and try again.";
    // The box runs its own loop, in which an exit may destroy this dialog.
    const QPointer<TargetPropertiesDialog> alive(this);
    showMessageBox(this, content.c_str(), u"Orvane: Invalid Number", 0x10010,
                   u"The number entered is invalid.", nullptr);
    if (!alive) return false;
    PageControl->setCurrentWidget(page);
    field->setFocus();
    field->selectAll();
    return false;
  };
  if (folder) {
    bool ok = false;
    days = QLocale().toDouble(DaysLimitEdit->text().trimmed(), &ok);
    if (!ok) return refuse(LimitAgeSheet, DaysLimitEdit);
  }
  if (follow && !readInt(DepthEdit->text(), depth)) return refuse(FollowLinksSheet, DepthEdit);

  StrStoreW name{0, size_t(0)};
  target->getDisplayName(name);
  if (TargetEdit->text() != qtext(name)) {
    target->setStringAttribute(utext(TargetEdit->text()).c_str(), Target::kSetText);
    targetChanged = true;
  }
  auto bit = [&](QCheckBox* box, uint32_t flag) {
    if (bool(target->flags & flag) == box->isChecked()) return;
    target->flags ^= flag;
    targetChanged = true;
  };
  bit(ProcessTargetCheckBox, Target::kProcess);
  bit(NeverValidateCheckBox, Target::kNeverValidate);
  if (folder) {
    bit(IncludeSubdirectoriesCheckBox, Target::kIncludeSubfolders);
    bit(ExcludeUnderscoreDirsCheckBox, Target::kSkipSpecialFolders);
    if (!(days == target->daysLimit)) {
      target->daysLimit = days;
      targetChanged = true;
    }
  }
  if (url) {
    WebRequest* request = target->requestOptions.get();
    auto textNoCase = [&](QLineEdit* field, const QString& current, int which) {
      if (sameNoCase(field->text(), current)) return;
      target->setStringAttribute(utext(field->text()).c_str(), which);
      targetChanged = true;
    };
    textNoCase(AgentEdit, request ? qtext(request->agentText()) : QString(), Target::kSetUserAgent);
    if (PostDataEdit->text() != postShown(*target)) {
      if (request) request->setSendStream(utext(PostDataEdit->text()));
      targetChanged = true;
    }
    textNoCase(LangEdit, request ? qtext(request->acceptLanguage) : QString(), Target::kSetAcceptLanguage);
    if (UseUPCheckBox->isChecked()) {
      // Credentials compare exactly: a change of letter case is a change.
      auto exact = [&](QLineEdit* field, const StrStoreW& current, int which) {
        if (field->text() == qtext(current)) return;
        target->setStringAttribute(utext(field->text()).c_str(), which);
        targetChanged = true;
      };
      exact(UsernameEdit, request ? request->userName() : StrStoreW(), Target::kSetUserName);
      exact(PasswordEdit, request ? request->password() : StrStoreW(), Target::kSetPassword);
    }
    const bool credentials = request && (request->flags & WebRequest::kHasCredentials);
    if (credentials != UseUPCheckBox->isChecked()) {
      target->setIntAttribute(nullptr, UseUPCheckBox->isChecked() ? 1 : 0, 2);
      targetChanged = true;
    }
  }
  bit(FollowLinksCheckBox, Target::kFollowLinks);
  if (follow) {
    const QString limit = LimitToEdit->text();
    if (!sameNoCase(limit, target->limitTo ? qtext(*target->limitTo) : QString())) {
      target->setStringAttribute(utext(limit).c_str(), Target::kSetLimitTo);
      targetChanged = true;
    }
    auto list = [&](QLineEdit* field, const StrStoreW*& reference, SettingPool& pool) {
      const QString typed = field->text();
      if (sameNoCase(typed, listShown(reference))) return;
      reference = typed == QLatin1String("(default)") ? nullptr : pool.intern(utext(typed).c_str());
      targetChanged = true;
    };
    list(ExtensionsEdit, target->followExtensions, followExtensionsPool());
    list(Extensions_NoFollowEdit, target->noFollowExtensions, noFollowExtensionsPool());
    list(MIMETypesEdit, target->mimeTypes, mimeTypesPool());
    if (depth != target->depthLimit) {
      target->setIntAttribute(nullptr, depth, 4);
      targetChanged = true;
    }
  }
  return true;
}

const char16_t* TargetPropertiesDialog::helpTopic() const {
  QWidget* page = PageControl->currentWidget();
  if (page == FolderSheet) return u"wizard_target_properties_folder_specific.htm";
  if (page == URLSheet) return u"wizard_target_properties_url_specific.htm";
  if (page == FollowLinksSheet) return u"wizard_target_properties_follow_links.htm";
  if (page == LimitAgeSheet) return u"wizard_target_properties_limit_to_age.htm";
  return u"wizard_target_properties_general.htm";
}

void TargetPropertiesDialog::HelpBtnClick() {
  if (QEL.QELDisplayHelpW) QEL.QELDisplayHelpW(reinterpret_cast<intptr_t>(this), qel::kShowHelpTopic, helpTopic(), 0);
}

void TargetPropertiesDialog::MIMETypesEditButtonClick() {
  editControlList(this, mimeTypesListEditor, MIMETypesEdit, u',');
}

void TargetPropertiesDialog::PostDataEditButtonClick() {
  StrStoreW text(utext(PostDataEdit->text()));
  if (editList(this, postDataListEditor, text)) PostDataEdit->setText(qtext(text));
}
