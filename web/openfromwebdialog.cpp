#include "web/openfromwebdialog.h"

#include "platform/registry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/enginedialogs.h"
#include "app/windowplacement.h"
#include "app/messagebox.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "app/settingsstore.h"
#include "app/tips.h"
#include "core/registrykeychain.h"
#include "web/openfromwebhistories.h"

namespace {

constexpr uint32_t kCloseProgressWhenDone = 0x8;  // Flags4
constexpr uint32_t kKeepProgressOnTop = 0x200000;  // Flags4
constexpr uint32_t kDefaultToHttp11 = 0x20000000;  // Flags4
constexpr uint32_t kEnableCookies = 0x100000;      // Flags5
constexpr uint32_t kSecurityNoticeTip = 0x8000000;  // TipFlags

OpenFromWebDialog*& currentDialog() {
  static OpenFromWebDialog* form = nullptr;
  return form;
}

QString qtext(std::u16string_view text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }
std::u16string utext(const QString& text) { return text.toStdU16String(); }

RegistryKeyChain* registryChain() {
  return editorApplication && editorApplication->registry ? editorApplication->registry : nullptr;
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         u_strncasecmp(a.data(), b.data(), static_cast<int32_t>(a.size()), U_FOLD_CASE_DEFAULT) == 0;
}

// Remembered passwords are shown as bullets in the list, never in the clear.
class MaskedItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = QString(option->text.size(), QChar(0x2022));
  }
};

void fillCombo(QComboBox* combo, const StringArrayStoreW& history) {
  combo->clear();
  for (uint32_t i = 0; i < history.inarray; ++i)
    combo->addItem(history.items[i] ? qtext(history.items[i]->text.view()) : QString());
  combo->setEditText(history.inarray && history.items[0] ? qtext(history.items[0]->text.view()) : QString());
}

QComboBox* newCombo(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->setEditable(true);
  combo->setMaxVisibleItems(20);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return combo;
}

QToolButton* newButton(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(hint);
  QIcon both;
  for (int size : {16, 32}) both.addPixmap(parent->style()->standardIcon(icon).pixmap(size, size));
  button->setIcon(both);
  button->setAutoRaise(true);
  return button;
}

PostDataListEditor& postDataListEditor() {
  static PostDataListEditor editor;
  return editor;
}

}  // namespace

void setPostDataListEditor(PostDataListEditor editor) { postDataListEditor() = std::move(editor); }

OpenFromWebDialog* currentOpenFromWebDialog() { return currentDialog(); }

namespace {
// The window the engine state names as the next dialog's parent, when one is set; else owner.
QWidget* dialogParent(QWidget* owner) {
  const RuntimeState* state = appEngineState();
  return state && state->nextDialogParent ? state->nextDialogParent : owner;
}
}  // namespace

