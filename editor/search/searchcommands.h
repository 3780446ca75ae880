// The find and replace commands: Find, Find in All Open Documents, Next and Previous, Replace,
// Replace in All Open Documents, the search options, the clearing of the find and replace
// histories, the hidden search bar, Go to Line/Char and the showing of the last replace results.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

#include "core/strstorew.h"
#include "document/editview.h"
#include "editor/windowframe.h"

class Document;
class FindDialogUi;
class GoToLineAsker;
class QAction;
class QLabel;
class QMenu;
struct SearchOptions;

class SearchCommands : public CommandFamily {
 public:
  explicit SearchCommands(WindowFrame& frame);
  ~SearchCommands() override;

  // Makes the Search menu's items, the toolbar buttons, Go to Line/Char (also on the caret
  // position's field of the status bar) and the search bar's controls.
  void makeItems(QMenu* searchMenu, QWidget* searchBar, QLabel* caretPosition);
  // The find and replace items follow whether the document in front has text and may be written.
  void updateItems(bool hasText, bool writable);

  // Find (sender: the Find in All Open Documents item searches every open document).
  void find(QObject* sender = nullptr);
  // Next, or Previous when the sender is the Previous item.
  void findNext(QObject* sender = nullptr);
  void replace(QObject* sender = nullptr);
  void replaceInAllDocuments(QObject* sender = nullptr);
  void toggleSearchContinuesToNextDocument();
  void toggleReplaceContinueMessage();
  void clearFindReplaceHistory();
  void viewLastReplaceAllResults();
  void goToLine();
  void closeSearchBar();
  // The search bar's text and buttons have no behaviour: nothing shows the bar.
  void searchBarTextChanged();
  void findNextFromSearchBar();
  void findPreviousFromSearchBar();
  // The Search menu's check marks from the options.
  void updateSearchMenuChecks();

  // The one find and replace dialog record (its histories included).
  SearchOptions& searchOptions();

  std::unique_ptr<FindDialogUi> findDialogUi;
  std::unique_ptr<GoToLineAsker> goToLineDialog;
  QAction* SearchFind = nullptr;
  QAction* SearchFindBtn = nullptr;
  QAction* SearchFindAgain = nullptr;
  QAction* SearchReplace = nullptr;
  QAction* SearchReplaceBtn = nullptr;
  QAction* SearchFindAllOpen = nullptr;
  QAction* SearchFindPrevious = nullptr;
  QAction* SearchSearchContinues = nullptr;
  QAction* EditGoToLine = nullptr;
  // The document current when Find in All Open Documents started (null while none runs), and
  // the matches found since.
  Document* findAllStartDocument = nullptr;
  int32_t findAllMatchCount = 0;
  // The explanation of Find in All Open Documents was offered in this run.
  bool findAllExplained = false;
  // The summary of the last Replace in All Open Documents, shown again on demand.
  StrStoreW lastReplaceAllResults{0, size_t(0)};

 private:
  void continueFindInAllDocuments(QObject* sender);
  // What follows a search's answer, given at once or when a search in the background ends: after
  // the dialog's Find, after Next or Previous carrying a search on, or after one run afresh.
  enum class SearchStep { Find, Next, Afresh };
  void searchAnswered(SearchStep step, EditView* view, bool found, QObject* sender);
  // After Next or Previous (a search carried on, or a replace): a miss goes on in the next document
  // where the search runs over all of them or continues there.
  void nextAnswered(EditView* view, bool found, QObject* sender);
  // The view's search goes on in the background: the status bar says so until it ends, and its
  // answer is then taken as if it had come at once. A later search takes the place of this one.
  void awaitSearch(SearchStep step, EditView* view, QObject* sender);
  void searchFromDocumentStart();
  // Kind 1: the "Not Found" box for the view's search text; other kinds show nothing.
  void showSearchNotFound(EditView* view, int kind);
  // A search found its text: a "not found" or "stopped" line of an earlier search that the status
  // bar still shows goes, so that it does not stand beside the match.
  void searchFound();
  // Keeps where the view's search stopped at its limit, for the end of Find in All Open Documents.
  void noteFindAllStop(EditView* view);
  int openFindDialog(const QString& caption, int mode, EditView* view);
  void shareSearchWithOtherView(EditView* view);
  void makeSearchBar(QWidget* bar);

  // Where the search over all documents first stopped at its limit ("the caption" at line and
  // column); empty when it searched every document to its end.
  std::u16string findAllStop_;
  // The status line the last "not found" or "stopped" answer left.
  std::u16string notFoundLine_;
  QWidget* searchBar_ = nullptr;
  // The search awaited in the background and the status line that says it runs.
  QMetaObject::Connection awaitedSearch_;
  QPointer<EditView> awaitedView_;
  std::u16string searchingLine_;
};
