// The engine's own windows, driven offscreen from timers, and its display requests: the answers of every
// dialog in each dialog mode, what OK changes and stores, the lock file held while an engine window is
// open, the program flags' export and import, and which targets 35001 and 35002 open.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <set>
#include <thread>

#include "tests/app/widgettestapp.h"
#include "tests/engine/engine_binder.h"
#include "tests/engine/run_support.h"
#include "tests/support/screenshot.h"

namespace orvane::test {

// Stands in for the desktop's handlers: records what would have been opened, and on which thread.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> urls;
  bool allOnGuiThread = true;
 public Q_SLOTS:
  void open(const QUrl& url) {
    urls.push_back(url);
    allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
  }
};

namespace {

// Runs `step` on the next modal window once it is shown; steps chain by calling whenShown again.
void whenShown(std::function<void(QWidget*)> step) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    step(w);
  });
  timer->start();
}

void pressButton(QWidget* w, const QString& text) {
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
    if (b->text().remove(QLatin1Char('&')) == text) {
      b->click();
      return;
    }
  ADD_FAILURE() << "no button " << text.toStdString();
  if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
}

void pressOk(QWidget* w) { pressButton(w, QStringLiteral("OK")); }
void reject(QWidget* w) { static_cast<QDialog*>(w)->reject(); }

QString boxText(QWidget* w) {
  auto* box = qobject_cast<QMessageBox*>(w);
  return box ? box->text() : QString();
}

QString currentTab(QWidget* w) {
  auto* tabs = w->findChild<QTabWidget*>();
  return tabs ? tabs->tabText(tabs->currentIndex()) : QString();
}

// True when another open file description cannot take the engine-windows lock.
bool windowLockHeld() {
  const int fd = ::open(qel::engineWindowLockPath().c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// Counts and closes any modal window: in dialog modes 1 and 2 none may appear.
class ModalWatch {
 public:
  ModalWatch() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        ++shown;
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
      }
    });
    timer_.start();
  }
  int shown = 0;

 private:
  QTimer timer_;
};

struct FakeSpeller {
  std::vector<std::u16string> dictionaries{u"English (US)", u"Medical"};
  std::vector<std::pair<int32_t, std::u16string>> calls;
  std::u16string name;
} speller;

intptr_t spellCallback(const char16_t* text, int32_t code) {
  const std::u16string t = text ? text : u"";
  speller.calls.emplace_back(code, t);
  auto& d = speller.dictionaries;
  switch (code) {
    case 0x400: return static_cast<intptr_t>(d.size());
    case 0x800: d.push_back(t); return static_cast<intptr_t>(d.size() - 1);
    case 0x1000: {
      const auto it = std::find(d.begin(), d.end(), t);
      if (it == d.end()) return -1;
      const intptr_t index = it - d.begin();
      d.erase(it);
      return index;
    }
    case 0x2000: return std::find(d.begin(), d.end(), t) != d.end() ? 1 : 0;
    default: return 0;
  }
}

const char16_t* dictionaryCallback(int32_t code, int32_t index) {
  if (code != 1 || index < 0 || static_cast<size_t>(index) >= speller.dictionaries.size()) return nullptr;
  speller.name = speller.dictionaries[static_cast<size_t>(index)];
  return speller.name.c_str();
}

