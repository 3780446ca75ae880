// The options window (QELOpenZarerizuzOptions) and the configuration editor (QELOpenConfigurationEditor).
// Both work on copies of the handle's options and configuration; OK checks every page, then puts the
// copies on the handle, stores the options (as QELWriteToRegistry does) and saves the configuration.
// Their answer is 1 exactly when something changed.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>
#include <mutex>
#include <set>

#include "configuration.h"
#include "files.h"
#include "handles.h"
#include "log.h"
#include "options.h"
#include "qelvalidator.h"
#include "spelling.h"
#include "ui/dialogs.h"
#include "ui/support.h"

namespace qelengine::ui {

namespace {

// What the pages edit, and whether they changed it.
struct Edit {
  Options original;  // the handle's options when the window opened
  Options options;
  Configuration configuration;
  bool optionsChanged = false;
  bool configurationChanged = false;
};

// A page: its widget, the page number that opens it, a check of its input (a reason when it cannot be
// taken) and what it writes into the edit.
struct Page {
  QString title;
  int32_t number = 0;
  QWidget* widget = nullptr;
  std::function<QString()> check;
  std::function<void(Edit&)> apply;
};

using Pages = std::vector<Page>;

// A check box bound to bits of an option flag set.
void addFlagBox(QVBoxLayout* layout, std::vector<std::function<void(Edit&)>>& appliers, const Edit& edit, int32_t set,
                uint32_t mask, const QString& text) {
  auto* box = new QCheckBox(text);
  const auto it = edit.options.flags.find(set);
  box->setChecked(it != edit.options.flags.end() && (it->second & mask) == mask);
  box->setObjectName(QStringLiteral("flag-%1-%2").arg(set).arg(mask, 0, 16));
  layout->addWidget(box);
  appliers.push_back([box, set, mask](Edit& e) {
    const uint32_t before = e.options.flags[set];
    const uint32_t after = changeFlag(before, mask, box->isChecked());
    if (after != before) {
      e.options.flags[set] = after;
      e.optionsChanged = true;
    }
  });
}

void setOptionString(Edit& e, int32_t key, const QString& value) {
  const auto it = e.options.strings.find(key);
  const QString before = it == e.options.strings.end() ? QString() : it->second;
  if (before == value) return;
  e.options.strings[key] = value;
  e.optionsChanged = true;
}

void setOptionInteger(Edit& e, int32_t key, int32_t value) {
  if (e.options.integers[key] == value) return;
  e.options.integers[key] = value;
  e.optionsChanged = true;
}

QString optionString(const Edit& e, int32_t key) {
  const auto it = e.options.strings.find(key);
  return it == e.options.strings.end() ? QString() : it->second;
}

// A page made of check boxes on flag sets.
Page flagPage(const QString& title, int32_t number, const Edit& edit,
              const std::vector<std::tuple<int32_t, uint32_t, QString>>& boxes, const QString& note = {}) {
  auto* widget = new QWidget;
  auto* layout = new QVBoxLayout(widget);
  auto appliers = std::make_shared<std::vector<std::function<void(Edit&)>>>();
  for (const auto& [set, mask, text] : boxes) addFlagBox(layout, *appliers, edit, set, mask, text);
  if (!note.isEmpty()) layout->addWidget(plainLabel(note));
  layout->addStretch();
  return Page{title, number, widget, {}, [appliers](Edit& e) {
                for (const auto& a : *appliers) a(e);
              }};
}

Page generalPage(const Edit& edit) {
  Page page = flagPage(QStringLiteral("General"), 1, edit,
                       {{qel::kFlagsGeneral, qel::kGeneralExtendedMessages, QStringLiteral("Extended messages")},
                        {qel::kFlagsLogging, qel::kLoggingOn, QStringLiteral("Write the engine log")},
                        {qel::kFlagsInterpreter, qel::kInterpreterDestructiveFunctions,
                         QStringLiteral("Scripts may use functions that delete or overwrite files")}},
                       QStringLiteral("Engine log: %1").arg(logFilePath()));
  return page;
}

Page proxyPage(const Edit& edit) {
  auto* widget = new QWidget;
  auto* form = new QFormLayout(widget);
  auto* none = new QRadioButton(QStringLiteral("No proxy"));
  auto* system = new QRadioButton(QStringLiteral("Use the system's proxy settings"));
  auto* own = new QRadioButton(QStringLiteral("Use this proxy:"));
  const int32_t mode = edit.options.integers.count(qel::kIntProxyMode) ? edit.options.integers.at(qel::kIntProxyMode) : 4;
  ((mode & 4) ? system : (mode & 3) ? own : none)->setChecked(true);
  auto* host = new QLineEdit(optionString(edit, qel::kStrProxyHost));
  auto* port = new QLineEdit(optionString(edit, qel::kStrProxyPort));
  auto* user = new QLineEdit(optionString(edit, qel::kStrProxyUser));
  auto* password = new QLineEdit(edit.options.proxyPassword);
  password->setEchoMode(QLineEdit::Password);
  host->setObjectName(QStringLiteral("proxy-host"));
  port->setObjectName(QStringLiteral("proxy-port"));
  password->setObjectName(QStringLiteral("proxy-password"));
  own->setObjectName(QStringLiteral("proxy-own"));
  form->addRow(none);
  form->addRow(system);
  form->addRow(own);
  form->addRow(QStringLiteral("Host:"), host);
  form->addRow(QStringLiteral("Port:"), port);
  form->addRow(QStringLiteral("User:"), user);
  form->addRow(QStringLiteral("Password:"), password);
  auto check = [own, host, port]() -> QString {
    if (!own->isChecked()) return {};
    if (host->text().trimmed().isEmpty() || host->text().contains(QLatin1Char(' ')))
      return QStringLiteral("Proxy: enter the proxy's host name.");
    bool ok = false;
    const int n = port->text().trimmed().toInt(&ok);
    if (!ok || n < 1 || n > 65535) return QStringLiteral("Proxy: the port is a number from 1 to 65535.");
    return {};
  };
  auto apply = [none, own, host, port, user, password](Edit& e) {
    const int32_t stored = e.options.integers[qel::kIntProxyMode];
    const int32_t before = (stored & 4) ? 4 : (stored & 3) ? 3 : 0;
    const int32_t after = none->isChecked() ? 0 : own->isChecked() ? 3 : 4;
    if (after != before) setOptionInteger(e, qel::kIntProxyMode, after);
    setOptionString(e, qel::kStrProxyHost, host->text().trimmed());
    setOptionString(e, qel::kStrProxyPort, port->text().trimmed());
    setOptionString(e, qel::kStrProxyUser, user->text());
    if (e.options.proxyPassword != password->text()) {
      e.options.proxyPassword = password->text();
      e.optionsChanged = true;
    }
  };
  return Page{QStringLiteral("Proxy"), 2, widget, check, apply};
}

Page validatorPage(const Edit& edit, const QString& title) {
  return flagPage(title, 4, edit,
                  {{qel::kFlagsTidyMessages, qel::kTidyMessagesOn, QStringLiteral("HTML Tidy's informational messages")},
                   {qel::kFlagsAccessibility, qel::kAccessibilityChecks, QStringLiteral("Accessibility checks")},
                   {qel::kFlagsCss, qel::kCssChecks, QStringLiteral("CSS syntax checking")},
                   {qel::kFlagsPhpMessages, qel::kPhpMessagesOn, QStringLiteral("PHP messages")},
                   {qel::kFlagsSeoMessages, qel::kSeoMessagesOn, QStringLiteral("SEO messages")},
                   {qel::kFlagsMobileMessages, qel::kMobileMessagesOn, QStringLiteral("Mobile messages")},
                   {qel::kFlagsDroppedFiles, qel::kDroppedFilesNoWait, QStringLiteral("Dropped files: do not wait for each result")},
                   {qel::kFlagsNsgmlsMessages, qel::kNsgmlsMessagesOn, QStringLiteral("SGML parser messages (stored only)")},
                   {qel::kFlagsJavaScriptLint, qel::kJavaScriptLintOn, QStringLiteral("JavaScript Lint (stored only)")},
                   {qel::kFlagsJsLint, qel::kJsLintOn, QStringLiteral("JSLint (stored only)")},
                   {qel::kFlagsJsHint, qel::kJsHintOn, QStringLiteral("JSHint (stored only)")}},
                  QStringLiteral("Checks marked \"stored only\" are kept for other engines; this engine does not run them."));
}

Page toolsPage(const Edit& edit) {
  auto* widget = new QWidget;
  auto* form = new QFormLayout(widget);
  auto* time = new QLineEdit(optionString(edit, qel::kStrTimePicture));
  auto* date = new QLineEdit(optionString(edit, qel::kStrDatePicture));
  time->setPlaceholderText(QStringLiteral("the locale's short time, or for example hh:mm tt"));
  date->setPlaceholderText(QStringLiteral("the locale's short date, or for example dd.MM.yyyy"));
  auto* ends = new QComboBox;
  ends->addItem(QStringLiteral("Windows (CR LF)"), 3);
  ends->addItem(QStringLiteral("Unix (LF)"), 2);
  ends->addItem(QStringLiteral("Classic Mac (CR)"), 1);
  const auto it = edit.options.integers.find(qel::kIntToolLineEnds);
  const int index = ends->findData(it == edit.options.integers.end() ? 2 : it->second);
  ends->setCurrentIndex(index < 0 ? 1 : index);
  form->addRow(QStringLiteral("Time picture:"), time);
  form->addRow(QStringLiteral("Date picture:"), date);
  form->addRow(QStringLiteral("Convert File Format writes:"), ends);
  form->addRow(plainLabel(QStringLiteral("Template markers: [[qel:date]], [[qel:time]] and [[qel:filename]] are "
                                         "replaced by the Template tool.")));
  auto apply = [time, date, ends](Edit& e) {
    setOptionString(e, qel::kStrTimePicture, time->text().trimmed());
    setOptionString(e, qel::kStrDatePicture, date->text().trimmed());
    setOptionInteger(e, qel::kIntToolLineEnds, ends->currentData().toInt());
  };
  return Page{QStringLiteral("Tools"), 8, widget, {}, apply};
}

Page linkPage(const Edit& edit) {
  auto* widget = new QWidget;
  auto* layout = new QVBoxLayout(widget);
  auto* form = new QFormLayout;
  const auto spin = [&](int32_t key) {
    auto* s = new QSpinBox;
    s->setRange(0, 600000);
    s->setSuffix(QStringLiteral(" ms"));
    const auto it = edit.options.integers.find(key);
    s->setValue(it == edit.options.integers.end() ? 0 : it->second);
    return s;
  };
  QSpinBox* fast = spin(qel::kIntFastResponseMs);
  QSpinBox* slow = spin(qel::kIntSlowResponseMs);
  form->addRow(QStringLiteral("A fast answer takes less than:"), fast);
  form->addRow(QStringLiteral("A slow answer takes more than:"), slow);
  layout->addLayout(form);
  auto appliers = std::make_shared<std::vector<std::function<void(Edit&)>>>();
  addFlagBox(layout, *appliers, edit, qel::kFlagsNetwork, qel::kNetworkOffline, QStringLiteral("Work offline (no link checks)"));
  addFlagBox(layout, *appliers, edit, qel::kFlagsAutoLinkCheck, qel::kAutoLinkCheckBadOnly,
             QStringLiteral("Automatic link check: list bad links only"));
  addFlagBox(layout, *appliers, edit, qel::kFlagsBatchLinks, qel::kBatchLinksNoMediaTypeChecks,
             QStringLiteral("Batch link checks: do not compare media types"));
  const QString file = existingDataFile(QStringLiteral("linkchecker.conf"));
  layout->addWidget(plainLabel(QStringLiteral("Link checker settings: %1").arg(file.isEmpty() ? QStringLiteral("(none)") : file)));
  layout->addStretch();
  auto check = [fast, slow]() -> QString {
    return fast->value() > slow->value() ? QStringLiteral("Link checking: a fast answer cannot take longer than a slow one.")
                                         : QString();
  };
  auto apply = [fast, slow, appliers](Edit& e) {
    setOptionInteger(e, qel::kIntFastResponseMs, fast->value());
    setOptionInteger(e, qel::kIntSlowResponseMs, slow->value());
    for (const auto& a : *appliers) a(e);
  };
  return Page{QStringLiteral("Link checking"), 32, widget, check, apply};
}

bool positive(const QString& text, int32_t* out) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  *out = v;
  return ok && v > 0;
}

Page messageIdPage(const Edit& edit) {
  auto* widget = new QWidget;
  auto* layout = new QVBoxLayout(widget);
  QStringList disabled;
  for (int32_t id : edit.configuration.disabledIds()) disabled << QString::number(id);
  QStringList overrides;
  for (const auto& [id, type] : edit.configuration.typeOverrides()) overrides << QStringLiteral("%1 = %2").arg(id).arg(type);
  layout->addWidget(plainLabel(QStringLiteral("Messages switched off, one id per line:")));
  auto* disabledEdit = new QPlainTextEdit(disabled.join(QLatin1Char('\n')));
  disabledEdit->setObjectName(QStringLiteral("disabled-ids"));
  layout->addWidget(disabledEdit);
  layout->addWidget(plainLabel(QStringLiteral("Type overrides, \"id = type\" (1 error, 2 warning, 3 comment, 4 message):")));
  auto* overridesEdit = new QPlainTextEdit(overrides.join(QLatin1Char('\n')));
  overridesEdit->setObjectName(QStringLiteral("type-overrides"));
  layout->addWidget(overridesEdit);
  auto parse = [disabledEdit, overridesEdit](std::set<int32_t>* ids, std::map<int32_t, int32_t>* types) -> QString {
    for (const QString& line : disabledEdit->toPlainText().split(QLatin1Char('\n'))) {
      if (line.trimmed().isEmpty()) continue;
      int32_t id = 0;
      if (!positive(line, &id)) return QStringLiteral("Message IDs: \"%1\" is not a message id.").arg(line.trimmed().left(40));
      ids->insert(id);
    }
    for (const QString& line : overridesEdit->toPlainText().split(QLatin1Char('\n'))) {
      if (line.trimmed().isEmpty()) continue;
      const QStringList parts = line.split(QLatin1Char('='));
      int32_t id = 0, type = 0;
      if (parts.size() != 2 || !positive(parts[0], &id) || !positive(parts[1], &type) || type > 4)
        return QStringLiteral("Message IDs: \"%1\" is not \"id = type\" with a type from 1 to 4.").arg(line.trimmed().left(40));
      (*types)[id] = type;
    }
    return {};
  };
  auto check = [parse] {
    std::set<int32_t> ids;
    std::map<int32_t, int32_t> types;
    return parse(&ids, &types);
  };
  auto apply = [parse](Edit& e) {
    std::set<int32_t> ids;
    std::map<int32_t, int32_t> types;
    parse(&ids, &types);
    Configuration& c = e.configuration;
    const bool before = c.modified();
    const std::set<int32_t> oldIds = c.disabledIds();
    const std::map<int32_t, int32_t> oldTypes = c.typeOverrides();
    for (int32_t id : oldIds)
      if (!ids.count(id)) c.setMessageEnabled(id, true);
    for (int32_t id : ids) c.setMessageEnabled(id, false);
    for (const auto& [id, type] : oldTypes)
      if (!types.count(id)) c.setTypeOverride(id, qel::kMsgTypeDefault);
    for (const auto& [id, type] : types) c.setTypeOverride(id, type);
    if (c.disabledIds() != oldIds || c.typeOverrides() != oldTypes || c.modified() != before) e.configurationChanged = true;
  };
  return Page{QStringLiteral("Message IDs"), 64, widget, check, apply};
}

// A page that edits a configuration section as lines; `lineProblem` names what is wrong with a line.
Page sectionPage(const QString& title, int32_t number, const Edit& edit, const QString& section, const QString& explanation,
                 std::function<QString(const QString&)> lineProblem) {
  auto* widget = new QWidget;
  auto* layout = new QVBoxLayout(widget);
  layout->addWidget(plainLabel(explanation));
  const QStringList lines = edit.configuration.sectionLines(section);
  auto* text = new QPlainTextEdit(lines.join(QLatin1Char('\n')));
  text->setObjectName(QStringLiteral("section-") + QString(section).replace(QLatin1Char(' '), QLatin1Char('-')));
  layout->addWidget(text);
  auto wanted = [text] {
    QStringList out;
    for (const QString& line : text->toPlainText().split(QLatin1Char('\n')))
      if (!line.trimmed().isEmpty()) out << line.trimmed();
    return out;
  };
  auto check = [wanted, lineProblem, title]() -> QString {
    for (const QString& line : wanted())
      if (!line.startsWith(QLatin1Char('#')))
        if (const QString why = lineProblem(line); !why.isEmpty())
          return QStringLiteral("%1: \"%2\" %3.").arg(title, line.left(60), why);
    return {};
  };
  auto apply = [wanted, section, lines](Edit& e) {
    const QStringList now = wanted();
    if (now == lines) return;
    e.configuration.replaceSection(section, now);
    e.configurationChanged = true;
  };
  return Page{title, number, widget, check, apply};
}

QString pathMappingProblem(const QString& line) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  if (eq < 0) return QStringLiteral("is not \"folder = address\"");
  const QString folder = line.left(eq).trimmed();
  const QUrl address(line.mid(eq + 1).trimmed(), QUrl::StrictMode);
  if (!folder.startsWith(QLatin1Char('/'))) return QStringLiteral("does not name an absolute folder");
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || address.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return QStringLiteral("does not map to an http or https address");
  return {};
}

