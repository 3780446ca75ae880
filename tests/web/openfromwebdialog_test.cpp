// The Open From the Web dialog: File > Open from the Web in the real main window down to the opened
// tab (the fixture server on 127.0.0.1), and the dialog's rules on its own: the address, the
// placeholders, the modes, password security, the option items, deletion and the quick help.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <set>
#include <string>

#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/tips.h"
#include "batch/ui/listeditordialog.h"
#include "document/document.h"
#include "editor/mainwindow.h"
#include "editor/webdownloads.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/modaldialogs.h"
#include "tests/support/screenshot.h"
#include "tests/web/webserversuite.h"
#include "web/openfromwebdialog.h"
#include <QPlainTextEdit>
#include "app/editorapplication.h"
#include "platform/registry.h"
#include "web/downloadprogresswindow.h"
#include "web/openfromwebhistories.h"

namespace orvane::test {
namespace {

std::string first(const StringArrayStoreW& history) {
  return history.inarray && history.items[0] ? narrow(history.items[0]->text.view()) : "<empty>";
}
bool holds(const StringArrayStoreW& history, std::u16string_view text) {
  for (uint32_t i = 0; i < history.inarray; ++i)
    if (history.items[i] && history.items[i]->text.view() == text) return true;
  return false;
}

class OpenFromWebDialogTest : public WebServerWindowSuite {
 protected:
  void SetUp() override {
    boxes.reset();
    settings = appSettings();
    ASSERT_NE(settings, nullptr);
    settings->Flags3 &= ~EditorSettings::kPasswordSecurity;
    settings->Flags5 |= 0x100000;
    settings->Flags4 |= 0x20000000;
    started->engine->forgetAnswers("QELGetInteger5EZW", 25013);
    started->engine->answer("QELGetInteger5EZW", 25013, 0);
  }
  // A dialog in the given mode, shown (not modally) so that its show handler ran.
  std::unique_ptr<OpenFromWebDialog> dialog(uint32_t mode) {
    auto form = std::make_unique<OpenFromWebDialog>(window);
    form->modeFlags = mode;
    form->show();
    return form;
  }

  EditorSettings* settings = nullptr;
  ScriptedPresenter boxes;
};

TEST_F(OpenFromWebDialogTest, FileOpenFromTheWebDownloadsTheRequestIntoANewTab) {
  QAction* command = window->findChild<QAction*>(QStringLiteral("FileOpenFromTheWeb"));
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->isEnabled());
  const std::u16string address = server->url("/utf8page");
  const int before = window->tabCount(window->firstTabControl());
  whenDialogOpens(QStringLiteral("OpenFromWebForm"), [&](QDialog* shown) {
    auto* form = qobject_cast<OpenFromWebDialog*>(shown);
    ASSERT_NE(form, nullptr);
    form->URLCombo->setEditText(QString::fromStdU16String(address));
    form->AgentCombo->setEditText(QStringLiteral("Tester/1"));
    form->LangCombo->setEditText(QStringLiteral("de"));
    form->PostDataCombo->setEditText(QStringLiteral("(none)"));
    saveScreenshot(form, "web_open_from_the_web_dialog");
    // Opened upwards, so that the picture of the dialog holds it.
    QMenu* menu = form->OpenFromWebOptionsSubmenu;
    menu->popup(form->ValOptionsToolbar->mapToGlobal(QPoint(0, -menu->sizeHint().height())));
    QCoreApplication::processEvents();
    saveScreenshotImage(windowWithMenu(form, form->OpenFromWebOptionsSubmenu), "web_open_from_the_web_options");
    // No caption or access key twice in the menu.
    std::set<QString> captions;
    for (QAction* a : form->OpenFromWebOptionsSubmenu->actions())
      if (!a->isSeparator()) EXPECT_TRUE(captions.insert(a->text()).second) << a->text().toStdString();
    form->OpenFromWebOptionsSubmenu->hide();
    form->OKBtn->click();
  });
  command->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->tabCount(window->firstTabControl()) > before; }, 20000));
  EXPECT_EQ(first(settings->OpenFromWeb), narrow(address));
  EXPECT_EQ(first(settings->OpenFromWebAgents), "Tester/1");
  EXPECT_EQ(first(settings->OpenFromWebAcceptLanguages), "de");
  const std::string seen = server->requests().back();
  EXPECT_NE(seen.find("\"agent\": \"Tester/1\""), std::string::npos) << seen;
  EXPECT_NE(seen.find("\"language\": \"de\""), std::string::npos) << seen;
  EXPECT_NE(seen.find("\"method\": \"GET\""), std::string::npos) << seen;
  Document* document = documentWindowServices()->currentDocument();
  ASSERT_NE(document, nullptr);
  ASSERT_NE(document->webOptions, nullptr);
  EXPECT_EQ(narrow(document->webOptions->url.view()), narrow(address));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* progress = qobject_cast<DownloadProgressWindow*>(w)) progress->close();
}

