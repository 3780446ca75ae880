// Every command item of the main window and of the Batch Wizard window, as a user first meets them,
// compared line by line with a stored list: each place an item stands in (the menu bar and its
// menus, a toolbar, a pop-up menu, a button's drop-down), its object name, text, keys and states.
// The list guards the command items through changes that must leave them as they are.
//
// The state listed: a clean start (a fresh home, the fake engine, no tips), the main window shown
// after its first idle passes, one page (page.html) opened from a file and three idle passes more;
// then Tools > Batch Wizard opened and shown. Each window is listed twice: as it stands ("start"),
// and with every one of its menus opened in turn, menu bar menus, submenus, pop-up menus and
// drop-downs alike, each item read while its menu is open ("open"), since many menus set their
// items up as they open. A line holds the item's place, object name, text, keys, states, icon (its
// theme name), tooltip and status-bar hint.
//
// ORVANE_WRITE_ACTION_DUMP=1 writes this run's list over the stored one.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/ui/batchwizardwindow.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

fs::path storedListPath() {
  const char* source = std::getenv("ORVANE_TEST_SOURCE_DIR");
  return fs::path(source ? source : ".") / "tests/editor/data/commanditems.txt";
}

// One line of text: line breaks and tabs written as escapes, so that each item stays one line.
std::string oneLine(const QString& text) {
  std::string out;
  for (char c : text.toStdString()) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

std::string nameOf(const QObject* object) {
  return object->objectName().isEmpty() ? std::string("(") + object->metaObject()->className() + ")"
                                        : object->objectName().toStdString();
}

// The icon of an item: its theme name, "standard" for an icon without a name, "none" without one.
std::string iconOf(const QAction* action) {
  const QIcon icon = action->icon();
  if (icon.isNull()) return "none";
  return icon.name().isEmpty() ? std::string("standard") : icon.name().toStdString();
}

// Writes the items of one window: the places each stands in, found from the containers that show it.
class ItemLister {
 public:
  ItemLister(QWidget* root, std::vector<QWidget*> excluded,
             std::vector<std::pair<std::string, std::string>> masks)
      : root_(root), excluded_(std::move(excluded)), masks_(std::move(masks)) {}

  // Every item of the window: its children, and whatever its widgets show that is not their child.
  std::vector<QAction*> items() const {
    std::vector<QAction*> out;
    std::set<QAction*> seen;
    auto take = [&](QAction* action) {
      if (action && !excluded(action) && seen.insert(action).second) out.push_back(action);
    };
    for (QAction* action : root_->findChildren<QAction*>()) take(action);
    QList<QWidget*> widgets = root_->findChildren<QWidget*>();
    widgets.push_back(root_);
    for (QWidget* widget : widgets) {
      if (excluded(widget)) continue;
      for (QAction* action : widget->actions()) take(action);
    }
    return out;
  }

  // Every menu of the window that a user can open: menus, drop-downs of buttons and pop-up menus.
  std::vector<QMenu*> menus() const {
    std::vector<QMenu*> out;
    for (QMenu* menu : root_->findChildren<QMenu*>())
      if (!excluded(menu)) out.push_back(menu);
    return out;
  }

  std::string line(const char* phase, const char* window, const std::string& place, QAction* action) const {
    // The Insert Time/Date items show the present time as a sample in their texts: the sample
    // stands as a name.
    const bool timeSample = action->objectName().startsWith(QLatin1String("TagsDateTime"));
    auto shown = [timeSample](const QString& value) {
      std::string text = oneLine(value);
      const size_t close = text.find('"', 1);
      if (timeSample && text.size() > 1 && text[0] == '"' && close != std::string::npos)
        text = "\"<now>" + text.substr(close);
      return text;
    };
    std::ostringstream out;
    out << phase << ' ' << window << " | " << place << " | " << nameOf(action) << " | \""
        << shown(action->text()) << "\" | "
        << oneLine(QKeySequence::listToString(action->shortcuts(), QKeySequence::PortableText)) << " | "
        << (action->isEnabled() ? "enabled" : "disabled") << (action->isCheckable() ? " checkable" : "")
        << (action->isChecked() ? " checked" : "") << (action->isVisible() ? "" : " hidden")
        << (action->isSeparator() ? " separator" : "") << " | icon " << iconOf(action) << " | tip \""
        << shown(action->toolTip()) << "\" | status \"" << shown(action->statusTip()) << "\"";
    std::string text = out.str();
    for (const auto& [from, to] : masks_)
      for (size_t at = text.find(from); !from.empty() && at != std::string::npos;
           at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
  }

  // The places an item stands in: "menubar <name> > <menu title> > ... #<position>", "toolbar <name>
  // #<position>", "popup <name> > ...", "button <name> > ...", "widget <name>"; "(nowhere)" when no
  // container shows it.
  std::vector<std::string> placesOf(QAction* action) const {
    std::vector<std::string> out;
    for (QObject* owner : action->associatedObjects()) {
      auto* widget = qobject_cast<QWidget*>(owner);
      if (!widget) continue;
      const std::string at = " #" + std::to_string(widget->actions().indexOf(action));
      if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
        out.push_back("menubar " + nameOf(bar) + at);
      } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
        for (const std::string& path : menuPaths(menu, 0)) out.push_back(path + at);
      } else if (auto* toolbar = qobject_cast<QToolBar*>(widget)) {
        out.push_back("toolbar " + nameOf(toolbar) + at);
      } else if (auto* button = qobject_cast<QToolButton*>(widget);
                 button && button->defaultAction() == action &&
                 qobject_cast<QToolBar*>(button->parentWidget())) {
        // A toolbar's button for the item: the toolbar's own place says it when the toolbar shows the
        // item itself; a button put on the toolbar as a widget stands at the widget's place.
        auto* toolbar = static_cast<QToolBar*>(button->parentWidget());
        if (toolbar->actions().contains(action)) continue;
        const QList<QAction*> shown = toolbar->actions();
        for (qsizetype i = 0; i < shown.size(); ++i)
          if (toolbar->widgetForAction(shown[i]) == button)
            out.push_back("toolbar " + nameOf(toolbar) + " button #" + std::to_string(i));
      } else {
        out.push_back("widget " + nameOf(widget));
      }
    }
    if (out.empty()) out.push_back("(nowhere)");
    std::sort(out.begin(), out.end());
    return out;
  }

  // The paths of a menu: through each place its own item stands in, else the button whose drop-down
  // it is, else a pop-up menu of its own.
  std::vector<std::string> menuPaths(QMenu* menu, int depth) const {
    std::vector<std::string> out;
    const std::string title = " > " + oneLine(menu->title());
    if (depth < 12) {
      for (QObject* owner : menu->menuAction()->associatedObjects()) {
        auto* widget = qobject_cast<QWidget*>(owner);
        if (!widget || excluded(widget)) continue;
        if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
          out.push_back("menubar " + nameOf(bar) + title);
        } else if (auto* parent = qobject_cast<QMenu*>(widget)) {
          for (const std::string& path : menuPaths(parent, depth + 1)) out.push_back(path + title);
        } else if (auto* toolbar = qobject_cast<QToolBar*>(widget)) {
          out.push_back("toolbar " + nameOf(toolbar) + title);
        }
      }
    }
    if (out.empty()) {
      for (QToolButton* button : root_->findChildren<QToolButton*>())
        if (button->menu() == menu && !excluded(button)) {
          const QAction* shown = button->defaultAction();
          out.push_back("button " + (shown ? nameOf(shown) : nameOf(button)) + " > " + nameOf(menu));
        }
      for (QAction* item : items())
        if (item->menu<QMenu*>() == menu && item != menu->menuAction())
          out.push_back("dropdown " + nameOf(item) + " > " + nameOf(menu));
    }
    if (out.empty()) out.push_back("popup " + nameOf(menu) + title);
    std::sort(out.begin(), out.end());
    return out;
  }

  // Whether an object is left out: it belongs to a window listed apart, or to Qt's own parts (the
  // menu bar's and toolbars' overflow buttons, whose menus depend on the window's width, and the
  // items of Qt's file dialog), which carry names that begin with "qt_".
  bool excluded(const QObject* object) const {
    for (const QObject* at = object; at; at = at->parent()) {
      if (at->objectName().startsWith(QLatin1String("qt_"))) return true;
      for (QWidget* other : excluded_)
        if (at == other) return true;
    }
    return false;
  }

 private:
  QWidget* root_;
  std::vector<QWidget*> excluded_;
  std::vector<std::pair<std::string, std::string>> masks_;
};

