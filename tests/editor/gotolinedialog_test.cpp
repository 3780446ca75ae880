// The go-to-line dialog offscreen: digits only in both boxes, typed or pasted; the caller's label;
// OK with empty boxes gives empty texts (nothing given) and Cancel gives nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "editor/gotolinedialog.h"
#include "tests/app/appfakes.h"
#include "tests/support/modaldialogs.h"

namespace orvane::test {
namespace {

// Runs act on the go-to-line dialog once it shows modally.
void whenShown(std::function<void(GoToLineDialog*)> act) {
  whenDialogOpens(QStringLiteral("GoToLineForm"), [act](QDialog* dialog) { act(static_cast<GoToLineDialog*>(dialog)); });
}

void type(QLineEdit* edit, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
  }
}

TEST(GoToLineDialogTest, DigitsOnlyTheCallersLabelAndWhatComesBack) {
  qtApp();
  QWidget owner;
  auto asker = makeGoToLineDialog();
  std::u16string line = u"old", character = u"old";

  // "12a" typed is "12"; "x" pasted is refused, "7" pasted taken; the label is the caller's.
  QString label;
  whenShown([&](GoToLineDialog* dialog) {
    label = dialog->GoToLineLabel->text();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Go To Line"));
    EXPECT_EQ(dialog->GoToCharLabel->text(), QStringLiteral("Go to &char position:"));
    EXPECT_EQ(dialog->GoToLineLabel->buddy(), dialog->GoToLineEdit);
    EXPECT_EQ(dialog->GoToCharLabel->buddy(), dialog->GoToCharEdit);
    type(dialog->GoToLineEdit, QStringLiteral("12a"));
    EXPECT_EQ(dialog->GoToLineEdit->text(), QStringLiteral("12"));
    QApplication::clipboard()->setText(QStringLiteral("x"));
    dialog->GoToCharEdit->paste();
    EXPECT_EQ(dialog->GoToCharEdit->text(), QString());
    QApplication::clipboard()->setText(QStringLiteral("7"));
    dialog->GoToCharEdit->paste();
    dialog->OKBtn->click();
  });
  ASSERT_TRUE(asker->ask(&owner, QStringLiteral("Go to &line (1-120):"), &line, &character));
  EXPECT_EQ(label, QStringLiteral("Go to &line (1-120):"));
  EXPECT_EQ(line, u"12");
  EXPECT_EQ(character, u"7");

  // A new dialog each time: both boxes start empty, and OK with them empty gives nothing.
  whenShown([&](GoToLineDialog* dialog) {
    EXPECT_EQ(dialog->GoToLineEdit->text(), QString());
    dialog->OKBtn->click();
  });
  ASSERT_TRUE(asker->ask(&owner, QStringLiteral("Go to &line (1-3):"), &line, &character));
  EXPECT_EQ(line, u"");
  EXPECT_EQ(character, u"");

  // Cancel gives nothing, whatever the boxes hold.
  line = u"kept";
  whenShown([&](GoToLineDialog* dialog) {
    type(dialog->GoToLineEdit, QStringLiteral("5"));
    dialog->CancelBtn->click();
  });
  EXPECT_FALSE(asker->ask(&owner, QStringLiteral("Go to &line (1-3):"), &line, &character));
  EXPECT_EQ(line, u"kept");
}

}  // namespace
}  // namespace orvane::test
