// The target properties dialog: its pages by target kind, a new crawled URL target, the limit-to
// check before OK, the list, POST and credential fields as OK stores them, the two numbers (bad
// ones keep the dialog open with nothing applied), the masked password, and Cancel after the list
// editors.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <map>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/messagebox.h"
#include "batch/batchtarget.h"
#include "batch/ui/listeditordialog.h"
#include "batch/ui/targetpropertiesdialog.h"
#include "document/webrequest.h"
#include "tests/app/appfakes.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/support/modaldialogs.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

using Target = BatchTarget;

class TargetPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    form = std::make_unique<TargetPropertiesDialog>(nullptr);
  }
  void TearDown() override {
    form.reset();
    QLocale::setDefault(QLocale::c());
  }
  Target* make(const char16_t* text, uint32_t kind) {
    targets.push_back(std::make_unique<Target>(nullptr));
    Target* t = targets.back().get();
    t->text.setString(text);
    t->flags |= kind;
    if (kind & Target::kUrl) t->requestOptions = std::make_unique<WebRequest>();
    return t;
  }
  void show(Target* t, uint32_t request = 0) {
    form->editedTarget = t;
    form->showRequest = request;
    form->setResult(0);
    form->onShown();
  }
  bool visible(QWidget* page) { return form->PageControl->isTabVisible(form->PageControl->indexOf(page)); }

  ScopedXdgHome home;
  std::unique_ptr<EditorApplication> app;
  std::vector<std::unique_ptr<Target>> targets;
  std::unique_ptr<TargetPropertiesDialog> form;
};

TEST_F(TargetPropertiesTest, PagesByKindAndANewCrawledUrl) {
  struct Kind {
    uint32_t flags;
    bool folder, url, age;
  };
  for (const Kind& k : std::vector<Kind>{{Target::kFile, false, false, false},
                                         {Target::kFolder, true, false, true},
                                         {Target::kUrl, false, true, false},
                                         {0, false, false, false}}) {
    show(make(u"/x", k.flags));
    EXPECT_EQ(visible(form->FolderSheet), k.folder) << k.flags;
    EXPECT_EQ(visible(form->URLSheet), k.url) << k.flags;
    EXPECT_EQ(visible(form->LimitAgeSheet), k.age) << k.flags;
    EXPECT_TRUE(visible(form->FollowLinksSheet));
    EXPECT_EQ(form->PageControl->currentWidget(), form->GeneralSheet);
  }
  Target* url = make(u"https://site.example/dir/page.html", Target::kUrl);
  show(url, TargetPropertiesDialog::kOpenFollowLinks | TargetPropertiesDialog::kFollowLinksOn);
  EXPECT_EQ(form->PageControl->currentWidget(), form->FollowLinksSheet);
  EXPECT_TRUE(form->FollowLinksCheckBox->isChecked());
  EXPECT_TRUE(form->DepthEdit->isEnabled());
  EXPECT_EQ(form->LimitToEdit->text(), "*://site.example/dir/");
  EXPECT_EQ(form->showRequest, 0u);
  EXPECT_EQ(form->windowTitle(), "Target Properties for https://site.example/dir/page.html");
  EXPECT_EQ(form->PostDataEdit->text(), "(none)");
  EXPECT_EQ(form->PasswordEdit->echoMode(), QLineEdit::Password);
  // A cleared limit-to text comes back when the box is checked again.
  form->LimitToEdit->clear();
  form->FollowLinksCheckBox->setChecked(false);
  EXPECT_FALSE(form->LimitToEdit->isEnabled());
  form->FollowLinksCheckBox->setChecked(true);
  EXPECT_EQ(form->LimitToEdit->text(), "*://site.example/dir/");
}