// The POST data's Edit button through File > Open from the Web: the program's list editor shows the
// body one pair a line and hands the edited body back; an emptied list comes back as "(none)".
TEST_F(OpenFromWebDialogTest, PostDataEditedInTheListEditor) {
  setPostDataListEditor({});
  {
    auto form = dialog(OpenFromWebDialog::kEditorMode);
    EXPECT_FALSE(form->PostDataEditButton->isEnabled());
    EXPECT_FALSE(form->PostDataEditButton->toolTip().isEmpty());
  }
  installListEditor();
  QAction* command = window->findChild<QAction*>(QStringLiteral("FileOpenFromTheWeb"));
  ASSERT_NE(command, nullptr);
  QStringList shown, shownAgain;
  QString afterFirst, afterSecond;
  whenDialogOpens(QStringLiteral("OpenFromWebForm"), [&](QDialog* opened) {
    auto* form = qobject_cast<OpenFromWebDialog*>(opened);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->PostDataEditButton->isEnabled());
    form->PostDataCombo->setEditText(QStringLiteral("a=1&b=2"));
    whenDialogOpens(QStringLiteral("QZListEditorForm"), [&](QDialog* d) {
      auto* editor = static_cast<ListEditorDialog*>(d);
      shown = editor->listEdit->toPlainText().split('\n');
      editor->listEdit->setPlainText(QStringLiteral("a=1\nb=x y"));
      editor->OKBtn->click();
    });
    form->PostDataEditButton->click();
    afterFirst = form->PostDataCombo->currentText();
    whenDialogOpens(QStringLiteral("QZListEditorForm"), [&](QDialog* d) {
      auto* editor = static_cast<ListEditorDialog*>(d);
      shownAgain = editor->listEdit->toPlainText().split('\n');
      editor->listEdit->clear();
      editor->OKBtn->click();
    });
    form->PostDataEditButton->click();
    afterSecond = form->PostDataCombo->currentText();
    EXPECT_EQ(form->postDataEditor->parent(), form);
    form->CancelBtn->click();
  });
  command->trigger();
  EXPECT_EQ(shown, QStringList({"a=1", "b=2"}));
  EXPECT_EQ(afterFirst, "a=1&b=x%20y");
  EXPECT_EQ(shownAgain, QStringList({"a=1", "b=x y"}));
  EXPECT_EQ(afterSecond, "(none)");
}

TEST_F(OpenFromWebDialogTest, FieldsBecomeTheRequestAndTheHistories) {
  struct Case {
    std::string what;
    QString url, agent, post, language;
    std::string urlAfter, agentStored, postStored;
    std::u16string agentSent;
    int post_;  // 0 GET, 1 POST with the text below
    std::u16string body;
  };
  const Case cases[] = {
      {"blanks, no scheme", "  example.org/x  ", "A/1", "", "", "http://example.org/x", "A/1", "(none)", u"A/1", 1, u""},
      {"HTTPS in capitals", "HTTPS://a.example/", "A/1", "(none)", "", "HTTPS://a.example/", "A/1", "(none)", u"A/1", 0, u""},
      {"host beginning http", "httpbin.org", "", "(None)", "", "httpbin.org", "(not specified)", "(None)", u"", 1,
       u"(None)"},
      {"white space alone", "   ", "(NOT SPECIFIED)", "a=1", "", "http://", "(NOT SPECIFIED)", "a=1", u"", 1, u"a=1"},
  };
  for (const Case& c : cases) {
    auto form = dialog(OpenFromWebDialog::kEditorMode);
    form->URLCombo->setEditText(c.url);
    form->AgentCombo->setEditText(c.agent);
    form->PostDataCombo->setEditText(c.post);
    form->LangCombo->setEditText(c.language);
    form->OKBtnClick();
    EXPECT_EQ(form->result(), QDialog::Accepted) << c.what;
    EXPECT_EQ(form->URLCombo->currentText().toStdString(), c.urlAfter) << c.what;
    EXPECT_EQ(first(settings->OpenFromWeb), c.urlAfter) << c.what;
    EXPECT_EQ(first(settings->OpenFromWebAgents), c.agentStored) << c.what;
    EXPECT_EQ(first(settings->OpenFromWebPOSTData), c.postStored) << c.what;
    EXPECT_EQ(first(settings->OpenFromWebAcceptLanguages), "(not specified)") << c.what;
    auto request = form->createRequestOptions();
    EXPECT_EQ(narrow(request->url.view()), c.urlAfter) << c.what;
    EXPECT_EQ(request->agentText(), c.agentSent) << c.what;
    EXPECT_TRUE(request->acceptLanguage.isEmpty()) << c.what;
    EXPECT_EQ(request->sendStream != nullptr, c.post_ == 1) << c.what;
    if (request->sendStream) EXPECT_EQ(request->sendStream->view(), c.body) << c.what;
    EXPECT_FALSE(request->flags & WebRequest::kNoCookies) << c.what;
    EXPECT_FALSE(request->flags & WebRequest::kHttp10) << c.what;
  }
}

