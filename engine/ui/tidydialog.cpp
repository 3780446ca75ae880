// Tool 12's dialog: the HTML Tidy profile, the main Tidy options on top of it, and a preview of how many
// lines HTML Tidy would change. OK runs the tool with that choice; Cancel answers "Processing not done."

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "tidy_output.h"
#include "ui/dialogs.h"
#include "ui/support.h"

namespace qelengine::ui {

namespace {

// Documents larger than this get no preview: it runs HTML Tidy on the GUI thread.
constexpr qsizetype kMaxPreviewUnits = 512 * 1024;

struct MainOption {
  const char* name;
  const char* on;
  const char* off;
  const char* label;
};
constexpr MainOption kMainOptions[] = {
    {"indent", "auto", "no", "Indent the content of block elements"},
    {"wrap", "80", "0", "Wrap lines at 80 characters"},
    {"output-xhtml", "yes", "no", "Write XHTML"},
    {"uppercase-tags", "yes", "no", "Write element names in capitals"},
};

QString optionValue(const TidyProfile& p, const char* name) {
  for (const auto& [key, value] : p.options)
    if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return value;
  return {};
}

// How many lines differ between the document and what HTML Tidy makes of it.
QString previewText(const std::vector<QString>& lines, const TidyProfile& profile) {
  if (lines.empty()) return QStringLiteral("No preview: the document is read from its file.");
  qsizetype units = 0;
  for (const QString& l : lines) units += l.size() + 1;
  if (units > kMaxPreviewUnits) return QStringLiteral("No preview for a document this large.");
  QString text;
  text.reserve(units);
  for (const QString& l : lines) text += l + QLatin1Char('\n');
  const TidyOutcome outcome = tidyText(text.toStdU16String(), &profile, 64ull * 1024 * 1024);
  if (!outcome.ok) return QStringLiteral("HTML Tidy gives no output: %1").arg(outcome.why);
  QStringList out = QString::fromStdU16String(outcome.text).split(QLatin1Char('\n'));
  if (!out.isEmpty() && out.constLast().isEmpty()) out.removeLast();
  // Lines of the output that are not lines of the document (each document line matches once).
  std::map<QString, int> unmatched;
  for (const QString& l : lines) ++unmatched[l];
  qsizetype changed = 0;
  for (const QString& l : out) {
    auto it = unmatched.find(l);
    if (it != unmatched.end() && it->second > 0) --it->second;
    else ++changed;
  }
  return QStringLiteral("HTML Tidy would write %1 new or changed lines (%2 lines in, %3 lines out).")
      .arg(changed)
      .arg(lines.size())
      .arg(out.size());
}

}  // namespace

TidyChoice tidyDialog(intptr_t owner, const TidyProfiles& profiles, const QString& currentProfile,
                      const std::vector<QString>& lines, TidyProfile* chosen) {
  const int32_t mode = dialogMode();
  const TidyProfile* current = currentProfile.trimmed().isEmpty() ? nullptr : profiles.find(currentProfile);
  *chosen = current ? *current : TidyProfile{};
  if (mode == 1) return TidyChoice::Run;
  if (mode == 2) return TidyChoice::Cancelled;
  if (!onGuiThread()) return TidyChoice::NotShown;

  ModalWindow<QDialog> window(ownerWidget(owner));
  QDialog& dialog = *window;
  dialog.setWindowTitle(QStringLiteral("HTML Tidy"));
  dialog.setObjectName(QStringLiteral("tidy-dialog"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  auto* profile = new QComboBox;
  profile->setObjectName(QStringLiteral("profile"));
  profile->addItem(QStringLiteral("(HTML Tidy's defaults)"), -1);
  for (size_t k = 0; k < profiles.list.size(); ++k) {
    profile->addItem(profiles.list[k].name, static_cast<int>(k));
    if (current == &profiles.list[k]) profile->setCurrentIndex(profile->count() - 1);
  }
  form->addRow(QStringLiteral("Profile:"), profile);
  layout->addLayout(form);
  auto* hint = plainLabel(QString());
  layout->addWidget(hint);
  std::vector<QCheckBox*> boxes;
  for (const MainOption& o : kMainOptions) {
    auto* box = new QCheckBox(QString::fromLatin1(o.label));
    box->setObjectName(QString::fromLatin1(o.name));
    boxes.push_back(box);
    layout->addWidget(box);
  }
  auto* preview = plainLabel(QString());
  preview->setObjectName(QStringLiteral("preview"));
  layout->addWidget(preview);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

  const auto selected = [&]() -> TidyProfile {
    const int index = profile->currentData().toInt();
    return index >= 0 ? profiles.list[static_cast<size_t>(index)] : TidyProfile{};
  };
  // The boxes as the selected profile sets them; only a box changed from that overrides the profile.
  std::vector<bool> initial(std::size(kMainOptions), false);
  // The selected profile with the main options the user changed.
  const auto choice = [&]() {
    TidyProfile p = selected();
    for (size_t k = 0; k < std::size(kMainOptions); ++k) {
      const MainOption& o = kMainOptions[k];
      if (boxes[k]->isChecked() == initial[k]) continue;
      std::erase_if(p.options, [&](const auto& entry) { return entry.first.compare(QLatin1String(o.name), Qt::CaseInsensitive) == 0; });
      p.options.emplace_back(QString::fromLatin1(o.name), QString::fromLatin1(boxes[k]->isChecked() ? o.on : o.off));
    }
    return p;
  };
  const auto refreshPreview = [&] { preview->setText(previewText(lines, choice())); };
  const auto takeProfile = [&] {
    const TidyProfile p = selected();
    hint->setText(p.hint);
    for (size_t k = 0; k < std::size(kMainOptions); ++k) {
      const QString value = optionValue(p, kMainOptions[k].name).toLower();
      const QString off = QString::fromLatin1(kMainOptions[k].off);
      QSignalBlocker block(boxes[k]);
      // Without the option in the profile the box starts clear.
      initial[k] = !value.isEmpty() && value != off && value != QLatin1String("no");
      boxes[k]->setChecked(initial[k]);
    }
    refreshPreview();
  };
  takeProfile();
  QObject::connect(profile, &QComboBox::currentIndexChanged, &dialog, takeProfile);
  for (QCheckBox* box : boxes) QObject::connect(box, &QCheckBox::toggled, &dialog, refreshPreview);

  if (window.exec() != QDialog::Accepted) return TidyChoice::Cancelled;
  *chosen = choice();
  return TidyChoice::Run;
}

}  // namespace qelengine::ui
