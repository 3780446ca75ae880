#include "app/treehelpers.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "app/appservices.h"
#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/messagebox.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "core/shellopen.h"

namespace {

char16_t upperAZ(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

bool captionMatches(const QString& caption, const char16_t* text, int flags) {
  const std::u16string a = caption.toStdU16String(), b = text;
  if (flags & 1) return a == b;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upperAZ(a[i]) != upperAZ(b[i])) return false;
  return true;
}

QString caption(const QTreeWidgetItem* item) { return item->text(0); }

StrStoreW fromQString(const QString& s) { return StrStoreW(s.toStdU16String()); }

// Hands the address to the engine when it is loaded and bound, else to the desktop.
void openPage(const StrStoreW& address) {
  MainWindowServices* window = mainWindowServices();
  const intptr_t owner = reinterpret_cast<intptr_t>(window ? window->mainWidget() : nullptr);
  EditorApplication* app = editorApplication;
  const bool engineLoaded = app && app->engineState && app->engineState->engineModule;
  if (engineLoaded && QEL.QELDisplayHelpW)
    QEL.QELDisplayHelpW(owner, qel::kShowAddress, address.c_str(), 0);
  else
    openDocumentWithShell(owner, address.c_str(), 0);
}

}  // namespace

StrStoreW& getTreeNodePath(StrStoreW& result, QTreeWidgetItem* node) {
  if (!node) {
    result.setString(nullptr);
    return result;
  }
  QString path = caption(node);
  for (QTreeWidgetItem* parent = node->parent(); parent; parent = parent->parent())
    path = caption(parent) + QStringLiteral(" > ") + path;
  result = fromQString(path);
  return result;
}

void dumpTreeView(StrStoreW& text, QTreeWidget* tree) {
  if (!tree) {
    text += u"TreeView is nullptr";
    return;
  }
  QString out;
  int count = 0;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    ++count;
    out += QStringLiteral(", \"") + caption(*it) + QLatin1Char('"');
  }
  text += fromQString(QStringLiteral("Count: %1").arg(count) + out + QLatin1Char('.'));
}

QTreeWidgetItem* findTreeNodeByText(QTreeWidget* tree, const char16_t* text, int flags) {
  if (!tree || !text) return nullptr;
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (captionMatches(caption(*it), text, flags)) return *it;
  return nullptr;
}

bool deleteTreeNodeByText(QTreeWidget* tree, const char16_t* text, int flags) {
  QTreeWidgetItem* item = findTreeNodeByText(tree, text, flags);
  if (!item) return false;
  delete item;  // takes its children with it
  return true;
}

QTreeWidgetItem* selectTreeNodeByText(QTreeWidget* tree, const char16_t* text) {
  QTreeWidgetItem* item = findTreeNodeByText(tree, text, 0);
  if (!item) return nullptr;
  for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent()) parent->setExpanded(true);
  tree->scrollToItem(item);
  tree->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
  return item;
}

void buildSaveErrorMessage(StrStoreW& message, const char16_t* name, MessageBoxRequest* request,
                           const Exception* error) {
  message.setString(u"Error saving ");
  if (name) message += name;
  message += u".";
  if (error && !error->message().empty()) {
    message += u"\\n\\nMore info: ";
    message += error->message().c_str();
  }
  if (request)
    request->setFooterInfo(
        u"Check the path, filename, and disk access rights (is the file read-only?, is it in use by another process?).", 0);
}

StrStoreW onlineHelpPageAddress(int kind, const char16_t* text) {
  StrStoreW address(product::kHelpPage);
  StrStoreW encoded(0, size_t(0));
  address += u"?m=";
  address += QString::number(kind).toStdU16String().c_str();
  address += u"&h=";
  address += encoded.urlEncodeUtf8(text, 0);
  address += u"&v=";
  address += encoded.urlEncodeUtf8(product::kVersionText, 0);
  return address;
}

StrStoreW askQuestionPageAddress() {
  StrStoreW address(product::kAskQuestionPage);
  StrStoreW encoded(0, size_t(0));
  address += u"?s=Ask+a+Question&v=";
  address += encoded.urlEncodeUtf8(product::kVersionText, 0);
  return address;
}

bool openOnlineHelpPage(int kind, const char16_t* text) {
  if (kind < 0 || !text || !*text) return false;
  openPage(onlineHelpPageAddress(kind, text));
  return true;
}

void openAskQuestionPage() { openPage(askQuestionPageAddress()); }