TEST_F(OpenFromWebDialogTest, ModesCookiesAndCredentials) {
  settings->Flags5 &= ~0x100000;  // cookies off
  {
    auto form = dialog(OpenFromWebDialog::kBatchWizardMode);
    EXPECT_EQ(form->windowTitle().toStdString(), "Enter URL Target to Add");
    EXPECT_EQ(form->OKBtn->text().toStdString(), "Continue");
    EXPECT_FALSE(form->OpenFromWebEnableCookies->isVisible());
    EXPECT_FALSE(form->OpenFromWebCloseProgressWhenDone->isVisible());
    form->URLCombo->setEditText(QStringLiteral("http://a.example/"));
    form->UseUPCheckBox->setChecked(false);
    form->UsernameCombo->setEditText(QStringLiteral("ann"));
    form->PasswordCombo->setEditText(QStringLiteral("pw"));
    form->OKBtnClick();
    auto request = form->createRequestOptions();
    EXPECT_FALSE(request->flags & WebRequest::kNoCookies);
    EXPECT_FALSE(request->flags & WebRequest::kHasCredentials);
    EXPECT_EQ(request->userName().view(), u"ann");  // in the request whatever the box says
    EXPECT_EQ(request->password().view(), u"pw");
  }
  {
    auto form = dialog(OpenFromWebDialog::kEditorMode);
    form->URLCombo->setEditText(QStringLiteral("http://a.example/"));
    form->HTTP11CheckBox->setChecked(false);
    form->OKBtnClick();
    auto request = form->createRequestOptions();
    EXPECT_TRUE(request->flags & WebRequest::kNoCookies);
    EXPECT_TRUE(request->flags & WebRequest::kHttp10);
  }
  settings->Flags3 |= EditorSettings::kPasswordSecurity;
  {
    auto form = dialog(OpenFromWebDialog::kEditorMode);
    EXPECT_TRUE(form->PasswordEdit->isVisible());
    EXPECT_FALSE(form->PasswordCombo->isVisible());
    EXPECT_TRUE(form->modeFlags & OpenFromWebDialog::kPasswordSecurity);
    form->URLCombo->setEditText(QStringLiteral("http://a.example/"));
    form->UseUPCheckBox->setChecked(true);
    form->UsernameCombo->setEditText(QStringLiteral("bob"));
    form->PasswordEdit->setText(QStringLiteral("typed-secret"));
    form->OKBtnClick();
    auto request = form->createRequestOptions();
    EXPECT_EQ(request->password().view(), u"typed-secret");
    EXPECT_TRUE(request->flags & WebRequest::kHasCredentials);
    EXPECT_FALSE(holds(settings->OpenFromWebPasswords, u"typed-secret"));
    EXPECT_EQ(first(settings->OpenFromWebUsernames), "bob");
  }
  settings->Flags3 &= ~EditorSettings::kPasswordSecurity;
  {
    // A remembered password is never shown in the clear.
    auto form = dialog(OpenFromWebDialog::kEditorMode);
    EXPECT_EQ(form->PasswordCombo->lineEdit()->echoMode(), QLineEdit::Password);
  }
}

TEST_F(OpenFromWebDialogTest, AnEmptyAddressKeepsTheDialogOpenAndSavesNothing) {
  auto form = dialog(OpenFromWebDialog::kEditorMode);
  const std::string before = first(settings->OpenFromWebAgents);
  form->URLCombo->setEditText(QString());
  form->AgentCombo->setEditText(QStringLiteral("Never/1"));
  form->OKBtnClick();
  EXPECT_NE(form->result(), QDialog::Accepted);
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].instruction), "URL needed.");
  EXPECT_EQ(narrow(boxes.boxes[0].content), "Please enter a URL.");
  EXPECT_EQ(narrow(boxes.boxes[0].caption), "Orvane: Enter URL");
  EXPECT_EQ(first(settings->OpenFromWebAgents), before);
}

