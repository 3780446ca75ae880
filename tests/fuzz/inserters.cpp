// Fuzz target for the text inserters' configuration files: any bytes as an inserter's file. It
// loads with one of the reader's answers; every item it reads has a caption (and a hint unless it is
// a separator), and the items build their menus on a toolbar without a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QApplication>
#include <QToolBar>

#include "core/errorstorew.h"
#include "document/inserters.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

const std::string& filePath() {
  static const std::string path = [] {
    char name[] = "/tmp/orvane-fuzz-inserters-XXXXXX";
    const char* made = mkdtemp(name);
    return std::string(made ? made : "/tmp") + "/userinsertercfg.txt";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_inserters";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
  {
    std::ofstream out(filePath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  const InserterEntry entry{2, u"User", u"UserToolbar", u"UserMenu", 0, 0, 100};
  TextInserter inserter(entry);
  inserter.configFile.setString(QString::fromStdString(filePath()).toStdU16String().c_str());
  ErrorStoreW errors;
  const int result = ticlass::loadConfiguration(&inserter.items, &inserter, &errors);
  check(result == 0 || result == -1 || result == -2 || result == -3);
  if (result != 0 || !inserter.items) return 0;
  for (uint32_t i = 0; i < inserter.items->size(); ++i) {
    InserterItem* item = inserter.items->at(i);
    check(item && item->caption);
    if (!(item->flags & InserterItem::kSeparator)) check(item->hint != nullptr);
    StrStoreW caption(0, size_t(0)), work(0, size_t(0));
    ticlass::getItemCaption(item, &caption);
    ticlass::getItemHint(item, &work);
  }
  QToolBar toolbar;
  ticlass::buildToolbarMenus(&toolbar, inserter.items);
  return 0;
}