TEST_F(TargetPropertiesTest, TheLimitToCheckBeforeOK) {
  // No, and the box backed out of (Cancel, as a box that went away answers), go back to the field.
  ScriptedPresenter boxes(mb::kIdNo);
  struct Case {
    const char16_t* target;
    QString limit;
    bool asks;
  };
  const std::vector<Case> cases = {{u"http://Site.example/a/b.html", "HTTP://site.EXAMPLE/a/", false},
                                   {u"http://site.example/a", "http://site.example/a/", false},
                                   {u"http://site.example/a", "*://site.example/", false},
                                   {u"http://site.example/a", "http://other.example/", true},
                                   {u"http://site.example/a", "", false}};
  for (int answer : {mb::kIdNo, mb::kIdCancel}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.limit.toStdString() + " answered " + std::to_string(answer));
      boxes.fallback = answer;
      Target* t = make(c.target, Target::kUrl);
      show(t);
      form->FollowLinksCheckBox->setChecked(true);
      form->LimitToEdit->setText(c.limit);
      form->NeverValidateCheckBox->setChecked(true);
      boxes.reset();
      form->OKBtnClick();
      EXPECT_EQ(boxes.boxes.size(), c.asks ? 1u : 0u);
      EXPECT_EQ(form->result() == QDialog::Accepted, !c.asks);
      EXPECT_EQ(bool(t->flags & Target::kNeverValidate), !c.asks);
      if (c.asks) {
        EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Continue?");
        EXPECT_EQ(boxes.boxes[0].instruction, u"The 'limit to' text may be wrong. Continue anyway?");
        EXPECT_EQ(form->PageControl->currentWidget(), form->FollowLinksSheet);
      }
    }
  }
  // A file target is never checked.
  Target* file = make(u"/srv/a.html", Target::kFile);
  show(file);
  form->LimitToEdit->setText("http://elsewhere/");
  boxes.reset();
  form->OKBtnClick();
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TargetPropertiesTest, FieldsStoredAtOK) {
  Target* t = make(u"http://site.example/", Target::kUrl | Target::kFollowLinks);
  t->requestOptions->setUserAgent(u"Agent/1");
  t->requestOptions->setCredentials(u"ann", u"Secret");
  t->requestOptions->flags |= WebRequest::kHasCredentials;
  t->requestOptions->setSendStream(u"a=1");
  show(t);
  EXPECT_EQ(form->ExtensionsEdit->text(), "(default)");
  // Lists: "(default)" stays none, "" an own empty list, "(DEFAULT)" over none is no change.
  form->Extensions_NoFollowEdit->setText("");
  form->MIMETypesEdit->setText("(DEFAULT)");
  form->AgentEdit->setText("AGENT/1");           // case only: not stored
  form->UsernameEdit->setText("Ann");            // case only: stored
  form->PasswordEdit->setText("secret");         // case only: stored
  form->PostDataEdit->setText("");               // an empty body
  form->DepthEdit->setText("-5");
  form->OKBtnClick();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_TRUE(form->targetChanged);
  EXPECT_EQ(t->followExtensions, nullptr);
  ASSERT_NE(t->noFollowExtensions, nullptr);
  EXPECT_EQ(t->noFollowExtensions->toU16String(), u"");
  EXPECT_EQ(t->mimeTypes, nullptr);
  EXPECT_EQ(t->requestOptions->agentText(), u"Agent/1");
  EXPECT_EQ(t->requestOptions->userName().toU16String(), u"Ann");
  EXPECT_EQ(t->requestOptions->password().toU16String(), u"secret");
  ASSERT_NE(t->requestOptions->sendStream, nullptr);
  EXPECT_EQ(t->requestOptions->sendStream->toU16String(), u"");
  EXPECT_EQ(t->depthLimit, -1);

  // Over an own list, "(default)" removes it; typed "(none)" removes the body; the box cleared
  // keeps the credentials and clears only the P flag.
  show(t);
  form->Extensions_NoFollowEdit->setText("(default)");
  form->PostDataEdit->setText("(none)");
  form->UseUPCheckBox->setChecked(false);
  EXPECT_FALSE(form->UsernameEdit->isEnabled());
  form->UsernameEdit->setText("changed");
  form->OKBtnClick();
  EXPECT_EQ(t->noFollowExtensions, nullptr);
  EXPECT_EQ(t->requestOptions->sendStream, nullptr);
  EXPECT_EQ(t->requestOptions->userName().toU16String(), u"Ann");
  EXPECT_FALSE(t->requestOptions->flags & WebRequest::kHasCredentials);

  // Nothing changed: not marked.
  show(t);
  EXPECT_EQ(form->PostDataEdit->text(), "(none)");
  form->OKBtnClick();
  EXPECT_FALSE(form->targetChanged);
}