class EngineDialogs : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (const char* scheme : {"http", "https", "mailto", "file"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
  }
  void TearDown() override {
    for (const char* scheme : {"http", "https", "mailto", "file"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    EngineTest::TearDown();
  }
  void processUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done() && std::chrono::steady_clock::now() < limit) {
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  int32_t tidyJob() {
    return documentJob(e, {u"<!DOCTYPE html>", u"<html><head><title>t</title></head>", u"<body><p>one<p>two</body></html>"}, 12,
                       u"page.html");
  }
  int32_t displayCount() { return e.GetInteger3EZ(qel::kTestDisplayRequests); }
  std::filesystem::path helpDir() { return std::filesystem::path(QEL_TEST_LIBRARY).parent_path() / "qelvalidator-help"; }

  UrlCatcher catcher;
};

TEST_F(EngineDialogs, OptionsWindowOpensOnEachPageAndAnswersZeroWithoutAChange) {
  const int32_t h = editorConfiguration();
  const std::vector<std::pair<int32_t, QString>> pages = {
      {0, "General"},         {1, "General"},        {2, "Proxy"},       {4, "Validator"},
      {8, "Tools"},           {32, "Link checking"}, {64, "Message IDs"}, {128, "Path mapping"},
      {256, "Program flags"}, {512, "Style flags"},  {1024, "Spelling"}};
  for (const auto& [page, title] : pages) {
    bool held = false;
    whenShown([&, title = title, page = page](QWidget* w) {
      EXPECT_EQ(currentTab(w), title) << page;
      held = windowLockHeld();
      saveScreenshot(w, "engine-options-" + std::to_string(page));
      reject(w);
    });
    EXPECT_EQ(e.OpenZarerizuzOptions(0, h, page), 0) << page;
    EXPECT_TRUE(held) << page;
    EXPECT_FALSE(windowLockHeld());
  }
  whenShown(pressOk);  // OK without a change
  EXPECT_EQ(e.OpenZarerizuzOptions(0, h, 4), 0);
  EXPECT_FALSE(std::filesystem::exists(configDir() / "validator.conf"));
}

TEST_F(EngineDialogs, OkStoresTheChangedOptionsAndKeepsThePasswordOutOfTheStore) {
  const int32_t h = editorConfiguration();
  whenShown([](QWidget* w) {
    w->findChild<QRadioButton*>("proxy-own")->setChecked(true);
    w->findChild<QLineEdit*>("proxy-host")->setText("proxy.example");
    w->findChild<QLineEdit*>("proxy-port")->setText("3128");
    auto* password = w->findChild<QLineEdit*>("proxy-password");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    password->setText("s3cret-word");
    pressOk(w);
  });
  EXPECT_EQ(e.OpenZarerizuzOptions(0, h, 2), 1);
  const int32_t later = editorConfiguration();
  EXPECT_EQ(text(e.GetStringW(later, qel::kStrProxyHost)), u"proxy.example");
  EXPECT_EQ(e.GetIntegerEZ(later, qel::kIntProxyMode), 3);
  const std::string store = readFileBytes(configDir() / "options.json");
  EXPECT_EQ(store.find("s3cret-word"), std::string::npos);
  EXPECT_EQ(store.find("\"7007\""), std::string::npos);
}

TEST_F(EngineDialogs, APageWithBadInputKeepsTheWindowOpenAndChangesNothing) {
  const int32_t h = editorConfiguration();
  QString warning;
  whenShown([&](QWidget* w) {
    w->findChild<QPlainTextEdit*>("section-path-mappings")->setPlainText("site = http://localhost/");
    whenShown([&, w](QWidget* box) {
      warning = boxText(box);
      pressOk(box);
      whenShown(reject);  // the options window is still open
      EXPECT_TRUE(w->isVisible());
    });
    pressOk(w);
  });
  EXPECT_EQ(e.OpenZarerizuzOptions(0, h, 128), 0);
  EXPECT_TRUE(warning.contains("absolute folder")) << warning.toStdString();
  EXPECT_TRUE(text(e.GetString5W(qel::kPathWebAddress, u"/site/a.html")).empty());
}

TEST_F(EngineDialogs, ConfigurationEditorPagesAndAChangedProgramFlag) {
  const int32_t h = editorConfiguration();
  for (const auto& [page, title] : std::vector<std::pair<int32_t, QString>>{{0, "Modes"}, {4, "Validator settings"}}) {
    whenShown([&, page = page, title = title](QWidget* w) {
      EXPECT_EQ(currentTab(w), title);
      EXPECT_TRUE(windowLockHeld());
      auto* tabs = w->findChild<QTabWidget*>();
      for (int k = 0; page == 0 && k < tabs->count(); ++k) {
        tabs->setCurrentIndex(k);
        saveScreenshot(w, "engine-configuration-editor-" + std::to_string(k));
      }
      reject(w);
    });
    EXPECT_EQ(e.OpenConfigurationEditor(0, h, page), 0);
  }
  whenShown([](QWidget* w) {
    auto* list = w->findChild<QListWidget*>("program-flags");
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->count(), 0);
    EXPECT_TRUE(list->item(0)->text().startsWith("501"));
    list->item(0)->setCheckState(Qt::Unchecked);
    pressOk(w);
  });
  EXPECT_EQ(e.OpenConfigurationEditor(0, h, 0), 1);
  EXPECT_EQ(e.GetFlag(h, qel::kFlagsProgramFlag, 501), 0);
  EXPECT_EQ(e.GetFlag(editorConfiguration(), qel::kFlagsProgramFlag, 501), 0);  // saved

  // A handle without a loaded configuration has nothing to edit: no window, a failure for the program to report.
  ModalWatch watch;
  EXPECT_LT(e.OpenConfigurationEditor(0, editorConfiguration(false), 0), 0);
  QApplication::processEvents();
  EXPECT_EQ(watch.shown, 0);
}

TEST_F(EngineDialogs, QuestionsAndMessageBoxesAnswerByTheButtonPressed) {
  struct Case {
    const char* what;
    std::function<int32_t()> call;
    QString button;
    int32_t answer;
  };
  const std::vector<Case> cases = {
      {"tidy question yes", [&] { return e.DisplayMessage(0, qel::kMessageTidyQuestion, 0); }, "Yes", 1},
      {"tidy question no", [&] { return e.DisplayMessage(0, qel::kMessageTidyQuestion, 0); }, "No", 0},
      {"about ok", [&] { return e.DisplayMessage(0, qel::kMessageAbout, 1); }, "OK", 0},
      {"about update", [&] { return e.DisplayMessage(0, qel::kMessageAbout, 1); }, "Check for updates", 1},
      {"quick help", [&] { return e.DisplayMessage(0, qel::kMessageQuickHelp, 0); }, "OK", 0},
      {"flag help", [&] { return e.DisplayHelp(0, qel::kHelpProgramFlag, 501, 0); }, "OK", 0},
  };
  for (const Case& c : cases) {
    QString shown;
    whenShown([&](QWidget* w) {
      shown = boxText(w);
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
      }
      std::string name = std::string("engine-") + c.what;
      std::replace(name.begin(), name.end(), ' ', '-');
      saveScreenshot(w, name);
      pressButton(w, c.button);
    });
    EXPECT_EQ(c.call(), c.answer) << c.what;
    if (std::string(c.what) == "flag help") {
      EXPECT_TRUE(shown.contains("no title")) << shown.toStdString();
    }
  }
  EXPECT_EQ(displayCount(), 0);  // shown, not recorded
}

