#include "app/errorreporters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "app/editorapplication.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "tests/app/appfakes.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

class ErrorReportersTest : public ::testing::Test {
 protected:
  void SetUp() override { qtApp(); }
  ScopedXdgHome xdg;
  RecordingPresenter presenter;
};

TEST_F(ErrorReportersTest, FunctionErrorsNameTheFunctionAndPassTheCodeThrough) {
  EXPECT_EQ(reportFunctionError(-7, nullptr, nullptr), -7);
  EXPECT_EQ(reportFunctionError(0, u"AddNewFileTab", u"addPointerEx() failed"), 0);
  EXPECT_EQ(QELError(-1, u"AddNewFileTab", 1), -1);
  EXPECT_EQ(QELError(-5, u"AddNewFileTab", 2), -5);
  ASSERT_EQ(presenter.boxes.size(), 4u);
  EXPECT_EQ(presenter.boxes[0].content, u"Orvane error in function or function call for (): ");
  EXPECT_EQ(presenter.boxes[1].content,
            u"Orvane error in function or function call for AddNewFileTab(): addPointerEx() failed");
  EXPECT_EQ(presenter.boxes[2].content,
            u"Orvane error in function or function call for AddNewFileTab(): NULL passed for needed parameter");
  EXPECT_EQ(presenter.boxes[3].content,
            u"Orvane error in function or function call for QELError(): internal error in QELError(); an error "
            u"generated another error");
  for (const auto& box : presenter.boxes) {
    EXPECT_EQ(box.caption, u"Orvane Error");
    EXPECT_EQ(box.instruction, u"Error in function or function call.");
    EXPECT_EQ(box.type, 0x10010u);
  }
}

TEST_F(ErrorReportersTest, PrinterErrorsAppendTheMessageAndAdviseOnAMissingDefaultPrinter) {
  MessageBoxRequest request;
  StrStoreW text(u"Cannot print.");
  EXPECT_FALSE(reportPrinterError(u"INVALID (OR NOT SET) DEFAULT SYSTEM PRINTER", &text, &request));
  EXPECT_EQ(text.toU16String(), u"Cannot print.\n\nError: INVALID (OR NOT SET) DEFAULT SYSTEM PRINTER");
  ASSERT_NE(request.footerText, nullptr);
  EXPECT_EQ(request.footerText->toU16String(),
            u"Please make sure that at least one printer has been added (installed) and that a default printer has "
            u"been set.");
  EXPECT_EQ(request.footerIcon, 4);

  MessageBoxRequest other;
  StrStoreW text2(u"Cannot print.");
  EXPECT_TRUE(reportPrinterError(Exception(u"Printer is out of paper"), &text2, &other));
  EXPECT_EQ(text2.toU16String(), u"Cannot print.\n\nError: Printer is out of paper");
  EXPECT_EQ(other.footerText, nullptr);

  StrStoreW text3(u"Same");
  EXPECT_TRUE(reportPrinterError(u"", &text3, &other));
  EXPECT_EQ(text3.toU16String(), u"Same");
}

TEST_F(ErrorReportersTest, FocusMovesOnlyWhenItIsSafe) {
  QWidget form;
  auto* edit = new QLineEdit(&form);
  auto* other = new QLineEdit(&form);
  form.show();
  QApplication::processEvents();
  EXPECT_FALSE(trySetActiveControl(&form, edit));  // no application object
  EditorApplication app(&editorApplication);
  RuntimeState* state = app.engineState;

  struct Case {
    const char* name;
    bool startingUp, shuttingDown, hidden, disabled, noFocus, expected;
  } cases[] = {
      {"start-up", true, false, false, false, false, false}, {"shutting down", false, true, false, false, false, false},
      {"hidden", false, false, true, false, false, false},   {"disabled", false, false, false, true, false, false},
      {"no focus policy", false, false, false, false, true, false}, {"all clear", false, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    other->setFocus();
    c.startingUp ? state->setStateFlags(RuntimeState::kStartingUp) : state->clearStateFlags(RuntimeState::kStartingUp);
    state->shuttingDown = c.shuttingDown;
    edit->setVisible(!c.hidden);
    edit->setEnabled(!c.disabled);
    edit->setFocusPolicy(c.noFocus ? Qt::NoFocus : Qt::StrongFocus);
    EXPECT_EQ(trySetActiveControl(&form, edit), c.expected);
    EXPECT_EQ(form.focusWidget() == edit, c.expected);
  }
  EXPECT_FALSE(trySetActiveControl(nullptr, edit));
  EXPECT_FALSE(trySetActiveControl(&form, nullptr));
}

}  // namespace
}  // namespace orvane::test
