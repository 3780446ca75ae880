// OpenFromWebDialog: the modal dialog in which the user describes one HTTP request (address, user
// agent, POST body, Accept-Language, user name and password, HTTP version), remembered in six
// histories, turned after OK into a new request options record. Mode 2 serves the editor's Open
// From the Web command, mode 1 the Batch Wizard's Add URL target command. Its Options menu holds
// the standing choices for web downloads, the deletion of remembered credentials, the engine's
// proxy options and the help topic.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "document/webrequest.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QAction;
class StringArrayStoreW;
class StrStoreW;

class OpenFromWebDialog : public QDialog {
  Q_OBJECT

 public:
  explicit OpenFromWebDialog(QWidget* owner);
  ~OpenFromWebDialog() override;

  // Bits of modeFlags.
  static constexpr uint32_t kBatchWizardMode = 0x1;
  static constexpr uint32_t kEditorMode = 0x2;
  static constexpr uint32_t kPasswordSecurity = 0x4;
  uint32_t modeFlags = 0;
  QDialog* postDataEditor = nullptr;

  // A new record from the fields as they stand after OK; the caller owns it.
  std::unique_ptr<WebRequest> createRequestOptions();
  // Flag 1: the user name and password fields refilled from their histories.
  void refreshCredentialFields(int flags);

  QGroupBox* GroupBox = nullptr;
  QLabel* URLLabel = nullptr;
  QComboBox* URLCombo = nullptr;
  QLabel* AgentLabel = nullptr;
  QComboBox* AgentCombo = nullptr;
  QToolButton* NewAgentHelpButton = nullptr;
  QLabel* tipLabel = nullptr;
  QComboBox* PostDataCombo = nullptr;
  QToolButton* PostDataEditButton = nullptr;
  QLabel* filePathLabel = nullptr;
  QComboBox* LangCombo = nullptr;
  QLabel* encodingLabel = nullptr;
  QToolButton* LangHelpButton = nullptr;
  QLabel* UsernameLabel = nullptr;
  QComboBox* UsernameCombo = nullptr;
  QLabel* PasswordLabel = nullptr;
  QComboBox* PasswordCombo = nullptr;
  QLineEdit* PasswordEdit = nullptr;
  QCheckBox* UseUPCheckBox = nullptr;
  QCheckBox* HTTP11CheckBox = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QToolButton* ValOptionsToolbar = nullptr;
  QMenu* OpenFromWebOptionsSubmenu = nullptr;
  QAction* OpenFromWebCloseProgressWhenDone = nullptr;
  QAction* OpenFromWebDefaultToHTTP11 = nullptr;
  QAction* OpenFromWebEnableCookies = nullptr;
  QAction* OpenFromWebKeepProgressOnTop = nullptr;
  QAction* ProgressOptionsSep = nullptr;
  QAction* OpenFromWebDelFromRegistry = nullptr;
  QAction* OpenFromWebEditViewProxyOptions = nullptr;
  QAction* OpenFromWebHelp = nullptr;

  void onShown();
  void OKBtnClick();
  void UseUPCheckBoxClick();
  void DeleteFromRegistryBtnClick();
  void AgentHelpButtonClick();
  void LangHelpButtonClick();
  void PostDataEditButtonClick();
  void OpenFromWebOptionsSubmenuPopup();
  void OpenFromWebCloseProgressWhenDoneClick();
  void OpenFromWebDefaultToHTTP11Click();
  void OpenFromWebEnableCookiesClick();
  void OpenFromWebKeepProgressOnTopClick();
  void OpenFromWebEditViewProxyOptionsClick();
  void OpenFromWebHelpClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void setSettingsBit(uint32_t EditorSettingsWord, uint32_t bit, bool on, bool fifthWord);
  bool okAccepted_ = false;
};

// The dialog whose check box the settings saver reads while it exists; null otherwise.
OpenFromWebDialog* currentOpenFromWebDialog();

// The editor's Open From the Web dialog: shows it in mode 2 over owner and answers the request it
// built, or null when canceled.
WebRequest* showOpenFromWebDialog(QWidget* owner);
// The Batch Wizard's Add URL dialog (mode 1): the request, or null when canceled.
std::unique_ptr<WebRequest> showBatchWizardOpenFromWebDialog(QWidget* owner);

// The list editor behind the POST data's Edit button: edits text as a name=value list in the
// dialog kept in slot (made on first use, owned by owner); true when OK changed the text. The
// program installs the Batch Wizard's list editor; without one the button is disabled and says so.
using PostDataListEditor = std::function<bool(QWidget* owner, QDialog*& slot, StrStoreW& text)>;
void setPostDataListEditor(PostDataListEditor editor);