TEST_F(EngineDialogs, ExitPromptAndResetQuestion) {
  const int32_t h = editorConfiguration();
  ASSERT_EQ(e.SetInteger2(h, qel::kMsgEnabled, 77, 0), 0);
  const auto ids = configDir() / "messageids.conf";
  whenShown([](QWidget* w) { pressButton(w, "Cancel"); });
  EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpExitPrompt), 1);
  whenShown([](QWidget* w) { pressButton(w, "No"); });
  EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpExitPrompt), 0);
  EXPECT_FALSE(std::filesystem::exists(ids));
  whenShown([](QWidget* w) {
    EXPECT_EQ(boxText(w), "Save changes to the validator configuration?");
    saveScreenshot(w, "engine-exit-prompt");
    pressButton(w, "Yes");
  });
  EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpExitPrompt), 0);
  EXPECT_TRUE(std::filesystem::exists(ids));
  EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpExitPrompt), 0);  // nothing left to ask

  // A save that fails says so and asks again; Cancel then declines the exit.
  std::filesystem::remove(ids);
  std::filesystem::create_directories(ids / "in-the-way");
  ASSERT_EQ(e.SetInteger2(h, qel::kMsgEnabled, 78, 0), 0);
  QString failure;
  whenShown([&](QWidget* w) {
    pressButton(w, "Yes");
    whenShown([&](QWidget* box) {
      failure = boxText(box);
      pressOk(box);
      whenShown([](QWidget* again) { pressButton(again, "Cancel"); });
    });
  });
  EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpExitPrompt), 1);
  EXPECT_TRUE(failure.contains("could not be saved")) << failure.toStdString();
  std::filesystem::remove_all(ids);

  ASSERT_EQ(e.SetFlag(h, qel::kFlagsProgramFlag, 502, 0), 0);
  whenShown([](QWidget* w) { pressButton(w, "No"); });
  EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpReset), 0);
  EXPECT_EQ(e.GetFlag(h, qel::kFlagsProgramFlag, 502), 0);
  whenShown([](QWidget* w) {
    EXPECT_EQ(boxText(w), "Reset the configuration to its defaults?");
    saveScreenshot(w, "engine-reset-question");
    pressButton(w, "Yes");
  });
  EXPECT_NE(e.HTMLConfiguration(0, h, qel::kOpReset), 0);
  EXPECT_EQ(e.GetFlag(h, qel::kFlagsProgramFlag, 502), 1);
  EXPECT_EQ(e.GetInteger2EZ(editorConfiguration(), qel::kMsgEnabled, 77), 1);
}