TEST_F(TargetPropertiesTest, NumbersInTheLocaleAndBadNumbersKeepTheDialogOpen) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Target* folder = make(u"/srv/site", Target::kFolder | Target::kFollowLinks);
  folder->daysLimit = 0.5;
  show(folder);
  EXPECT_EQ(form->DaysLimitEdit->text(), "0,5");
  form->DaysLimitEdit->setText("1,25");
  form->OKBtnClick();
  EXPECT_DOUBLE_EQ(folder->daysLimit, 1.25);

  ScriptedPresenter boxes;
  struct Case {
    QLineEdit* TargetPropertiesDialog::*field;
    QWidget* TargetPropertiesDialog::*page;
  };
  for (const Case& c : std::vector<Case>{{&TargetPropertiesDialog::DaysLimitEdit, &TargetPropertiesDialog::LimitAgeSheet},
                                         {&TargetPropertiesDialog::DepthEdit, &TargetPropertiesDialog::FollowLinksSheet}}) {
    show(folder);
    form->ProcessTargetCheckBox->setChecked(false);
    (form.get()->*c.field)->setText("abc");
    boxes.reset();
    form->OKBtnClick();
    EXPECT_NE(form->result(), QDialog::Accepted);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].content.find(u"\"abc\""), std::u16string::npos);
    EXPECT_EQ(form->PageControl->currentWidget(), form.get()->*c.page);
    EXPECT_TRUE(folder->flags & Target::kProcess);  // nothing applied
  }
}

TEST_F(TargetPropertiesTest, CancelAfterBothListEditors) {
  Target* t = make(u"http://site.example/", Target::kUrl | Target::kFollowLinks);
  t->requestOptions->setSendStream(u"a=1&b=2");
  show(t);
  QStringList shown;
  whenDialogOpens("QZListEditorForm", [&](QDialog* d) {
    auto* editor = static_cast<ListEditorDialog*>(d);
    shown = editor->listEdit->toPlainText().split('\n');
    editor->listEdit->setPlainText("z=9");
    editor->OKBtn->click();
  });
  form->PostDataEditButtonClick();
  EXPECT_EQ(shown, QStringList({"a=1", "b=2"}));
  EXPECT_EQ(form->PostDataEdit->text(), "z=9");
  whenDialogOpens("QZListEditorForm", [&](QDialog* d) {
    auto* editor = static_cast<ListEditorDialog*>(d);
    shown = editor->listEdit->toPlainText().split('\n');
    editor->listEdit->setPlainText("text/html\n text/css ");
    editor->OKBtn->click();
  });
  form->MIMETypesEditButtonClick();
  EXPECT_EQ(shown, QStringList({"(default)"}));
  EXPECT_EQ(form->MIMETypesEdit->text(), "text/html,text/css");
  form->CancelBtn->click();
  EXPECT_EQ(t->requestOptions->sendStream->toU16String(), u"a=1&b=2");
  EXPECT_EQ(t->mimeTypes, nullptr);
}

TEST_F(TargetPropertiesTest, AccessKeysUniquePerPage) {
  for (QWidget* page : {form->GeneralSheet, form->FolderSheet, form->URLSheet, form->FollowLinksSheet,
                        form->LimitAgeSheet}) {
    std::map<QChar, QString> keys;
    QStringList captions;
    for (auto* b : page->findChildren<QAbstractButton*>()) captions << b->text();
    for (auto* l : page->findChildren<QLabel*>()) captions << l->text();
    for (auto* b : {form->OKBtn, form->CancelBtn, form->HelpBtn}) captions << b->text();
    for (const QString& caption : captions) {
      const int at = caption.indexOf('&');
      if (at < 0 || at + 1 >= caption.size()) continue;
      EXPECT_TRUE(keys.emplace(caption[at + 1].toUpper(), caption).second)
          << page->objectName().toStdString() << ": " << caption.toStdString();
    }
  }
}

}  // namespace
}  // namespace orvane::test