OpenFromWebDialog::OpenFromWebDialog(QWidget* owner) : QDialog(dialogParent(owner)) {
  setObjectName(QStringLiteral("OpenFromWebForm"));
  setWindowTitle(QStringLiteral("Open From the Web"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  setFixedHeight(250);
  setMinimumWidth(600);
  resize(640, 250);

  auto* layout = new QVBoxLayout(this);
  GroupBox = new QGroupBox(QStringLiteral("Enter HTTP request information"), this);
  layout->addWidget(GroupBox);
  auto* grid = new QGridLayout(GroupBox);
  grid->setVerticalSpacing(3);
  auto label = [&](const char* name, const QString& text) {
    auto* l = new QLabel(text, GroupBox);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  URLLabel = label("URLLabel", QStringLiteral("U&RL:"));
  URLCombo = newCombo(GroupBox, "URLCombo");
  URLLabel->setBuddy(URLCombo);
  grid->addWidget(URLLabel, 0, 0);
  grid->addWidget(URLCombo, 0, 1, 1, 3);

  AgentLabel = label("AgentLabel", QStringLiteral("&Agent:"));
  AgentCombo = newCombo(GroupBox, "AgentCombo");
  AgentLabel->setBuddy(AgentCombo);
  NewAgentHelpButton = newButton(GroupBox, "NewAgentHelpButton", QStringLiteral("Agent Quick Help"),
                                 QStyle::SP_MessageBoxQuestion);
  grid->addWidget(AgentLabel, 1, 0);
  grid->addWidget(AgentCombo, 1, 1, 1, 2);
  grid->addWidget(NewAgentHelpButton, 1, 3);

  // Alt+O is OK's: the POST field takes its T.
  tipLabel = label("Label3", QStringLiteral("POS&T Data:"));
  PostDataCombo = newCombo(GroupBox, "PostDataCombo");
  tipLabel->setBuddy(PostDataCombo);
  PostDataEditButton = newButton(GroupBox, "PostDataEditButton", QStringLiteral("Edit"), QStyle::SP_FileDialogDetailedView);
  grid->addWidget(tipLabel, 2, 0);
  grid->addWidget(PostDataCombo, 2, 1, 1, 2);
  grid->addWidget(PostDataEditButton, 2, 3);

  filePathLabel = label("Label1", QStringLiteral("&Lang:"));
  LangCombo = newCombo(GroupBox, "LangCombo");
  filePathLabel->setBuddy(LangCombo);
  encodingLabel = label("Label2", QStringLiteral("If specified, sets the 'Accept-Language' header"));
  LangHelpButton = newButton(GroupBox, "LangHelpButton", QString(), QStyle::SP_MessageBoxQuestion);
  grid->addWidget(filePathLabel, 3, 0);
  grid->addWidget(LangCombo, 3, 1);
  grid->addWidget(encodingLabel, 3, 2);
  grid->addWidget(LangHelpButton, 3, 3);

  UsernameLabel = label("UsernameLabel", QStringLiteral("&Username:"));
  UsernameCombo = newCombo(GroupBox, "UsernameCombo");
  UsernameLabel->setBuddy(UsernameCombo);
  PasswordLabel = label("PasswordLabel", QStringLiteral("&Password:"));
  PasswordCombo = newCombo(GroupBox, "PasswordCombo");
  PasswordCombo->lineEdit()->setEchoMode(QLineEdit::Password);
  PasswordCombo->setItemDelegate(new MaskedItemDelegate(PasswordCombo));
  PasswordEdit = new QLineEdit(GroupBox);
  PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
  PasswordEdit->setEchoMode(QLineEdit::Password);
  auto* credentials = new QHBoxLayout;
  credentials->addWidget(UsernameCombo, 1);
  credentials->addWidget(PasswordLabel);
  credentials->addWidget(PasswordCombo, 1);
  credentials->addWidget(PasswordEdit, 1);
  grid->addWidget(UsernameLabel, 4, 0);
  grid->addLayout(credentials, 4, 1, 1, 3);

  UseUPCheckBox = new QCheckBox(QStringLiteral("U&se username and password (required for some requests)"), GroupBox);
  UseUPCheckBox->setObjectName(QStringLiteral("UseUPCheckBox"));
  HTTP11CheckBox = new QCheckBox(QStringLiteral("HTTP/1.1 request (otherwise HTTP/1.0)"), GroupBox);
  HTTP11CheckBox->setObjectName(QStringLiteral("HTTP11CheckBox"));
  grid->addWidget(UseUPCheckBox, 5, 1, 1, 2);
  grid->addWidget(HTTP11CheckBox, 6, 1, 1, 2);
  grid->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  ValOptionsToolbar = new QToolButton(this);
  ValOptionsToolbar->setObjectName(QStringLiteral("ValOptionsToolbar"));
  ValOptionsToolbar->setText(QStringLiteral("Optio&ns"));
  ValOptionsToolbar->setPopupMode(QToolButton::InstantPopup);
  ValOptionsToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  OpenFromWebOptionsSubmenu = new QMenu(ValOptionsToolbar);
  OpenFromWebOptionsSubmenu->setObjectName(QStringLiteral("OpenFromWebOptionsSubmenu"));
  ValOptionsToolbar->setMenu(OpenFromWebOptionsSubmenu);
  auto item = [&](const char* name, const QString& caption, bool checkable, void (OpenFromWebDialog::*handler)()) {
    QAction* action = OpenFromWebOptionsSubmenu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return action;
  };
  OpenFromWebCloseProgressWhenDone = item("OpenFromWebCloseProgressWhenDone", QStringLiteral("Close Progress Window When Done"),
                                          true, &OpenFromWebDialog::OpenFromWebCloseProgressWhenDoneClick);
  OpenFromWebDefaultToHTTP11 = item("OpenFromWebDefaultToHTTP11", QStringLiteral("Default to HTTP/1.1"), true,
                                    &OpenFromWebDialog::OpenFromWebDefaultToHTTP11Click);
  OpenFromWebEnableCookies = item("OpenFromWebEnableCookies", QStringLiteral("Enable Cookies"), true,
                                  &OpenFromWebDialog::OpenFromWebEnableCookiesClick);
  OpenFromWebKeepProgressOnTop = item("OpenFromWebKeepProgressOnTop", QStringLiteral("Keep Progress Window on Top"),
                                      true, &OpenFromWebDialog::OpenFromWebKeepProgressOnTopClick);
  ProgressOptionsSep = OpenFromWebOptionsSubmenu->addSeparator();
  ProgressOptionsSep->setObjectName(QStringLiteral("ProgressOptionsSep"));
  OpenFromWebDelFromRegistry = item("OpenFromWebDelFromRegistry", QStringLiteral("&Delete Passwords from Registry"),
                                    false, &OpenFromWebDialog::DeleteFromRegistryBtnClick);
  OpenFromWebOptionsSubmenu->addSeparator();
  OpenFromWebEditViewProxyOptions = item("OpenFromWebEditViewProxyOptions", QStringLiteral("Edit/View &Proxy Options"),
                                         false, &OpenFromWebDialog::OpenFromWebEditViewProxyOptionsClick);
  OpenFromWebOptionsSubmenu->addSeparator();
  OpenFromWebHelp = item("OpenFromWebHelp", QStringLiteral("&Help"), false, &OpenFromWebDialog::OpenFromWebHelpClick);
  connect(OpenFromWebOptionsSubmenu, &QMenu::aboutToShow, this, [this] { OpenFromWebOptionsSubmenuPopup(); });
  buttons->addWidget(ValOptionsToolbar);
  buttons->addStretch(1);
  OKBtn = new QPushButton(QStringLiteral("&OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);

  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(UseUPCheckBox, &QCheckBox::clicked, this, [this] { UseUPCheckBoxClick(); });
  connect(HTTP11CheckBox, &QCheckBox::clicked, this, [this] { UseUPCheckBoxClick(); });
  connect(NewAgentHelpButton, &QToolButton::clicked, this, [this] { AgentHelpButtonClick(); });
  connect(LangHelpButton, &QToolButton::clicked, this, [this] { LangHelpButtonClick(); });
  if (postDataListEditor()) {
    connect(PostDataEditButton, &QToolButton::clicked, this, [this] { PostDataEditButtonClick(); });
  } else {
    PostDataEditButton->setEnabled(false);
    PostDataEditButton->setToolTip(QStringLiteral("Edit (no list editor in this program)"));
  }

  EditorSettings* settings = appSettings();
  if (settings) {
    loadWebHistories(*settings, registryChain());
    UseUPCheckBox->setChecked(settings->Flags40 & EditorSettings::kOpenFromWebUseCredentials);
    HTTP11CheckBox->setChecked(settings->Flags4 & kDefaultToHttp11);
    centerWindowOnOwner(settings->OpenFromWebFormPosition, this);
  }
  currentDialog() = this;
  setOpenFromWebCredentialsQuery([] {
    OpenFromWebDialog* form = currentDialog();
    return form ? (form->UseUPCheckBox->isChecked() ? 1 : 0) : -1;
  });
}

OpenFromWebDialog::~OpenFromWebDialog() {
  if (currentDialog() == this) {
    currentDialog() = nullptr;
    setOpenFromWebCredentialsQuery({});
  }
  RuntimeState* state = appEngineState();
  EditorSettings* settings = appSettings();
  if (state && settings && !state->shuttingDown.load()) storeWindowPlacement(settings->OpenFromWebFormPosition, this);
}

void OpenFromWebDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) onShown();
}

void OpenFromWebDialog::onShown() {
  if (modeFlags & kBatchWizardMode) {
    OpenFromWebEnableCookies->setVisible(false);
    setWindowTitle(QStringLiteral("Enter URL Target to Add"));
    OKBtn->setText(QStringLiteral("Continue"));
  } else if (modeFlags & kEditorMode) {
    setWindowTitle(QStringLiteral("Open From the Web"));
    OKBtn->setText(QStringLiteral("OK"));
  }
  EditorSettings* settings = appSettings();
  const bool security = settings && (settings->Flags3 & EditorSettings::kPasswordSecurity);
  if (security) {
    modeFlags |= kPasswordSecurity;
    PasswordEdit->setVisible(true);
    PasswordCombo->setVisible(false);
    PasswordLabel->setBuddy(PasswordEdit);
  } else {
    modeFlags &= ~kPasswordSecurity;
    PasswordEdit->setVisible(false);
    PasswordCombo->setVisible(true);
    PasswordLabel->setBuddy(PasswordCombo);
  }
  if (settings) {
    StringArrayStoreW& addresses = settings->OpenFromWeb;
    if (addresses.inarray == 0) {
      StrStoreW home(product::kHomePage);
      addresses.addStringEx2(&home, StringArrayStoreW::kPtrStore, nullptr, kAddDefault);
    }
    fillCombo(URLCombo, addresses);
    fillCombo(AgentCombo, settings->OpenFromWebAgents);
    fillCombo(PostDataCombo, settings->OpenFromWebPOSTData);
    fillCombo(LangCombo, settings->OpenFromWebAcceptLanguages);
  }
  // The proposed address is selected, so that an address typed or pasted replaces it.
  URLCombo->setFocus(Qt::OtherFocusReason);
  if (QLineEdit* address = URLCombo->lineEdit()) address->selectAll();
  const bool editor = (modeFlags & kEditorMode) != 0;
  OpenFromWebCloseProgressWhenDone->setVisible(editor);
  OpenFromWebKeepProgressOnTop->setVisible(editor);
  ProgressOptionsSep->setVisible(editor);
  OpenFromWebCloseProgressWhenDone->setEnabled(editor);
  OpenFromWebKeepProgressOnTop->setEnabled(editor);
  refreshCredentialFields(1);
  UseUPCheckBoxClick();
}

void OpenFromWebDialog::refreshCredentialFields(int flags) {
  if (!(flags & 1)) return;
  EditorSettings* settings = appSettings();
  if (settings) fillCombo(UsernameCombo, settings->OpenFromWebUsernames);
  PasswordEdit->clear();
  PasswordCombo->clear();
  if (!(modeFlags & kPasswordSecurity) && settings) fillCombo(PasswordCombo, settings->OpenFromWebPasswords);
}

void OpenFromWebDialog::UseUPCheckBoxClick() {
  const bool on = UseUPCheckBox->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(UsernameCombo), static_cast<QWidget*>(PasswordCombo),
                     static_cast<QWidget*>(PasswordEdit), static_cast<QWidget*>(UsernameLabel),
                     static_cast<QWidget*>(PasswordLabel)})
    w->setEnabled(on);
}

void OpenFromWebDialog::OKBtnClick() {
  // The boxes below run their own loops, in which an exit may destroy this dialog (with the window
  // that owns it): after each, nothing of the dialog is touched unless it still exists.
  const QPointer<OpenFromWebDialog> alive(this);
  const QString typed = URLCombo->currentText();
  if (typed.isEmpty()) {
    showMessageBox(this, u"Please enter a URL.", u"Orvane: Enter URL", mb::kErrorBox, u"URL needed.",
                   nullptr);
    if (alive) URLCombo->setFocus();
    return;
  }
  StrStoreW address(utext(typed));
  address.trim(0);
  if (address.length != unsigned(typed.size())) URLCombo->setEditText(qtext(address.view()));
  if (!(address.length >= 4 && equalsNoCase(address.view().substr(0, 4), u"http"))) {
    address.setString((u"http://" + address.toU16String()).c_str());
    URLCombo->setEditText(qtext(address.view()));
  }
  EditorSettings* settings = appSettings();
  if (settings) {
    RegistryKeyChain* chain = registryChain();
    // Every history shifts by one entry, which is one stored value each: the settings store is
    // written once at the end instead of once per value (each write is a locked, flushed rewrite
    // of the whole store, and on a busy disk a few hundred of them kept the window waiting for
    // many seconds before the download even started).
    orvane::platform::RegistryWriteBatch oneWrite;
    auto remember = [&](WebHistory history, const std::u16string& text) {
      if (!rememberWebHistoryEntry(*settings, history, StrStoreW(text), chain) && alive)
        showMessageBox(this, u"addString() Error", u"Orvane: Error", 0, u"Error!", nullptr);
    };
    // The fields are read before any error box can show.
    const QString agent = AgentCombo->currentText();
    const QString post = PostDataCombo->currentText();
    const QString language = LangCombo->currentText();
    const bool credentials = UseUPCheckBox->isChecked();
    const std::u16string username = utext(UsernameCombo->currentText());
    const std::u16string password = utext(PasswordCombo->currentText());
    const uint32_t mode = modeFlags;
    remember(WebHistory::Addresses, address.toU16String());
    remember(WebHistory::Agents, agent.isEmpty() ? u"(not specified)" : utext(agent));
    remember(WebHistory::PostData, post.isEmpty() ? u"(none)" : utext(post));
    remember(WebHistory::AcceptLanguages, language.isEmpty() ? u"(not specified)" : utext(language));
    if (credentials) {
      remember(WebHistory::Usernames, username);
      if (!(mode & kPasswordSecurity)) remember(WebHistory::Passwords, password);
    }
    oneWrite.commit();
    if (!alive) return;
    if (credentials && (mode & kBatchWizardMode))
      showDidYouKnowTip(this,
                        u"SECURITY NOTICE: A password has been used.\n\nNote that usernames and passwords are stored "
                        u"in Batch Wizard target list files (although not in plain text) when Batch Wizard target "
                        u"lists are saved.",
                        &settings->TipFlags, kSecurityNoticeTip, 0);
    if (!alive) return;
  }
  accept();
}

std::unique_ptr<WebRequest> OpenFromWebDialog::createRequestOptions() {
  auto request = std::make_unique<WebRequest>();
  request->url.setString(utext(URLCombo->currentText()).c_str());
  const std::u16string agent = utext(AgentCombo->currentText());
  request->setUserAgent(agent);
  if (equalsNoCase(request->agentText(), u"(not specified)")) request->setUserAgent(u"");
  const std::u16string language = utext(LangCombo->currentText());
  if (!equalsNoCase(language, u"(not specified)")) request->acceptLanguage.setString(language.c_str());
  const std::u16string post = utext(PostDataCombo->currentText());
  if (post != u"(none)") {
    StrStoreW body(post);
    listTextOrNone(request.get(), &body);
  }
  request->setUserName(utext(UsernameCombo->currentText()));
  if (PasswordEdit->isVisibleTo(this)) {
    request->setPassword(utext(PasswordEdit->text()));
  } else if (PasswordCombo->isVisibleTo(this)) {
    request->setPassword(utext(PasswordCombo->currentText()));
  } else {
    request->setPassword(u"");
    showMessageBox(this, u"Error 2004011400", u"Orvane: Error 2004011400", mb::kErrorBox, u"Error!", nullptr);
  }
  EditorSettings* settings = appSettings();
  if (OpenFromWebEnableCookies->isVisible()) {
    if (settings && !(settings->Flags5 & kEnableCookies))
      request->flags |= WebRequest::kNoCookies;
    else
      request->flags &= ~WebRequest::kNoCookies;
  }
  if (!HTTP11CheckBox->isChecked()) request->flags |= WebRequest::kHttp10;
  if (UseUPCheckBox->isChecked()) request->flags |= WebRequest::kHasCredentials;
  return request;
}

void OpenFromWebDialog::OpenFromWebOptionsSubmenuPopup() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  OpenFromWebCloseProgressWhenDone->setChecked(settings->Flags4 & kCloseProgressWhenDone);
  OpenFromWebDefaultToHTTP11->setChecked(settings->Flags4 & kDefaultToHttp11);
  OpenFromWebEnableCookies->setChecked(settings->Flags5 & kEnableCookies);
  OpenFromWebKeepProgressOnTop->setChecked(settings->Flags4 & kKeepProgressOnTop);
}