TEST_F(EngineDialogs, TidyDialogRunsWithTheChosenOptionsOrAnswersMinusTen) {
  const int32_t h = editorConfiguration();
  const int32_t cancelled = tidyJob();
  whenShown([](QWidget* w) {
    EXPECT_TRUE(w->findChild<QLabel*>("preview")->text().contains("new or changed lines")) << w->findChild<QLabel*>("preview")->text().toStdString();
    saveScreenshot(w, "engine-tidy-dialog");
    pressButton(w, "Cancel");
  });
  EXPECT_EQ(e.RunJob(0, h, cancelled, 0), qel::kRunCancelled);
  EXPECT_EQ(text(e.GetStringW(cancelled, qel::kJobFailureDetail)), u"Processing not done.");

  const int32_t run = tidyJob();
  whenShown([](QWidget* w) {
    w->findChild<QCheckBox*>("uppercase-tags")->setChecked(true);
    pressOk(w);
  });
  const int32_t result = e.RunJob(0, h, run, 0);
  ASSERT_GE(result, 1);
  bool upper = false;
  for (int32_t k = 0; k < e.GetIntegerEZ(result, qel::kResOutputLines); ++k)
    upper |= text(e.GetString2W(result, qel::kResOutputLine, k)).find(u"<BODY>") != std::u16string::npos;
  EXPECT_TRUE(upper);
}

TEST_F(EngineDialogs, SpellingOptionsChangeTheDictionariesOnlyOnOk) {
  speller = FakeSpeller{};
  ASSERT_EQ(e.SetPointer(qel::kPtrSpellCheck, reinterpret_cast<intptr_t>(&spellCallback)), 0);
  ASSERT_EQ(e.SetPointer(qel::kPtrDictionaryName, reinterpret_cast<intptr_t>(&dictionaryCallback)), 0);
  const auto edit = [](QWidget* w) {
    auto* list = w->findChild<QListWidget*>("dictionaries");
    EXPECT_EQ(list->count(), 2);
    list->setCurrentRow(1);
    w->findChild<QPushButton*>("remove")->click();
    w->findChild<QLineEdit*>("dictionary-name")->setText("Deutsch");
    w->findChild<QPushButton*>("add")->click();
    w->findChild<QCheckBox*>("repeated-words")->setChecked(false);
  };
  whenShown([&](QWidget* w) {
    edit(w);
    saveScreenshot(w, "engine-spelling-options");
    reject(w);
  });
  EXPECT_EQ(e.SpellCheckW(qel::kSpellingOptions), 0);
  EXPECT_EQ(speller.dictionaries.size(), 2u);
  EXPECT_EQ(speller.dictionaries[1], u"Medical");

  whenShown([&](QWidget* w) {
    edit(w);
    pressOk(w);
  });
  EXPECT_EQ(e.SpellCheckW(qel::kSpellingOptions), 0);
  EXPECT_EQ(speller.dictionaries, (std::vector<std::u16string>{u"English (US)", u"Deutsch"}));
  EXPECT_EQ(speller.calls.back().first, 2);  // announced after the change
  EXPECT_EQ(e.GetFlag(editorConfiguration(), qel::kFlagsSpelling, qel::kSpellingRepeatedWords), 0);
}