TEST_F(OpenFromWebDialogTest, ARefusedHistoryEntryAndAMissingPasswordFieldAreReported) {
  // A history that refuses the new entry (its slots cannot be cut back to its maximum): the box,
  // and OK still closes the dialog with the request.
  auto form = dialog(OpenFromWebDialog::kEditorMode);
  StringArrayStoreW& agents = settings->OpenFromWebAgents;
  const int32_t maxCount = agents.maxCount;
  agents.indexedMode = true;
  agents.updateArrayLength(agents.inarray + 40);
  agents.maxCount = int32_t(agents.inarray) + 1;
  form->URLCombo->setEditText(QStringLiteral("http://127.0.0.1:9/refused"));
  form->AgentCombo->setEditText(QStringLiteral("Refused/1.0"));
  form->OKBtnClick();
  agents.indexedMode = false;
  agents.maxCount = maxCount;
  agents.shrinkArrayLength();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].content), "addString() Error");
  EXPECT_EQ(narrow(boxes.boxes[0].caption), "Orvane: Error");
  EXPECT_EQ(narrow(form->createRequestOptions()->url.view()), "http://127.0.0.1:9/refused");

  // Neither password field showing: "Error 2004011400", the request goes without a password.
  boxes.reset();
  auto hidden = dialog(OpenFromWebDialog::kEditorMode);
  hidden->URLCombo->setEditText(QStringLiteral("http://127.0.0.1:9/"));
  hidden->PasswordCombo->setEditText(QStringLiteral("secret"));
  hidden->PasswordCombo->setVisible(false);
  hidden->PasswordEdit->setVisible(false);
  const std::unique_ptr<WebRequest> request = hidden->createRequestOptions();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].content), "Error 2004011400");
  EXPECT_EQ(narrow(boxes.boxes[0].caption), "Orvane: Error 2004011400");
  EXPECT_EQ(boxes.boxes[0].type, unsigned(mb::kErrorBox));
  EXPECT_TRUE(request->password().isEmpty());
}

TEST_F(OpenFromWebDialogTest, TheEngineStatesDialogParentBecomesTheParent) {
  QWidget other;
  appEngineState()->nextDialogParent = &other;
  {
    OpenFromWebDialog form(window);
    EXPECT_EQ(form.parentWidget(), &other);
  }
  appEngineState()->nextDialogParent = nullptr;
  OpenFromWebDialog form(window);
  EXPECT_EQ(form.parentWidget(), window);
}

TEST_F(OpenFromWebDialogTest, OptionItemsChangeOnlyTheSettings) {
  auto form = dialog(OpenFromWebDialog::kEditorMode);
  const bool boxBefore = form->HTTP11CheckBox->isChecked();
  form->OpenFromWebOptionsSubmenuPopup();
  EXPECT_TRUE(form->OpenFromWebDefaultToHTTP11->isChecked());
  form->OpenFromWebDefaultToHTTP11->trigger();  // unchecks
  EXPECT_FALSE(settings->Flags4 & 0x20000000);
  EXPECT_EQ(form->HTTP11CheckBox->isChecked(), boxBefore);
  EXPECT_FALSE(dialog(OpenFromWebDialog::kEditorMode)->HTTP11CheckBox->isChecked());
  form->OpenFromWebDefaultToHTTP11->trigger();
  EXPECT_TRUE(settings->Flags4 & 0x20000000);
  const uint32_t flags4 = settings->Flags4;
  form->OpenFromWebCloseProgressWhenDone->trigger();
  EXPECT_EQ(settings->Flags4, flags4 ^ 0x8);
  form->OpenFromWebCloseProgressWhenDone->trigger();
  form->OpenFromWebEnableCookies->trigger();
  EXPECT_FALSE(settings->Flags5 & 0x100000);
  form->OpenFromWebEnableCookies->trigger();
}