void OpenFromWebDialog::setSettingsBit(uint32_t, uint32_t bit, bool on, bool fifthWord) {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  uint32_t& word = fifthWord ? settings->Flags5 : settings->Flags4;
  word = on ? (word | bit) : (word & ~bit);
}

void OpenFromWebDialog::OpenFromWebCloseProgressWhenDoneClick() {
  setSettingsBit(4, kCloseProgressWhenDone, OpenFromWebCloseProgressWhenDone->isChecked(), false);
}
void OpenFromWebDialog::OpenFromWebDefaultToHTTP11Click() {
  setSettingsBit(4, kDefaultToHttp11, OpenFromWebDefaultToHTTP11->isChecked(), false);
}
void OpenFromWebDialog::OpenFromWebEnableCookiesClick() {
  setSettingsBit(5, kEnableCookies, OpenFromWebEnableCookies->isChecked(), true);
}
void OpenFromWebDialog::OpenFromWebKeepProgressOnTopClick() {
  setSettingsBit(4, kKeepProgressOnTop, OpenFromWebKeepProgressOnTop->isChecked(), false);
}

void OpenFromWebDialog::DeleteFromRegistryBtnClick() {
  const int answer = showMessageBox(
      this,
      u"Do you want to delete the username and password entries from the registry? If deleted, then the "
      u"usernames "
      u"and passwords will no longer appear as selections in the dialog box and security will be increased.",
      u"Orvane: Delete Registry Entries?", mb::kQuestionBox, u"Delete usernames and passwords from registry?",
      nullptr);
  if (answer != mb::kIdYes) return;
  deleteOpenFromWebCredentials(this, 1, 1);
  if (EditorSettings* settings = appSettings()) {
    settings->OpenFromWebUsernames.clear();
    settings->OpenFromWebPasswords.clear();
    loadWebHistories(*settings, registryChain());
  }
  refreshCredentialFields(1);
}

