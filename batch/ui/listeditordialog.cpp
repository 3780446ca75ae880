#include "batch/ui/listeditordialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "app/messagebox.h"
#include "web/openfromwebdialog.h"

namespace {

QString qtext(const StrStoreW& text) { return QString::fromUtf16(text.c_str(), qsizetype(text.length)); }
StrStoreW storeText(const QString& text) { return StrStoreW(text.toStdU16String()); }

// Cuts text at its first '=' into name and value; false when it holds none.
bool cutAtEquals(const StrStoreW& text, StrStoreW& name, StrStoreW& value) {
  const std::u16string whole = text.toU16String();
  const size_t at = whole.find(u'=');
  if (at == std::u16string::npos) return false;
  name.setStringAndStringLength(whole.data(), int(at));
  value.setStringAndStringLength(whole.data() + at + 1, int(whole.size() - at - 1));
  return true;
}

// A POST body piece as the memo shows it: decoded, control characters written as escapes.
void showable(StrStoreW& text) {
  text.urlDecode(0);
  text.escapeBackslashes(1);
}

// A memo piece as the POST body holds it: escapes turned back, then percent-encoded as UTF-8.
void encodable(StrStoreW& text) {
  text.unescapeBackslashes(0);
  const std::u16string plain = text.toU16String();
  text.urlEncodeUtf8(plain.c_str(), 1);
}

// Runs piece over a name=value text: name and value apart when it holds a '=', else whole.
void perPair(StrStoreW& text, void (*piece)(StrStoreW&)) {
  StrStoreW name{0, size_t(0)}, value{0, size_t(0)};
  if (!cutAtEquals(text, name, value)) {
    piece(text);
    return;
  }
  piece(name);
  piece(value);
  text.setStringAndStringLength(name.c_str(), int(name.length));
  text.append(u"=", 1);
  text.append(value.c_str(), int(value.length));
}

}  // namespace

ListEditorDialog::ListEditorDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("QZListEditorForm"));
  resize(534, 311);
  setMinimumSize(430, 200);
  setWindowIcon(QIcon::fromTheme(QStringLiteral("document-edit")));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 6);
  listEdit = new QPlainTextEdit(this);
  listEdit->setObjectName(QStringLiteral("Memo1"));
  // One entry a line, however long: the memo scrolls sideways instead of wrapping, and its lines
  // are read back whole.
  listEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  listEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(listEdit);
  auto* buttons = new QHBoxLayout;
  auto button = [this](const char* name, const QString& caption, int width) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumWidth(width);
    b->setAutoDefault(false);
    return b;
  };
  ClearButton = button("ClearButton", tr("Clear"), 90);
  OKBtn = button("OKBtn", tr("OK"), 90);
  OKBtn->setDefault(true);
  CancelBtn = button("CancelBtn", tr("Cancel"), 90);
  HelpBtn = button("HelpBtn", tr("Help"), 95);
  buttons->addWidget(ClearButton);
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(HelpBtn);
  layout->addLayout(buttons);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  connect(ClearButton, &QPushButton::clicked, this, [this] { ClearButtonClick(); });
}

ListEditorDialog::~ListEditorDialog() = default;

void ListEditorDialog::resetOptions() {
  captionText.setString(u"");
  listMode = kPlainList;
  separator = u';';
}

void ListEditorDialog::setMode(uint32_t mode) {
  listMode = mode;
  if (mode == kNameValueList)
    separator = u'&';
  else if (mode == kPlainList)
    separator = u';';
}

void ListEditorDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  onShown();
}

void ListEditorDialog::onShown() {
  if (captionText.length)
    setWindowTitle(qtext(captionText));
  else if (listMode == kNameValueList)
    setWindowTitle(tr("Enter one name=value per line; do not URL encode"));
  else
    setWindowTitle(tr("Enter one string per line"));
  listEdit->clear();
  workList.clear();
  workList.split(listText.c_str(), separator, StringArrayStoreW::kSplitSkipEmpty | StringArrayStoreW::kSplitRunsAsOne);
  QStringList lines;
  for (uint32_t i = 0; i < workList.inarray; ++i) {
    StrStoreW entry = workList.items[i]->text;
    if (listMode == kNameValueList) perPair(entry, showable);
    lines << qtext(entry);
  }
  if (!lines.isEmpty()) listEdit->setPlainText(lines.join(QLatin1Char('\n')));
  listEdit->setFocus();
}