TEST_F(EngineDialogs, ProgramFlagsExportImportAndRefusedFiles) {
  const int32_t h = editorConfiguration();
  const auto choose = [](const std::filesystem::path& p) {
    whenShown([p](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(dialog, nullptr);
      dialog->selectFile(QString::fromStdString(p.string()));
      static_cast<QDialog*>(dialog)->accept();
    });
  };
  ASSERT_EQ(e.SetFlag(h, qel::kFlagsProgramFlag, 503, 0), 0);
  const auto exported = xdg.root() / "flags.conf";
  choose(exported);
  EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpExportProgramFlags), 0);
  ASSERT_TRUE(std::filesystem::exists(exported));

  ASSERT_EQ(e.SetFlag(h, qel::kFlagsProgramFlag, 503, 1), 0);
  ASSERT_EQ(e.SetFlag(h, qel::kFlagsProgramFlag, 601, 0), 0);
  choose(exported);
  EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpImportProgramFlags), 0);
  EXPECT_EQ(e.GetFlag(h, qel::kFlagsProgramFlag, 503), 0);
  EXPECT_EQ(e.GetFlag(h, qel::kFlagsProgramFlag, 601), 1);
  EXPECT_EQ(text(e.GetString2W(h, qel::kListProgramFlagDescription, 503)).substr(0, 4), u"SEO:");

  const std::vector<std::pair<std::string, std::string>> bad = {
      {"damaged.conf", "[program flags]\n501 = off | \xff\xfe broken\n"},
      {"other.conf", "[program flags]\n501 = off\n[elements]\nx = end\n"},
      {"notaflag.conf", "[program flags]\n501 = maybe\n"},
      {"huge.conf", "[program flags]\n" + std::string(2 * 1024 * 1024, '#')},
  };
  for (const auto& [fileName, content] : bad) {
    // A named copy: clang 14 does not let a lambda capture a structured binding.
    const std::string name = fileName;
    writeFileBytes(xdg.root() / name, content);
    choose(xdg.root() / name);
    QString said;
    whenShown([&](QWidget* w) {
      said = boxText(w);
      if (name == "damaged.conf") saveScreenshot(w, "engine-import-refused");
      pressOk(w);
    });
    EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpImportProgramFlags), -1) << name;
    EXPECT_TRUE(said.contains(QString::fromStdString(name))) << said.toStdString();
    EXPECT_EQ(e.GetFlag(h, qel::kFlagsProgramFlag, 501), 1) << name;
    EXPECT_EQ(e.GetFlag(h, qel::kFlagsProgramFlag, 503), 0) << name;
  }

  // Save as, then load: the saved file is a whole configuration.
  const auto saved = xdg.root() / "copy.conf";
  choose(saved);
  EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpSaveAs), 0);
  ASSERT_EQ(e.SetFlag(h, qel::kFlagsProgramFlag, 503, 1), 0);
  choose(saved);
  EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpLoadFrom), 0);
  EXPECT_EQ(e.GetFlag(h, qel::kFlagsProgramFlag, 503), 0);
  EXPECT_EQ(e.GetIntegerEZ(h, qel::kIntModeCount), 2);
}

TEST_F(EngineDialogs, StaleOwnersAndOtherThreadsShowNothing) {
  const int32_t h = editorConfiguration();
  auto* gone = new QWidget;
  const auto stale = reinterpret_cast<intptr_t>(gone);
  delete gone;
  QWidget* parent = reinterpret_cast<QWidget*>(1);
  whenShown([&](QWidget* w) {
    parent = w->parentWidget();
    reject(w);
  });
  EXPECT_EQ(e.OpenZarerizuzOptions(stale, h, 0), 0);
  EXPECT_EQ(parent, nullptr);

  ASSERT_EQ(e.SetInteger2(h, qel::kMsgEnabled, 9, 0), 0);
  ModalWatch watch;
  int32_t question = -5, options = -5, exitAnswer = -5, tidy = -5;
  const int32_t job = tidyJob();
  std::thread([&] {
    question = e.DisplayMessage(0, qel::kMessageTidyQuestion, 0);
    options = e.OpenZarerizuzOptions(0, h, 0);
    exitAnswer = e.HTMLConfiguration(0, h, qel::kOpExitPrompt);
    tidy = e.RunJob(0, h, job, 0);  // runs as tool 13
  }).join();
  QApplication::processEvents();
  EXPECT_EQ(watch.shown, 0);
  EXPECT_EQ(question, 0);
  EXPECT_EQ(options, 0);
  EXPECT_EQ(exitAnswer, 1);
  EXPECT_GE(tidy, 1);
}