void OpenFromWebDialog::OpenFromWebEditViewProxyOptionsClick() {
  openZarerizuzEngineOptions(reinterpret_cast<intptr_t>(static_cast<QWidget*>(this)), 2);
}

void OpenFromWebDialog::OpenFromWebHelpClick() {
  if (QEL.QELDisplayHelpW)
    QEL.QELDisplayHelpW(reinterpret_cast<intptr_t>(static_cast<QWidget*>(this)), 35002, u"validate_a_url.htm", 0);
}

void OpenFromWebDialog::AgentHelpButtonClick() {
  MessageBoxRequest request;
  request.setFooterInfo(
      u"If the web server doesn't care which agent is used (this is common), then the 'Agent' value should not "
      u"matter. Use \"(not specified)\" to NOT set an agent.",
      0);
  showMessageBox(
      this,
      u"The 'Agent' sets the 'User-Agent' header that is used to tell the web server what user agent or web "
      u"browser "
      u"(and possibly other information like operating system) is requesting the document. It can be used to "
      u"trick "
      u"the server into thinking a certain agent and OS is being used. Some web servers may return different "
      u"pages "
      u"depending on the agent. If this is the case, then specify what agent to use depending on what is "
      u"being "
      u"tested.\n\nSome examples agents are below:\n\nInternet Explorer 8: \"Mozilla/4.0 (compatible; MSIE "
      u"8.0; "
      u"Windows NT 6.0; WOW64; Trident/4.0; SLCC1; .NET CLR 2.0.50727; Media Center PC 5.0; .NET CLR "
      u"3.5.30729; .NET "
      u"CLR 3.0.30729)\"\n\nInternet Explorer 7: \"Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; .NET "
      u"CLR "
      u"1.1.4322; .NET CLR 2.0.50727; .NET CLR 3.0.04506.30; .NET CLR 3.0.04506.648)\"\n\nFirefox 1.5: "
      u"\"Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.8.0.4) Gecko/20060508 "
      u"Firefox/1.5.0.4\"\n\nOpera "
      u"9.62: \"Opera/9.62 (Windows NT 5.1; U; de) Presto/2.1.1\"",
      u"Orvane: Agent Quick Help", mb::kInformationBox, u"About the 'Agent' header...", &request);
}

