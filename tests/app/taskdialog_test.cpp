#include "app/taskdialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <functional>
#include <thread>

#include "app/editorapplication.h"
#include "app/messagebox.h"
#include "app/shellservices.h"
#include "tests/app/appfakes.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// Runs step on the box once it is shown (steps are chained, one per box shown after another).
void whenShown(std::function<void(QWidget* box)> step) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !box->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    step(box);
  });
  timer->start();
}

void press(QWidget* box, int id) {
  for (QPushButton* b : box->findChildren<QPushButton*>())
    if (b->property("buttonId").isValid() && b->property("buttonId").toInt() == id) {
      b->click();
      return;
    }
  ADD_FAILURE() << "no button " << id;
}

void pressEscape(QWidget* box) {
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(box, &escape);
}

class RecordingOpener : public ShellOpener {
 public:
  std::vector<std::u16string> opened;
  bool openUrl(intptr_t, const std::u16string& url) override {
    opened.push_back(url);
    return true;
  }
};

class TaskDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { qtApp(); }
  void TearDown() override {
    setTaskDialogCreationFailsForTesting(false);
    setShellOpener(nullptr);
    setShellMessageBox(nullptr);
  }
};

TEST_F(TaskDialogTest, ButtonsAnswerTheirIds) {
  struct Case {
    unsigned type;
    uint32_t flags;
    int press;
  } cases[] = {{0x10010, 0, 1}, {0x10024, 0, 7}, {0x10020, 0x0201, 101}, {0x10020, 0x1801, 102}, {0x2, 0, 4}};
  for (const Case& c : cases) {
    MessageBoxRequest request;
    request.flags = c.flags;
    whenShown([&](QWidget* box) { press(box, c.press); });
    EXPECT_EQ(showMessageBox(nullptr, u"Content", u"Orvane: Test", c.type, nullptr, &request), c.press);
  }
}

// Return and Enter, wherever the focus is in the box, answer with the default button: the one the
// request names, else the box's first button.
TEST_F(TaskDialogTest, ReturnAndEnterAnswerWithTheDefaultButton) {
  struct Case {
    unsigned type;
    uint32_t flags;
    int defaultButton;
    int expected;
  } cases[] = {
      {0x24, 0, -1, mb::kIdYes},          // Yes and No: the first
      {0x24, 0, mb::kIdNo, mb::kIdNo},    // the named one
      {0x21, 0, -1, mb::kIdOk},           // OK and Cancel
      {0x20, 0x0201, -1, mb::kIdFirstCustom},  // Save, Don't Save and Cancel: Save
  };
  for (const Case& c : cases) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      SCOPED_TRACE(std::to_string(c.expected) + (key == Qt::Key_Enter ? " Enter" : " Return"));
      MessageBoxRequest request;
      request.flags = c.flags;
      if (c.defaultButton >= 0) request.defaultButton = c.defaultButton;
      whenShown([key](QWidget* box) {
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QApplication::sendEvent(target, &press);
      });
      EXPECT_EQ(showMessageBox(nullptr, u"Content", u"Orvane: Test", c.type, nullptr, &request), c.expected);
    }
  }
}

TEST_F(TaskDialogTest, EscapeClosesOnlyWhileCancellingIsAllowed) {
  whenShown([](QWidget* box) { pressEscape(box); });
  EXPECT_EQ(showMessageBox(nullptr, u"Failed.", u"Orvane: Test", 0x10010, nullptr, nullptr), 2);

  MessageBoxRequest request;
  request.flags = 0x0601;
  bool stillOpen = false;
  whenShown([&](QWidget* box) {
    pressEscape(box);
    box->close();
    stillOpen = box->isVisible();
    press(box, 100);
  });
  EXPECT_EQ(showMessageBox(nullptr, u"Save?", u"Orvane: Test", 0x10020, nullptr, &request), 100);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(request.flags, 0x0611u);
}

