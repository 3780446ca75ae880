// TargetListView: the Batch Wizard's list of targets, one row per target with the columns
// "Target", "Proc", "Flags", "Results" and "Full Target" and the target's small icon; the one row
// update every change of a target goes through (updateListItem), the refill after a list was
// opened or a run merged its results, and the sorting by the column last clicked. It is the
// records' TargetRowView and TargetIconSource.
#pragma once

#include <QIcon>
#include <QTreeWidget>
#include <map>
#include <string>
#include <vector>

#include "batch/batchtarget.h"

class QTabWidget;

// A row of the view; its target is the row's data.
class TargetRowItem : public QTreeWidgetItem {
 public:
  explicit TargetRowItem(BatchTarget* target) : target(target) {}
  BatchTarget* target;
  bool operator<(const QTreeWidgetItem& other) const override;
};

// The order of two rows by the sort word (bit 0x01 ascending; the first of the column bits 0x02
// "Target", 0x04 "Proc", 0x08 "Flags", 0x10 "Results", 0x20 "Full Target" decides).
int compareTargetItems(const TargetRowItem& item1, const TargetRowItem& item2, uint32_t sortWord);

class TargetListView : public QTreeWidget, public TargetRowView, public TargetIconSource {
 public:
  enum Column { kTarget = 0, kProc = 1, kFlags = 2, kResults = 3, kFullTarget = 4 };
  // Bits of updateListItem.
  static constexpr unsigned kAdd = 0x001, kRemove = 0x002, kRefresh = 0x004, kSort = 0x008, kProcCell = 0x010,
                            kFlagsCell = 0x020, kKeepPage = 0x040, kAddUnsorted = 0x080, kResultsCell = 0x100;

  // The view becomes the window's target list view and the targets' icon table.
  explicit TargetListView(QWidget* parent = nullptr);
  ~TargetListView() override;

  // The page that holds the view, which the row update brings to the front.
  void setOwnerPage(QTabWidget* tabs, QWidget* page);

  // Adds, removes or refreshes the target's row (bits above). Raises "2018011514 (with flags N): "
  // and the failure when a step fails.
  void updateListItem(BatchTarget* target, unsigned flags);
  // Mode 1: every row rebuilt and sorted once; mode 2: the "Results" cells only.
  void refillTargetList(const PointerArrayManagerT<BatchTarget>& targets, int mode);
  // Options 0x1: column was clicked (the sort word follows it first); -1 for a click without a
  // column, else 0 after sorting.
  int sortTargetList(int column, int options);
  uint32_t sortWord() const;

  // TargetRowView.
  void updateTargetRow(BatchTarget& target, int mode) override { updateListItem(&target, mode); }
  void removeItem(TargetRowItem* item) override;
  void beginUpdate() override;
  void endUpdate() override;

  // TargetIconSource: positions in the view's icon table.
  int iconIndexOfPath(const char16_t* path) override;
  int iconIndexOfFileType(const char16_t* pattern) override;
  QIcon iconAt(int index) const;

 private:
  void fillRow(TargetRowItem& item, BatchTarget& target);
  void sortNow();
  int remember(const std::string& key, const QIcon& icon);

  QTabWidget* tabs_ = nullptr;
  QWidget* page_ = nullptr;
  int updateDepth_ = 0;
  std::vector<QIcon> icons_;
  std::map<std::string, int> iconIndex_;
};