// The lines of a window as it stands: one per item and place.
void listStanding(const ItemLister& lister, const char* window, std::vector<std::string>& lines) {
  for (QAction* action : lister.items())
    for (const std::string& place : lister.placesOf(action))
      lines.push_back(lister.line("start", window, place, action));
}

// The lines of each menu of a window while it is open: the menu is opened the way a user opens it
// (its items set up as it shows), read, and closed. Menus that opening others made are opened in
// the rounds after; a menu let go on the way is passed over.
void listOpened(const ItemLister& lister, const char* window, std::vector<std::string>& lines) {
  std::vector<QPointer<QMenu>> opened;
  auto wasOpened = [&opened](QMenu* menu) {
    return std::any_of(opened.begin(), opened.end(),
                       [menu](const QPointer<QMenu>& at) { return at == menu; });
  };
  for (int round = 0; round < 10; ++round) {
    std::vector<QPointer<QMenu>> next;
    for (QMenu* menu : lister.menus())
      if (!wasOpened(menu)) next.emplace_back(menu);
    if (next.empty()) break;
    for (const QPointer<QMenu>& menu : next) {
      if (!menu) continue;
      opened.push_back(menu);
      menu->popup(QPoint(10, 10));
      QCoreApplication::processEvents();
      if (!menu) continue;
      const std::vector<std::string> paths = lister.menuPaths(menu, 0);
      const QList<QAction*> shown = menu->actions();
      for (qsizetype i = 0; i < shown.size(); ++i)
        for (const std::string& path : paths)
          lines.push_back(lister.line("open", window, path + " #" + std::to_string(i), shown[i]));
      menu->hide();
      QCoreApplication::processEvents();
    }
  }
}

