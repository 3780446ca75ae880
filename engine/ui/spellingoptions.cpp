// The spelling options (QELSpellCheckW(31000)): the program's main dictionaries, changed through the
// spell-check callbacks only when OK is pressed (then announced with code 2), and whether repeated
// words are reported (flag set 1035 of the stored options).

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "handles.h"
#include "options.h"
#include "qelvalidator.h"
#include "spelling.h"
#include "ui/dialogs.h"
#include "ui/support.h"

namespace qelengine::ui {

int32_t spellingOptions(intptr_t owner) {
  if (dialogMode() != 0 || !onGuiThread()) return 0;
  const bool checker = engineState().spellCallback.load() != 0;
  const std::vector<QString> before = mainDictionaries();
  Options stored;
  readOptionsStore(&stored);
  const bool repeatedBefore = (stored.flags[qel::kFlagsSpelling] & qel::kSpellingRepeatedWords) != 0;

  ModalWindow<QDialog> window(ownerWidget(owner));
  QDialog& dialog = *window;
  dialog.setWindowTitle(QStringLiteral("Spelling options"));
  dialog.setObjectName(QStringLiteral("spelling-options"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(plainLabel(checker ? QStringLiteral("Main dictionaries:")
                                       : QStringLiteral("The program has no spell checker; there are no dictionaries to choose.")));
  auto* list = new QListWidget;
  list->setObjectName(QStringLiteral("dictionaries"));
  for (const QString& name : before) list->addItem(name);
  layout->addWidget(list);
  auto* row = new QHBoxLayout;
  auto* name = new QLineEdit;
  name->setObjectName(QStringLiteral("dictionary-name"));
  name->setPlaceholderText(QStringLiteral("dictionary name, for example en_US"));
  auto* add = new QPushButton(QStringLiteral("Add"));
  add->setObjectName(QStringLiteral("add"));
  auto* remove = new QPushButton(QStringLiteral("Remove"));
  remove->setObjectName(QStringLiteral("remove"));
  row->addWidget(name);
  row->addWidget(add);
  row->addWidget(remove);
  layout->addLayout(row);
  for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(add), static_cast<QWidget*>(remove)}) w->setEnabled(checker);
  auto* repeated = new QCheckBox(QStringLiteral("Also report repeated words"));
  repeated->setObjectName(QStringLiteral("repeated-words"));
  repeated->setChecked(repeatedBefore);
  layout->addWidget(repeated);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(add, &QPushButton::clicked, &dialog, [list, name] {
    const QString wanted = name->text().trimmed();
    if (wanted.isEmpty() || !list->findItems(wanted, Qt::MatchExactly).isEmpty()) return;
    list->addItem(wanted);
    name->clear();
  });
  QObject::connect(remove, &QPushButton::clicked, &dialog, [list] { delete list->currentItem(); });
  if (window.exec() != QDialog::Accepted) return 0;

  std::vector<QString> after;
  for (int k = 0; k < list->count(); ++k) after.push_back(list->item(k)->text());
  bool changed = false;
  for (const QString& old : before)
    if (std::find(after.begin(), after.end(), old) == after.end()) changed |= removeMainDictionary(old) >= 0;
  for (const QString& wanted : after)
    if (std::find(before.begin(), before.end(), wanted) == before.end() && !hasMainDictionary(wanted))
      changed |= addMainDictionary(wanted) >= 0;
  if (changed) announceSpellingChange();
  if (repeated->isChecked() != repeatedBefore) {
    Options now;
    readOptionsStore(&now);
    now.flags[qel::kFlagsSpelling] = changeFlag(now.flags[qel::kFlagsSpelling], qel::kSpellingRepeatedWords, repeated->isChecked());
    writeOptionsStore(now);
  }
  return 0;
}

}  // namespace qelengine::ui