// Backing out of a box never answers what it asks: Escape, the window's close button and an owner
// that goes while the box is open all take the answer that changes nothing, for every button set,
// in the task dialog and in the plain box used when it cannot be made.
TEST_F(TaskDialogTest, BackingOutTakesTheAnswerThatChangesNothing) {
  struct Case {
    const char* name;
    unsigned type;
    uint32_t flags;
    bool input;
    bool plain;
    int expected;
  } cases[] = {
      {"OK alone", 0x10010, 0, false, false, mb::kIdCancel},
      {"OK and Cancel", 0x10021, 0, false, false, mb::kIdCancel},
      {"Yes and No", 0x10024, 0, false, false, mb::kIdCancel},
      {"Yes and No with the warning icon", 0x10034, 0, false, false, mb::kIdCancel},
      {"Yes and No with a custom button", 0x10024, 0x8000'0000u, false, false, mb::kIdCancel},
      {"Yes and No with Cancel added", 0x10024, MessageBoxRequest::kAddCancel, false, false, mb::kIdCancel},
      {"Yes, No and Cancel", 0x10023, 0, false, false, mb::kIdCancel},
      {"the save set", 0x10020, 0x0201, false, false, mb::kIdCancel},
      {"the reload set", 0x10020, 0x1801, false, false, mb::kIdCancel},
      {"an input box", 0x10021, 0, true, false, mb::kIdCancel},
      {"plain Yes and No", 0x10024, 0, false, true, mb::kIdNo},
      {"plain Yes, No and Cancel", 0x10023, 0, false, true, mb::kIdCancel},
      {"plain OK and Cancel", 0x10021, 0, false, true, mb::kIdCancel},
  };
  enum class Way { Escape, CloseButton, OwnerGone };
  for (const Case& c : cases) {
    for (Way way : {Way::Escape, Way::CloseButton, Way::OwnerGone}) {
      SCOPED_TRACE(std::string(c.name) + (way == Way::Escape        ? ", Escape"
                                          : way == Way::CloseButton ? ", close button"
                                                                    : ", owner gone"));
      setTaskDialogCreationFailsForTesting(c.plain);
      auto* owner = new QWidget;
      MessageBoxRequest request;
      // The top bit stands for "add a custom button" here; it is no flag of the request.
      if (c.flags & 0x8000'0000u) request.addButton(u"&Later");
      request.flags = c.flags & ~0x8000'0000u;
      if (c.input) request.inputType = MessageBoxRequest::kInputEdit;
      bool closed = false;
      auto backOut = [&, way](QWidget* box) {
        QPointer<QWidget> alive(box);
        if (way == Way::Escape)
          pressEscape(box->focusWidget() ? box->focusWidget() : box);
        else if (way == Way::CloseButton)
          box->close();
        else
          delete owner;
        closed = !alive || !alive->isVisible();
        // A box that refused to close is ended here so that the test cannot hang.
        if (alive && alive->isVisible()) static_cast<QDialog*>(alive.data())->done(1000);
      };
      if (c.plain) {
        // The plain box comes after the failure message, which OK answers.
        whenShown([&](QWidget* failure) {
          whenShown(backOut);
          press(failure, mb::kIdOk);
        });
      } else {
        whenShown(backOut);
      }
      EXPECT_EQ(showMessageBox(owner, u"Do it?", u"Orvane: Test", c.type, nullptr, &request), c.expected);
      EXPECT_TRUE(closed);
      if (way != Way::OwnerGone) delete owner;
    }
  }
}

TEST_F(TaskDialogTest, UntickingTheVerificationBoxClearsTheStateAtOnce) {
  MessageBoxRequest request;
  request.flags = 0x0100;
  request.verificationText = new StrStoreW(u"Do not ask again");
  uint32_t duringBox = 99;
  whenShown([&](QWidget* box) {
    auto* check = box->findChild<QCheckBox*>(QStringLiteral("verification"));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(request.verifyState & 1u, 1u);
    check->click();
    duringBox = request.verifyState;
    press(box, 1);
  });
  EXPECT_EQ(showMessageBox(nullptr, u"c", u"t", 0, nullptr, &request), 1);
  EXPECT_EQ(duringBox & 1u, 0u);
  EXPECT_EQ(request.verifyState & 1u, 0u);
  EXPECT_EQ(request.flags & 0x0100u, 0u);
}

TEST_F(TaskDialogTest, TypedTextComesBackInTheRequest) {
  MessageBoxRequest request;
  request.inputType = MessageBoxRequest::kInputPassword;
  request.flags = 0x0200;
  whenShown([&](QWidget* box) {
    auto* edit = box->findChild<QLineEdit*>(QStringLiteral("input"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(static_cast<TaskDialog*>(box)->buttonFor(100), nullptr);  // no save set
    edit->setText(QStringLiteral("typed secret"));
    press(box, 1);
  });
  EXPECT_EQ(showMessageBox(nullptr, u"Password:", u"t", 0, nullptr, &request), 1);
  ASSERT_NE(request.inputText, nullptr);
  EXPECT_EQ(request.inputText->toU16String(), u"typed secret");
}

// Keys as the keyboard sends them, each to the widget that has the box's focus at that moment.
void typeIntoFocus(QWidget* box, const QString& text) {
  for (QChar c : text) {
    QWidget* target = box->focusWidget() ? box->focusWidget() : box;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A + (c.toLower().unicode() - u'a'), Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &key);
  }
}

// A box with a field opens with the keyboard in the field and its text selected: typed text
// replaces the proposed one and Return answers OK with it. A box without a field gives its
// default button the focus.
TEST_F(TaskDialogTest, AnInputBoxOpensWithTheKeyboardInItsField) {
  struct Case {
    const char* name;
    uint8_t inputType;
    bool returnAnswers;  // a memo takes Return as a line break
  } cases[] = {{"edit", MessageBoxRequest::kInputEdit, true},
               {"password", MessageBoxRequest::kInputPassword, true},
               {"combo", MessageBoxRequest::kInputComboEdit, true},
               {"memo", MessageBoxRequest::kInputMemo, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxRequest request;
    request.inputType = c.inputType;
    request.inputText = new StrStoreW(u"proposed");
    bool focusInField = false;
    whenShown([&](QWidget* box) {
      QWidget* field = box->findChild<QWidget*>(QStringLiteral("input"));
      ASSERT_NE(field, nullptr);
      QWidget* focused = box->focusWidget();
      focusInField = focused && (focused == field || field->isAncestorOf(focused));
      typeIntoFocus(box, QStringLiteral("span"));
      if (c.returnAnswers) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &enter);
      }
      if (box->isVisible()) press(box, mb::kIdOk);
    });
    EXPECT_EQ(showMessageBox(nullptr, u"Element name:", u"t", mb::kOkCancel, nullptr, &request), mb::kIdOk);
    EXPECT_TRUE(focusInField);
    ASSERT_NE(request.inputText, nullptr);
    EXPECT_EQ(request.inputText->toU16String(), u"span");
  }

  bool focusOnOk = false;
  whenShown([&](QWidget* box) {
    focusOnOk = box->focusWidget() == static_cast<TaskDialog*>(box)->buttonFor(mb::kIdOk);
    press(box, mb::kIdOk);
  });
  EXPECT_EQ(showMessageBox(nullptr, u"Go on?", u"t", mb::kOkCancel, nullptr, nullptr), mb::kIdOk);
  EXPECT_TRUE(focusOnOk);
}

TEST_F(TaskDialogTest, TextsArePlainUnlessLinksAreAllowedAndThenOnlyAnchorsAreLinks) {
  MessageBoxModel plain = buildMessageBoxModel(u"<b>x</b> & y", u"t", 0, nullptr, nullptr);
  TaskDialog dialog(plain, nullptr, nullptr);
  auto* content = dialog.findChild<QLabel*>(QStringLiteral("content"));
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->textFormat(), Qt::PlainText);
  EXPECT_EQ(content->text(), QStringLiteral("<b>x</b> & y"));

  EXPECT_EQ(TaskDialog::labelMarkup(u"<b>x</b> & <a href=\"https://example.org/?a=1&b=2\">site</a>\\nnext", true),
            QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; <a href=\"https://example.org/?a=1&amp;b=2\">site</a><br>next"));
}

