// TargetPropertiesDialog: the dialog that edits one target of the Batch Wizard's list in place on
// OK: its text, process and N flags, the folder options, a URL's request options (agent, POST data,
// language, user name and password) and the follow-links settings, on pages by target kind.
#pragma once

#include <QDialog>

#include <cstdint>

class BatchTarget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class ListEditorDialog;

class TargetPropertiesDialog : public QDialog {
  Q_OBJECT

 public:
  // Bits of showRequest.
  static constexpr uint32_t kOpenFollowLinks = 0x1;  // open on the Follow Links page
  static constexpr uint32_t kFollowLinksOn = 0x2;    // switch Follow links on

  explicit TargetPropertiesDialog(QWidget* owner);
  ~TargetPropertiesDialog() override;

  BatchTarget* editedTarget = nullptr;
  bool targetChanged = false;
  uint32_t showRequest = 0;
  ListEditorDialog* mimeTypesListEditor = nullptr;
  ListEditorDialog* postDataListEditor = nullptr;

  QTabWidget* PageControl = nullptr;
  QWidget* GeneralSheet = nullptr;
  QWidget* FolderSheet = nullptr;
  QWidget* URLSheet = nullptr;
  QWidget* FollowLinksSheet = nullptr;
  QWidget* LimitAgeSheet = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

  QLineEdit* TargetEdit = nullptr;
  QCheckBox* ProcessTargetCheckBox = nullptr;
  QCheckBox* NeverValidateCheckBox = nullptr;
  QCheckBox* IncludeSubdirectoriesCheckBox = nullptr;
  QCheckBox* ExcludeUnderscoreDirsCheckBox = nullptr;
  QLineEdit* AgentEdit = nullptr;
  QLineEdit* PostDataEdit = nullptr;
  QToolButton* PostDataEditButton = nullptr;
  QLineEdit* LangEdit = nullptr;
  QLabel* UsernameLabel = nullptr;
  QLineEdit* UsernameEdit = nullptr;
  QLabel* PasswordLabel = nullptr;
  QLineEdit* PasswordEdit = nullptr;
  QCheckBox* UseUPCheckBox = nullptr;
  QCheckBox* FollowLinksCheckBox = nullptr;
  QLabel* LimitToLabel = nullptr;
  QLineEdit* LimitToEdit = nullptr;
  QLabel* ExtensionsLabel = nullptr;
  QLineEdit* ExtensionsEdit = nullptr;
  QLabel* Extensions_NoFollowLabel = nullptr;
  QLineEdit* Extensions_NoFollowEdit = nullptr;
  QLabel* MIMELabel = nullptr;
  QLineEdit* MIMETypesEdit = nullptr;
  QToolButton* MIMETypesEditButton = nullptr;
  QLabel* DepthLabel = nullptr;
  QLineEdit* DepthEdit = nullptr;
  QLabel* DepthNoteLabel = nullptr;
  QLineEdit* DaysLimitEdit = nullptr;

  // The target's values into the controls (each showing).
  void onShown();
  void updateFollowLinksControls();
  void UseUPCheckBoxClick();
  // The limit-to check, then the values into the target; keeps the dialog open on a refusal.
  void OKBtnClick();
  // Writes every changed value into the target; false (nothing written) when a number is bad.
  bool applyToTarget();
  void HelpBtnClick();
  void MIMETypesEditButtonClick();
  void PostDataEditButtonClick();
  const char16_t* helpTopic() const;

 protected:
  void showEvent(QShowEvent* event) override;
};