QString modeProblem(const QString& line) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  int32_t n = 0;
  if (eq < 0 || !positive(line.left(eq), &n) || n >= 1000 || line.mid(eq + 1).trimmed().isEmpty())
    return QStringLiteral("is not \"number = name\" with a number from 1 to 999");
  return {};
}

QString elementProblem(const QString& line) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  const QString name = eq < 0 ? QString() : line.left(eq).trimmed();
  const QString kind = eq < 0 ? QString() : line.mid(eq + 1).section(QLatin1Char('|'), 0, 0).trimmed().toLower();
  if (name.isEmpty() || name.contains(QLatin1Char(' ')) || (kind != QLatin1String("end") && kind != QLatin1String("void")))
    return QStringLiteral("is not \"name = end | help\" or \"name = void | help\"");
  return {};
}

// The program flags as check boxes; `styleOnly` keeps the flags of style messages.
Page programFlagPage(const Edit& edit, int32_t number, bool styleOnly) {
  auto* widget = new QWidget;
  auto* layout = new QVBoxLayout(widget);
  auto* list = new QListWidget;
  list->setObjectName(QStringLiteral("program-flags"));
  for (const auto& [n, flag] : edit.configuration.programFlags()) {
    if (styleOnly && !flag.description.startsWith(QLatin1String("Style"), Qt::CaseInsensitive)) continue;
    auto* item = new QListWidgetItem(QStringLiteral("%1  %2").arg(n).arg(flag.description), list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(flag.enabled ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, n);
    // Tool tips read markup: the help is escaped inside a paragraph, so it shows as written.
    if (!flag.help.isEmpty()) item->setToolTip(QStringLiteral("<p>%1</p>").arg(flag.help.toHtmlEscaped()));
  }
  if (list->count() == 0)
    layout->addWidget(plainLabel(styleOnly ? QStringLiteral("The configuration has no program flags of style messages.")
                                           : QStringLiteral("The configuration has no program flags.")));
  layout->addWidget(list);
  auto apply = [list](Edit& e) {
    for (int k = 0; k < list->count(); ++k) {
      const QListWidgetItem* item = list->item(k);
      const int32_t n = item->data(Qt::UserRole).toInt();
      const bool on = item->checkState() == Qt::Checked;
      if (e.configuration.programFlagEnabled(n) == on) continue;
      e.configuration.setProgramFlagEnabled(n, on);
      e.configurationChanged = true;
    }
  };
  return Page{styleOnly ? QStringLiteral("Style flags") : QStringLiteral("Program flags"), number, widget, {}, apply};
}

Page spellingPage(const Edit& edit, QWidget* owner) {
  auto* widget = new QWidget;
  auto* layout = new QVBoxLayout(widget);
  auto appliers = std::make_shared<std::vector<std::function<void(Edit&)>>>();
  addFlagBox(layout, *appliers, edit, qel::kFlagsSpelling, qel::kSpellingRepeatedWords, QStringLiteral("Also report repeated words"));
  layout->addWidget(plainLabel(QStringLiteral("Main dictionaries:")));
  auto* list = new QListWidget;
  const auto fill = [list] {
    list->clear();
    for (const QString& name : mainDictionaries()) list->addItem(name);
  };
  fill();
  layout->addWidget(list);
  auto* change = new QPushButton(QStringLiteral("Change the main dictionaries..."));
  QObject::connect(change, &QPushButton::clicked, widget, [fill, owner, list] {
    const QPointer<QListWidget> alive(list);
    spellingOptions(reinterpret_cast<intptr_t>(owner));
    // The options window goes with its owner when the program ends while the spelling options are open.
    if (alive) fill();
  });
  layout->addWidget(change);
  return Page{QStringLiteral("Spelling"), 1024, widget, {}, [appliers](Edit& e) {
                for (const auto& a : *appliers) a(e);
              }};
}

// Shows the pages in one window; on OK puts the edit on the handle. 1 when something changed.
int32_t runPages(QWidget* parent, const QString& title, const std::shared_ptr<ConfigurationHandle>& h, Edit& edit,
                 Pages pages, int32_t openPage) {
  const WindowLock lock;
  ModalWindow<QDialog> window(parent);
  QDialog& dialog = *window;
  dialog.setWindowTitle(title);
  dialog.setObjectName(QStringLiteral("engine-window"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* tabs = new QTabWidget;
  for (const Page& p : pages) tabs->addTab(p.widget, p.title);
  for (size_t k = 0; k < pages.size(); ++k)
    if (pages[k].number == openPage) tabs->setCurrentIndex(static_cast<int>(k));
  layout->addWidget(tabs);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    for (size_t k = 0; k < pages.size(); ++k) {
      const QString why = pages[k].check ? pages[k].check() : QString();
      if (why.isEmpty()) continue;
      tabs->setCurrentIndex(static_cast<int>(k));
      askPlain(&dialog, QMessageBox::Warning, title, why, QMessageBox::Ok, QMessageBox::Ok);
      return;
    }
    dialog.accept();
  });
  dialog.resize(900, 480);
  if (window.exec() != QDialog::Accepted) return 0;
  for (const Page& p : pages)
    if (p.apply) p.apply(edit);
  if (!edit.optionsChanged && !edit.configurationChanged) return 0;

  bool saved = true;
  {
    std::lock_guard<std::mutex> handleLock(h->mutex);
    if (edit.optionsChanged) {
      // Only what the window changed: the handle may have been changed meanwhile by the program.
      for (const auto& [set, word] : edit.options.flags)
        if (edit.original.flags.count(set) == 0 || edit.original.flags.at(set) != word) h->options.flags[set] = word;
      for (const auto& [key, value] : edit.options.integers)
        if (edit.original.integers.count(key) == 0 || edit.original.integers.at(key) != value) h->options.integers[key] = value;
      for (const auto& [key, value] : edit.options.strings)
        if (edit.original.strings.count(key) == 0 || edit.original.strings.at(key) != value) h->options.strings[key] = value;
      if (edit.options.proxyPassword != edit.original.proxyPassword) h->options.proxyPassword = edit.options.proxyPassword;
      if (h->kind == Kind::EditorConfiguration) {
        const auto it = h->options.flags.find(qel::kFlagsLogging);
        setLoggingEnabled(it != h->options.flags.end() && (it->second & qel::kLoggingOn) != 0);
      }
      saved = writeOptionsStore(h->options);
    }
    if (edit.configurationChanged) {
      h->configuration = edit.configuration;
      saved = h->configuration.save() == 0 && saved;
      if (h->kind == Kind::EditorConfiguration) engineState().setEditorLookupTables(h->configuration.lookupTables());
    }
  }
  if (!saved)
    askPlain(parent, QMessageBox::Warning, title, QStringLiteral("The changes are in use, but they could not all be saved."),
             QMessageBox::Ok, QMessageBox::Ok);
  return 1;
}

Edit editOf(const std::shared_ptr<ConfigurationHandle>& h) {
  std::lock_guard<std::mutex> lock(h->mutex);
  return Edit{h->options, h->options, h->configuration};
}

}  // namespace