TEST_F(TaskDialogTest, ClickedLinksOpenOnlyForHttpHttpsAndMailto) {
  RecordingOpener opener;
  setShellOpener(&opener);
  for (const char16_t* link : {u"http://example.org/", u"HTTPS://example.org/a", u"mailto:someone@example.org",
                               u"file:///etc/passwd", u"javascript:alert(1)", u"relative/page.html", u""})
    onTaskDialogHyperlinkClick(link);
  EXPECT_EQ(opener.opened, (std::vector<std::u16string>{u"http://example.org/", u"HTTPS://example.org/a",
                                                         u"mailto:someone@example.org"}));

  // Through a box's label.
  MessageBoxRequest request;
  request.flags = 0x0001;
  whenShown([&](QWidget* box) {
    auto* content = box->findChild<QLabel*>(QStringLiteral("content"));
    emit content->linkActivated(QStringLiteral("https://example.org/help"));
    emit content->linkActivated(QStringLiteral("file:///tmp/x"));
    press(box, 1);
  });
  showMessageBox(nullptr, u"See <a href=\"https://example.org/help\">help</a>.", u"t", 0, nullptr, &request);
  EXPECT_EQ(opener.opened.size(), 4u);
  EXPECT_EQ(opener.opened.back(), u"https://example.org/help");
}