// The POST body as a list, one name=value a line; "(none)" shows as an empty list and an emptied
// list comes back as "(none)".
void OpenFromWebDialog::PostDataEditButtonClick() {
  const PostDataListEditor& editor = postDataListEditor();
  if (!editor) return;
  StrStoreW text(utext(PostDataCombo->currentText()));
  if (editor(this, postDataEditor, text)) PostDataCombo->setEditText(QString::fromStdU16String(text.toU16String()));
}

void OpenFromWebDialog::LangHelpButtonClick() {
  MessageBoxRequest request;
  request.setFooterInfo(
      u"If the web server doesn't care which language is accepted/requested (this is common), then the "
      u"'Accept-Language' value should not matter. Use \"(not specified)\" to NOT set a language.",
      0);
  showMessageBox(
      this,
      u"The 'Accept-Language' header is used to tell the web server what language the client "
      u"prefers/accepts. Some "
      u"web servers may be configured to return different pages depending on 'Accept-Language'. If this is "
      u"the case, "
      u"then specify what 'Accept-Language' value to use depending on what is being tested.\n\nSome example "
      u"'Accept-Language' header values are below:\n\nde = German\nen = English\nen-gb = English (United "
      u"Kingdom)\nen-us = English (United States)\nen-us, en = English (United States) then English\nes = "
      u"Spanish",
      u"Orvane: Accept-Language Quick Help", mb::kInformationBox, u"About the 'Accept-Language' header...",
      &request);
}

WebRequest* showOpenFromWebDialog(QWidget* owner) {
  OpenFromWebDialog form(owner);
  form.modeFlags = OpenFromWebDialog::kEditorMode;
  if (form.exec() != QDialog::Accepted) return nullptr;
  return form.createRequestOptions().release();
}

std::unique_ptr<WebRequest> showBatchWizardOpenFromWebDialog(QWidget* owner) {
  OpenFromWebDialog form(owner);
  form.modeFlags = OpenFromWebDialog::kBatchWizardMode;
  if (form.exec() != QDialog::Accepted) return nullptr;
  return form.createRequestOptions();
}