int32_t openOptionsWindow(intptr_t owner, const std::shared_ptr<ConfigurationHandle>& h, int32_t page) {
  if (dialogMode() != 0 || !onGuiThread()) return 0;
  QWidget* parent = ownerWidget(owner);
  Edit edit = editOf(h);
  Pages pages;
  pages.push_back(generalPage(edit));
  pages.push_back(proxyPage(edit));
  pages.push_back(validatorPage(edit, QStringLiteral("Validator")));
  pages.push_back(toolsPage(edit));
  pages.push_back(linkPage(edit));
  pages.push_back(messageIdPage(edit));
  pages.push_back(sectionPage(QStringLiteral("Path mapping"), 128, edit, QStringLiteral("path mappings"),
                              QStringLiteral("One mapping per line: local folder = web address, for example\n"
                                             "/home/me/site = http://localhost/"),
                              pathMappingProblem));
  pages.push_back(programFlagPage(edit, 256, false));
  pages.push_back(programFlagPage(edit, 512, true));
  pages.push_back(spellingPage(edit, parent));
  return runPages(parent, QStringLiteral("Validator engine options"), h, edit, std::move(pages), page == 0 ? 1 : page);
}

int32_t openConfigurationEditor(intptr_t owner, const std::shared_ptr<ConfigurationHandle>& h, int32_t page) {
  if (dialogMode() != 0 || !onGuiThread()) return 0;
  QWidget* parent = ownerWidget(owner);
  Edit edit = editOf(h);
  if (!edit.configuration.loaded()) {
    // The program reports the failure.
    logLine(QStringLiteral("The configuration editor was not opened: no validator configuration is loaded."));
    return -1;
  }
  Pages pages;
  pages.push_back(sectionPage(QStringLiteral("Modes"), 0, edit, QStringLiteral("modes"),
                              QStringLiteral("Validation modes, \"number = name\"; mode 0 is always \"Full\"."), modeProblem));
  pages.push_back(sectionPage(QStringLiteral("Elements"), -1, edit, QStringLiteral("elements"),
                              QStringLiteral("Elements, \"name = end | help\" or \"name = void | help\" (no end tag)."),
                              elementProblem));
  pages.push_back(programFlagPage(edit, -1, false));
  pages.push_back(messageIdPage(edit));
  pages.back().number = -1;
  pages.push_back(validatorPage(edit, QStringLiteral("Validator settings")));
  return runPages(parent, QStringLiteral("Configuration editor"), h, edit, std::move(pages), page);
}

}  // namespace qelengine::ui