void ListEditorDialog::getListText(StrStoreW& out) {
  workList.clear();
  // Each paragraph of the memo is one line, however wide it is shown.
  for (QTextBlock block = listEdit->document()->begin(); block.isValid(); block = block.next()) {
    StrStoreW line = storeText(block.text());
    line.trim(0);
    if (listMode == kNameValueList) perPair(line, encodable);
    if (line.length) workList.addStringEx2(&line, StringArrayStoreW::kPtrStore, nullptr, StringArrayStoreW::kAddAtEnd);
  }
  StrStoreW joined{0, size_t(0)};
  workList.join(&joined, separator);
  out = joined;
}

void ListEditorDialog::HelpBtnClick() {
  if (listMode == kNameValueList) {
    showMessageBox(
        this,
        u"Do not use URL encoding here; it will be encoded automatically when you press the OK button to "
        u"exit the editor.\n\nYou can use these escape sequences:\n\n"
        u"\\\\ - backslash character\n\\b - backspace\n\\f - form feed\n\\\\n - newline\n"
        u"\\r - carriage return\n\\t - tab",
        u"Editor Help", 0x10040, u"Enter one name=value per line.", nullptr);
    return;
  }
  std::u16string content = u"The lines will be combined and separated with a '";
  content += separator;
  content += u"' character when you press the OK button to exit the editor.";
  showMessageBox(this, content.c_str(), u"Editor Help", 0x10040, u"Enter one value per line.", nullptr);
}

void ListEditorDialog::ClearButtonClick() {
  if (showMessageBox(this, nullptr, u"Orvane: Clear?", 0x10024,
                     u"Are you sure you want to delete all the lines?", nullptr) == mb::kIdYes)
    listEdit->clear();
}

bool editList(QWidget* owner, ListEditorDialog*& dialog, StrStoreW& text) {
  if (!dialog) {
    dialog = new ListEditorDialog(owner);
    dialog->setMode(ListEditorDialog::kNameValueList);
  }
  if (text.length == 6 && text.toU16String() == u"(none)")
    dialog->listText.setString(u"");
  else
    dialog->listText = text;
  // An exit while the editor is open may destroy its owner, the editor and the slot that holds it.
  const QPointer<QWidget> alive(owner);
  const QPointer<ListEditorDialog> editor(dialog);
  const int answer = editor->exec();
  if ((owner && !alive) || !editor || answer != QDialog::Accepted) return false;
  StrStoreW result{0, size_t(0)};
  dialog->getListText(result);
  if (!result.length) result.setString(u"(none)");
  if (result.equals(text)) return false;
  text = result;
  return true;
}

void editControlList(QWidget* owner, ListEditorDialog*& dialog, QLineEdit* control, char16_t separator) {
  if (!control) return;
  if (!dialog) dialog = new ListEditorDialog(owner);
  dialog->listText = storeText(control->text());
  dialog->separator = separator;
  const QPointer<QWidget> alive(owner);
  const QPointer<ListEditorDialog> editor(dialog);
  const int answer = editor->exec();
  if ((owner && !alive) || !editor || answer != QDialog::Accepted) return;
  StrStoreW result{0, size_t(0)};
  dialog->getListText(result);
  const QString edited = qtext(result);
  if (edited != control->text()) control->setText(edited);
}

void installListEditor() {
  setPostDataListEditor([](QWidget* owner, QDialog*& slot, StrStoreW& text) {
    auto* editor = qobject_cast<ListEditorDialog*>(slot);
    if (slot && !editor) return false;  // a dialog of another kind in the slot: leave it alone
    const bool changed = editList(owner, editor, text);
    slot = editor;
    return changed;
  });
}
