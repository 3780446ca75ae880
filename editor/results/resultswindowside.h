// ResultsWindowSide: the results window as the main window holds it. It wires the results window's
// pages (the page control's close button, the results commands' pages and items, clicks in the
// structure views) and hands the results commands the other families' items their pop-up menus
// show; it answers the documents' asks for the pages, their captions and images and the list
// images, shows and hides the results area, and gives the edit views their line colours (a
// position marker's, and while message lines are coloured, the message kind's). The window owns it,
// makes it with its families and forwards its seams for the results window to it.
#pragma once

#include <QObject>
#include <QIcon>

#include "document/document.h"
#include "document/linepainting.h"

class CommandFamilies;
class EditDocument;
class EditView;
class IdleTaskHost;
struct MainWindowControls;
class QTreeWidget;
class QWidget;
class WindowFrame;

class ResultsWindowSide : public QObject {
 public:
  using ResultsSheet = DocumentWindowServices::ResultsSheet;

  // controls: the results window's page control, pages, panels and the views it colours; frame:
  // the document and view in front; families: the commands whose items the results window's menus
  // show; host: the screen's pixels per inch the message trees' rows follow.
  ResultsWindowSide(QObject* window, MainWindowControls& controls, WindowFrame& frame, CommandFamilies& families,
                    IdleTaskHost& host);

  // The message trees draw their nodes' markup with their images (set up once the views exist).
  void setUpMessageTrees();
  // Wires the results window's pages, views and items (once, from the window's constructor).
  void setUpPages();
  // Hands the results commands the other families' items their pop-up menus show (once, after the
  // Links page's items are made).
  void setUpPopupMenus();
  // A click in a structure view moves the editor to the source of the structure line.
  void structureViewMouseUp(QObject* sender, Qt::KeyboardModifiers modifiers);

  // The page widget of a results page (null for None), the page in front and bringing one to the
  // front, a page's tab caption and image, the Messages panel's caption.
  QWidget* sheet(ResultsSheet which) const;
  ResultsSheet activeSheet() const;
  void setActiveSheet(ResultsSheet which);
  void setTabCaption(ResultsSheet which, const char16_t* caption);
  void setTabImage(ResultsSheet which, int image);
  bool structurePanelVisible() const;
  void setMessagesPanelCaption(const char16_t* caption);
  // A result view's image of an index: the view's own small images, else the message images.
  QIcon listImage(QTreeWidget* view, int index) const;

  // The results area under the editors: request 1 shown, 0 hidden, -1 as it is; flags 0x1 does it
  // even when it already is so. Its height is kept in the settings while it is hidden.
  void showResultsArea(int request, unsigned flags);

  // Line colours of the edit views: which 1 the document views' handler, 2 the structure views'.
  // A document view's line takes a position marker's colours, else (while message lines are
  // coloured) its message kind's: 1 maroon/white, 2 yellow/black, 3 navy/white. A structure view's
  // line takes only a position marker's.
  void attachLineAttributes(EditView* view, int which);
  void documentLineAttributes(EditView* sender, int line, LineAttributes& attributes);
  void resultsLineAttributes(EditView* sender, int line, LineAttributes& attributes);
  // Repaints the document views that show a document (null: both) after its line markers changed.
  void invalidateEditViews(EditDocument* document);
  // Whether the document views colour their message lines (the interface refresh decides).
  bool messageLineColouring = false;

 private:
  MainWindowControls& controls_;
  WindowFrame& frame_;
  CommandFamilies& families_;
  IdleTaskHost& host_;
};
