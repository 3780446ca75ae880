#include "editor/gotolineform.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/formplacement.h"

namespace {

class GoToLineDialog : public TGoToLineForm {
 public:
  bool ask(QWidget* owner, const QString& label, std::u16string* lineText, std::u16string* charText) override {
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("GoToLineForm"));
    dialog.setWindowTitle(QObject::tr("Go To Line"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Digits only as typed; a paste is checked by the command.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), &dialog);
    auto* lineEdit = new QLineEdit(&dialog);
    lineEdit->setObjectName(QStringLiteral("GoToLineEdit"));
    lineEdit->setValidator(digits);
    auto* charEdit = new QLineEdit(&dialog);
    charEdit->setObjectName(QStringLiteral("GoToCharEdit"));
    charEdit->setValidator(digits);
    auto* lineLabel = new QLabel(label, &dialog);
    lineLabel->setObjectName(QStringLiteral("GoToLineLabel"));
    lineLabel->setBuddy(lineEdit);
    auto* charLabel = new QLabel(QObject::tr("&Character position:"), &dialog);
    charLabel->setBuddy(charEdit);
    form->addRow(lineLabel, lineEdit);
    form->addRow(charLabel, charEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    lineEdit->setFocus();
    dialog.adjustSize();
    moveFormOntoScreen(&dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    *lineText = lineEdit->text().toStdU16String();
    *charText = charEdit->text().toStdU16String();
    return true;
  }
};

}  // namespace

std::unique_ptr<TGoToLineForm> makeGoToLineForm() { return std::make_unique<GoToLineDialog>(); }