TEST_F(EngineDialogs, ModesOneAndTwoAnswerWithoutShowingAndRecordDisplayRequests) {
  const int32_t h = editorConfiguration();
  ModalWatch watch;
  for (int32_t mode : {1, 2}) {
    ASSERT_EQ(e.SetInteger3(qel::kTestDialogMode, mode), 0);
    const bool accept = mode == 1;
    ASSERT_EQ(e.SetInteger2(h, qel::kMsgEnabled, 40 + mode, 0), 0);
    const int32_t before = displayCount();
    EXPECT_EQ(e.OpenZarerizuzOptions(0, h, 2), 0);
    EXPECT_EQ(e.OpenConfigurationEditor(0, h, 4), 0);
    EXPECT_EQ(e.SpellCheckW(qel::kSpellingOptions), 0);
    for (uint32_t op : {qel::kOpSaveAs, qel::kOpLoadFrom, qel::kOpExportProgramFlags, qel::kOpImportProgramFlags})
      EXPECT_EQ(e.HTMLConfiguration(0, h, op), 0);
    EXPECT_EQ(e.DisplayMessage(0, qel::kMessageTidyQuestion, 0), accept ? 1 : 0);
    EXPECT_EQ(e.DisplayMessage(0, qel::kMessageAbout, 1), 0);
    EXPECT_EQ(e.DisplayMessage(0, qel::kMessageQuickHelp, 0), 0);
    EXPECT_EQ(e.DisplayHelp(0, qel::kHelpProgramFlag, 501, 0), 0);
    EXPECT_EQ(e.DisplayHelpW(0, qel::kShowAddress, u"https://example.org/", 0), 0);
    EXPECT_EQ(e.DisplayHelpW(0, qel::kShowHelpTopic, u"tools.htm", 0), 0);
    EXPECT_EQ(displayCount(), before + 6);
    EXPECT_EQ(text(e.GetString3W(qel::kTestLastDisplayRequest)), u"35002 0 tools.htm");
    EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpExitPrompt), accept ? 0 : 1);
    const int32_t job = tidyJob();
    const int32_t tidy = e.RunJob(0, h, job, 0);
    if (accept) {
      EXPECT_GE(tidy, 1);
    } else {
      EXPECT_EQ(tidy, qel::kRunCancelled);
    }
    ASSERT_EQ(e.SetFlag(h, qel::kFlagsProgramFlag, 504, 0), 0);
    EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpReset) != 0, accept);
    EXPECT_EQ(e.GetFlag(h, qel::kFlagsProgramFlag, 504), accept ? 1 : 0);
  }
  QApplication::processEvents();
  EXPECT_EQ(watch.shown, 0);
  EXPECT_TRUE(catcher.urls.empty());
}

TEST_F(EngineDialogs, AddressRequestFromAWorkerArrivesOnTheGuiThread) {
  int32_t answer = -5;
  std::thread([&] { answer = e.DisplayHelpW(0, qel::kShowAddress, u"https://example.org/report", 0); }).join();
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(catcher.urls.empty());  // queued: the worker did not wait for the GUI
  processUntil([&] { return !catcher.urls.empty(); });
  ASSERT_EQ(catcher.urls.size(), 1u);
  EXPECT_EQ(catcher.urls[0].toString(), "https://example.org/report");
  EXPECT_TRUE(catcher.allOnGuiThread);
}

TEST_F(EngineDialogs, OnlyWebAddressesAndLocalDocumentsAreOpened) {
  const auto dir = xdg.root() / "files";
  std::filesystem::create_directories(dir);
  writeFileBytes(dir / "report.html", "<p>report</p>");
  writeFileBytes(dir / "run.sh", "#!/bin/sh\necho hi\n");
  writeFileBytes(dir / "app.desktop", "[Desktop Entry]\nExec=true\n");
  writeFileBytes(dir / "tool", "\x7f" "ELF");
  ::chmod((dir / "tool").c_str(), 0755);
  std::filesystem::create_symlink(dir / "run.sh", dir / "link.html");
  const std::u16string d = u16path(dir);
  const int32_t h = editorConfiguration();
  ASSERT_EQ(e.SetFlag(h, qel::kFlagsLogging, qel::kLoggingOn, 1), 0);
  ASSERT_EQ(e.DisplayHelpW(0, qel::kShowAddress, u"javascript:alert(1)", 0), 0);  // writes a log line
  const std::u16string log = text(e.GetStringW(h, qel::kStrLogFile));
  ASSERT_TRUE(std::filesystem::exists(std::string(log.begin(), log.end())));

  struct Case {
    std::u16string target;
    int32_t options;
    bool opened;
  };
  const std::vector<Case> cases = {
      {u"javascript:alert(1)", 0, false},
      {u"report.html", 0, false},
      {u"", 0, false},
      {u"ftp://example.org/x", 0, false},
      {d + u"/missing.html", 16, false},
      {d + u"/tool", 16, false},
      {d + u"/run.sh", 0, false},
      {d + u"/app.desktop", 16, false},
      {d + u"/link.html", 0, false},
      {d, 16, false},
      {u"http://example.org/page", 0, true},
      {u"mailto:someone@example.org", 0, true},
      {d + u"/report.html", 0, true},
      {d + u"/report.html", 16, true},
      {u"file://" + d + u"/report.html", 0, true},
      {log, 16, true},
  };
  for (const Case& c : cases) {
    catcher.urls.clear();
    EXPECT_EQ(e.DisplayHelpW(0, qel::kShowAddress, c.target.c_str(), c.options), 0);
    EXPECT_EQ(catcher.urls.size(), c.opened ? 1u : 0u) << std::string(c.target.begin(), c.target.end());
  }
  EXPECT_EQ(displayCount(), 0);
}