TEST_F(OpenFromWebDialogTest, DeleteAnsweredNoThenYes) {
  auto form = dialog(OpenFromWebDialog::kEditorMode);
  StrStoreW user(u"kept-user");
  settings->OpenFromWebUsernames.addStringEx2(&user, StringArrayStoreW::kPtrStore, nullptr, 0x107);
  boxes.reset({mb::kIdNo});
  form->DeleteFromRegistryBtnClick();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].instruction), "Delete usernames and passwords from registry?");
  EXPECT_EQ(boxes.boxes[0].type, 0x10024u);
  EXPECT_TRUE(holds(settings->OpenFromWebUsernames, u"kept-user"));
  boxes.reset({mb::kIdYes, mb::kIdOk});
  form->DeleteFromRegistryBtnClick();
  EXPECT_EQ(settings->OpenFromWebUsernames.inarray, 0u);
  EXPECT_EQ(settings->OpenFromWebPasswords.inarray, 0u);
  EXPECT_EQ(form->UsernameCombo->count(), 0);
}

TEST_F(OpenFromWebDialogTest, QuickHelpBoxes) {
  auto form = dialog(OpenFromWebDialog::kEditorMode);
  form->NewAgentHelpButton->click();
  form->LangHelpButton->click();
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(narrow(boxes.boxes[0].instruction), "About the 'Agent' header...");
  EXPECT_EQ(narrow(boxes.boxes[0].caption), "Orvane: Agent Quick Help");
  EXPECT_EQ(narrow(boxes.boxes[0].footer),
            "If the web server doesn't care which agent is used (this is common), then the 'Agent' value should not "
            "matter. Use \"(not specified)\" to NOT set an agent.");
  EXPECT_NE(narrow(boxes.boxes[0].content).find("Opera 9.62: \"Opera/9.62 (Windows NT 5.1; U; de) Presto/2.1.1\""),
            std::string::npos);
  EXPECT_EQ(boxes.boxes[0].type, 0x10040u);
  EXPECT_EQ(narrow(boxes.boxes[1].instruction), "About the 'Accept-Language' header...");
  EXPECT_EQ(narrow(boxes.boxes[1].caption), "Orvane: Accept-Language Quick Help");
  EXPECT_NE(narrow(boxes.boxes[1].content).find("en-us, en = English (United States) then English\nes = Spanish"),
            std::string::npos);
  EXPECT_EQ(narrow(boxes.boxes[1].footer).rfind("If the web server doesn't care which language", 0), 0u);
}

TEST_F(OpenFromWebDialogTest, TheSecurityTipOnlyInBatchWizardUseWhileItsBitIsSet) {
  settings->TipFlags |= 0x8000000;
  int tips = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && !qobject_cast<OpenFromWebDialog*>(modal)) {
      ++tips;
      modal->close();
    }
  });
  closer.start(20);
  for (uint32_t mode : {OpenFromWebDialog::kEditorMode, OpenFromWebDialog::kBatchWizardMode}) {
    auto form = dialog(mode);
    form->URLCombo->setEditText(QStringLiteral("http://a.example/"));
    form->UseUPCheckBox->setChecked(true);
    form->UsernameCombo->setEditText(QString());
    form->OKBtnClick();
  }
  EXPECT_EQ(tips, 1);
  destroyTipWindow();
}

}  // namespace
}  // namespace orvane::test

namespace orvane::test {
namespace {

int storeWrites = 0;

// OK shifts every history by one entry; the settings store is written once for all of them, not
// once per stored value (each write locks, rewrites and flushes the whole store, which on a busy
// disk kept the window waiting long before the download started).
TEST_F(OpenFromWebDialogTest, OKWritesTheSettingsStoreOnce) {
  auto form = dialog(OpenFromWebDialog::kEditorMode);
  form->URLCombo->setEditText(QStringLiteral("http://127.0.0.1:9/one-write"));
  form->AgentCombo->setEditText(QStringLiteral("OneWrite/1.0"));
  form->PostDataCombo->setEditText(QStringLiteral("a=1"));
  form->UseUPCheckBox->setChecked(true);
  form->UsernameCombo->setEditText(QStringLiteral("someone"));
  storeWrites = 0;
  orvane::platform::setRegistryCommitHookForTesting([](const std::string&) { ++storeWrites; });
  form->OKBtnClick();
  orvane::platform::setRegistryCommitHookForTesting(nullptr);
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(storeWrites, 1);
  // What was written is what the next start reads.
  StringArrayStoreW reread;
  reread.maxCount = settings->OpenFromWeb.maxCount;
  reread.loadFromRegistry(editorApplication->registry, HKEY_CURRENT_USER, webHistoryKey(WebHistory::Addresses), -1, 0);
  EXPECT_EQ(first(reread), "http://127.0.0.1:9/one-write");
  EXPECT_EQ(first(settings->OpenFromWebAgents), "OneWrite/1.0");
}

}  // namespace
}  // namespace orvane::test
