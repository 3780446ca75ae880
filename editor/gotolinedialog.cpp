#include "editor/gotolinedialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/windowplacement.h"

GoToLineDialog::GoToLineDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("GoToLineForm"));
  setWindowTitle(tr("Go To Line"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  // Digits only, typed or pasted: a paste that holds anything else is refused whole.
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  GoToLineEdit = new QLineEdit(this);
  GoToLineEdit->setObjectName(QStringLiteral("GoToLineEdit"));
  GoToLineEdit->setValidator(digits);
  GoToCharEdit = new QLineEdit(this);
  GoToCharEdit->setObjectName(QStringLiteral("GoToCharEdit"));
  GoToCharEdit->setValidator(digits);
  GoToLineLabel = new QLabel(tr("Go to &line (1-1000):"), this);
  GoToLineLabel->setObjectName(QStringLiteral("GoToLineLabel"));
  GoToLineLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  GoToLineLabel->setBuddy(GoToLineEdit);
  GoToCharLabel = new QLabel(tr("Go to &char position:"), this);
  GoToCharLabel->setObjectName(QStringLiteral("GoToCharLabel"));
  GoToCharLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  GoToCharLabel->setBuddy(GoToCharEdit);
  grid->addWidget(GoToLineLabel, 0, 0);
  grid->addWidget(GoToLineEdit, 0, 1);
  grid->addWidget(GoToCharLabel, 1, 0);
  grid->addWidget(GoToCharEdit, 1, 1);
  OKBtn = new QPushButton(tr("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(tr("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  GoToLineEdit->setFocus();
}

namespace {

class GoToLineDialogAsker : public GoToLineAsker {
 public:
  bool ask(QWidget* owner, const QString& label, std::u16string* lineText, std::u16string* charText) override {
    GoToLineDialog dialog(owner);
    dialog.GoToLineLabel->setText(label);
    dialog.adjustSize();
    dialog.setFixedSize(dialog.size());
    centerWindowOnOwner(StrStoreExW(), &dialog);
    moveWindowOntoScreen(&dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    *lineText = dialog.GoToLineEdit->text().toStdU16String();
    *charText = dialog.GoToCharEdit->text().toStdU16String();
    return true;
  }
};

}  // namespace

std::unique_ptr<GoToLineAsker> makeGoToLineDialog() { return std::make_unique<GoToLineDialogAsker>(); }