TEST_F(EngineDialogs, HelpTopicsOpenInsideTheHelpFolderElseTheIndex) {
  const std::vector<std::pair<std::u16string, std::string>> cases = {
      {u"tools.htm", "tools.htm"},          {u"no_such_topic.htm", "index.htm"}, {u"../qelvalidator-data/help.txt", "index.htm"},
      {u"sub/tools.htm", "index.htm"},      {u"..", "index.htm"},                {u"", "index.htm"},
      {u"wizard_main.htm", "wizard_main.htm"}};
  for (const auto& [topic, page] : cases) {
    catcher.urls.clear();
    EXPECT_EQ(e.DisplayHelpW(0, qel::kShowHelpTopic, topic.c_str(), 0), 0);
    ASSERT_EQ(catcher.urls.size(), 1u);
    const std::filesystem::path opened = catcher.urls[0].toLocalFile().toStdString();
    EXPECT_EQ(opened.filename().string(), page);
    EXPECT_EQ(opened.parent_path(), helpDir());
  }
}

TEST_F(EngineDialogs, EveryTopicTheProgramOpensIsInTheHelpSet) {
  const char* topics[] = {
      "getting_started.htm", "tools.htm", "integrated_web_browser.htm", "selected_text_processing.htm",
      "validate_a_url.htm", "html_tidy_tool.htm", "draganddrop_defaulttool_dialog.htm",
      "editor_results_window_links_tab.htm", "editor_options.htm", "editor_clipboard_node.htm",
      "editor_document_tabs_node.htm", "editor_file_associations_node.htm", "editor_file_options_node.htm",
      "editor_file_types_node.htm", "editor_fonts_and_colors_node.htm", "editor_html_node.htm", "editor_ie_node.htm",
      "editor_line_highlighting_node.htm", "editor_link_checking_node.htm", "editor_miscellaneous_node.htm",
      "editor_other_editor_node.htm", "editor_results_window_node.htm", "editor_spell_checking_node.htm",
      "editor_startup_node.htm", "editor_web_browser_node.htm", "wizard_main.htm", "wizard_tips.htm",
      "wizard_advanced_tab.htm", "wizard_exclusions_tab.htm", "wizard_target_list_tab.htm",
      "wizard_target_list_options_tab.htm", "wizard_options.htm", "wizard_options_file_options_node.htm",
      "wizard_options_include_reports_node.htm", "wizard_options_limits_node.htm",
      "wizard_options_link_report_node.htm", "wizard_options_miscellaneous_node.htm",
      "wizard_options_report_format_node.htm", "wizard_options_tool_to_use_node.htm",
      "wizard_options_when_done_node.htm", "wizard_options_when_running_node.htm",
      "wizard_target_properties_general.htm", "wizard_target_properties_folder_specific.htm",
      "wizard_target_properties_url_specific.htm", "wizard_target_properties_follow_links.htm",
      "wizard_target_properties_limit_to_age.htm", "index.htm"};
  const std::string index = readFileBytes(helpDir() / "index.htm");
  for (const char* topic : topics) {
    EXPECT_TRUE(std::filesystem::is_regular_file(helpDir() / topic)) << topic;
    if (std::string(topic) != "index.htm") {
      EXPECT_NE(index.find(std::string("\"") + topic + "\""), std::string::npos) << topic;
    }
  }
}

}  // namespace
}  // namespace orvane::test

#include "dialogs_test.moc"