TEST_F(TaskDialogTest, WithoutATaskDialogThePlainBoxShowsTheFooter) {
  setTaskDialogCreationFailsForTesting(true);
  MessageBoxRequest request;
  request.setFooterWarning(u"Unsaved work will be lost.", 0);
  std::vector<QString> texts, titles;
  std::function<void(QWidget*)> second = [&](QWidget* box) {
    auto* plain = qobject_cast<QMessageBox*>(box);
    ASSERT_NE(plain, nullptr);
    texts.push_back(plain->text());
    titles.push_back(plain->windowTitle());
    press(box, mb::kIdNo);
  };
  whenShown([&](QWidget* box) {
    auto* plain = qobject_cast<QMessageBox*>(box);
    ASSERT_NE(plain, nullptr);
    texts.push_back(plain->text());
    titles.push_back(plain->windowTitle());
    whenShown(second);
    press(box, mb::kIdOk);
  });
  EXPECT_EQ(showMessageBox(nullptr, u"Close anyway?", u"Orvane: Close", 0x10024, u"Instr", &request),
            mb::kIdNo);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], QStringLiteral("The message box could not be made: its message follows in a plain box."));
  EXPECT_EQ(titles[0], QStringLiteral("Orvane: Error"));
  EXPECT_EQ(texts[1], QStringLiteral("Close anyway?\n\nWARNING! Unsaved work will be lost."));
  EXPECT_EQ(titles[1], QStringLiteral("Orvane: Close"));
}

TEST_F(TaskDialogTest, ABoxAskedForOnAWorkerIsShownByTheGuiThread) {
  class ThreadPresenter : public MessageBoxPresenter {
   public:
    QThread* shownOn = nullptr;
    int present(QWidget*, const char16_t*, const char16_t*, unsigned, const char16_t*,
                MessageBoxRequest* request) override {
      shownOn = QThread::currentThread();
      request->verifyState = 1;
      return 7;
    }
  } presenter;
  setMessageBoxPresenter(&presenter);
  std::atomic<int> answer{0};
  uint32_t verify = 0;
  std::thread worker([&] {
    MessageBoxRequest request;
    answer = showMessageBox(nullptr, u"From a worker", u"t", 0x4, nullptr, &request);
    verify = request.verifyState;
  });
  while (answer == 0) QApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  setMessageBoxPresenter(nullptr);
  EXPECT_EQ(answer, 7);
  EXPECT_EQ(verify, 1u);
  EXPECT_EQ(presenter.shownOn, qApp->thread());
}

TEST_F(TaskDialogTest, AFailingShellOpenShowsItsBoxThroughOurMessageBox) {
  RecordingPresenter presenter;
  TaskDialogShellMessageBox box;
  setShellMessageBox(&box);
  EXPECT_FALSE(openDocumentWithShell(0, u"gopher://old.example", 0));
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Error: Could Not Open Document");
  EXPECT_EQ(presenter.boxes[0].type, 0x10010u);
  EXPECT_NE(presenter.boxes[0].content.find(u"gopher://old.example"), std::u16string::npos);
}

}  // namespace
}  // namespace orvane::test