// The lines that differ between the stored list and this run's, both sorted, as a unified diff's
// body: "-" stored only, "+" this run only.
std::string differences(const std::vector<std::string>& stored, const std::vector<std::string>& now) {
  std::ostringstream out;
  size_t i = 0, j = 0;
  while (i < stored.size() || j < now.size()) {
    if (j == now.size() || (i < stored.size() && stored[i] < now[j])) {
      out << "-" << stored[i++] << "\n";
    } else if (i == stored.size() || now[j] < stored[i]) {
      out << "+" << now[j++] << "\n";
    } else {
      ++i;
      ++j;
    }
  }
  return out.str();
}

void waitForIdlePasses(MainWindow& window, uint64_t passes) {
  const uint64_t until = window.idleTasks->idlePassCount + passes;
  QElapsedTimer clock;
  clock.start();
  while (window.idleTasks->idlePassCount < until && clock.elapsed() < kWindowEventWaitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_GE(window.idleTasks->idlePassCount, until)
      << "gave up after " << kWindowEventWaitMs / 1000 << " s waiting for " << passes << " idle passes";
}

class ActionDump : public StartedWindowSuite<MainWindow> {
 protected:
  static void SetUpTestSuite() {
    installBatchWizardWindow();
    StartedWindowSuite<MainWindow>::SetUpTestSuite();
  }
};

TEST_F(ActionDump, BothWindowsItemsMatchTheStoredList) {
  // No box is part of the state listed: one would be recorded here, not shown, and fail the test.
  RecordingPresenter boxes;
  ASSERT_TRUE(waitForStartUp(*window, StartShow::Shown));
  TempDir dir;
  ASSERT_NE(openFileInNewTab(*window, dir.path() / "page.html",
                             "<!DOCTYPE html>\n<html><head><title>Page</title></head>\n"
                             "<body><p>One paragraph.</p></body></html>\n"),
            nullptr);
  waitForIdlePasses(*window, 3);
  // Paths of this run's own folders stand as names in the list.
  const std::vector<std::pair<std::string, std::string>> masks = {{dir.path().string(), "<page folder>"},
                                                                  {QDir::homePath().toStdString(), "<home>"}};

  std::vector<std::string> lines;
  {
    const ItemLister lister(window, {gBatchWizardWindow}, masks);
    listStanding(lister, "main", lines);
    listOpened(lister, "main", lines);
  }

  QAction* tools = window->findChild<QAction*>(QStringLiteral("ToolsBatchWizard"));
  ASSERT_NE(tools, nullptr);
  ASSERT_TRUE(tools->isEnabled()) << tools->toolTip().toStdString();
  tools->trigger();
  ASSERT_NE(gBatchWizardWindow, nullptr);
  gBatchWizardWindow->firstUsePromptShown = true;
  gBatchWizardWindow->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(gBatchWizardWindow, kWindowEventWaitMs))
      << "gave up after " << kWindowEventWaitMs / 1000
      << " s waiting for the Batch Wizard window to be exposed";
  waitForIdlePasses(*window, 2);
  {
    const ItemLister lister(gBatchWizardWindow, {}, masks);
    listStanding(lister, "wizard", lines);
    listOpened(lister, "wizard", lines);
  }
  std::sort(lines.begin(), lines.end());
  for (const PresentedBox& box : boxes.boxes)
    ADD_FAILURE() << "a box came up: " << QString::fromStdU16String(box.content).toStdString();

  const fs::path stored = storedListPath();
  const char* write = std::getenv("ORVANE_WRITE_ACTION_DUMP");
  if (write && std::string(write) == "1") {
    fs::create_directories(stored.parent_path());
    std::ofstream out(stored, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
    ASSERT_TRUE(out.good()) << stored;
    std::printf("wrote %zu lines to %s\n", lines.size(), stored.c_str());
    return;
  }
  std::ifstream in(stored, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no stored list at " << stored << " (ORVANE_WRITE_ACTION_DUMP=1 writes it)";
  std::vector<std::string> expected;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) expected.push_back(line);
  std::sort(expected.begin(), expected.end());
  const std::string diff = differences(expected, lines);
  EXPECT_TRUE(diff.empty()) << "the command items differ from the stored list (" << expected.size()
                            << " lines stored, " << lines.size()
                            << " now); ORVANE_WRITE_ACTION_DUMP=1 writes this run's list\n--- "
                            << stored.string() << "\n+++ this run\n"
                            << diff;
}

}  // namespace
}  // namespace orvane::test
