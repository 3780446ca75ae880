// File dialogs and keyboard focus: how a file dialog is shown, preparing an open or save dialog
// from a remembered path, and moving the focus only where it can go.
#pragma once

#include <QStringList>

#include <string>

#include "core/strstorew.h"

class QFileDialog;
class QWidget;

// How a file dialog is shown.
struct FileDialogSetup {
  std::u16string title;
  std::u16string folder;      // initial folder (empty: the dialog's own)
  std::u16string fileName;    // proposed file name (empty: none)
  QStringList nameFilters;
  int filterIndex = 1;        // 1-based position in nameFilters
  std::u16string defaultSuffix;
  bool multiple = false;      // several files may be chosen (open dialogs)
};

// Flags of setupFileDialog.
constexpr unsigned kFileDialogPathList = 1;    // the path may be a ";" list (open dialogs only)
constexpr unsigned kFileDialogFolderOnly = 2;  // set only the folder, keep the file name

// Proposes the path's file name in the path's folder. Only a dialog of the exact class
// QFileDialog is touched (subclasses are left alone); acceptMode tells open from save. An empty
// path clears both the file name and the folder. A path without "/" gives itself as the file name
// and as the folder; an absolute path whose folder part comes out empty gets the folder "/".
void setupFileDialog(QFileDialog* dialog, const StrStoreW& path, unsigned flags);

// The name filters of a QFileDialog from a filter text "name (patterns)|patterns|...": each entry's
// name keeps its text before "(", and its patterns, split at ";" and ",", follow in parentheses
// separated by blanks ("XML Files (*.xml,*.xsd)" offers both patterns).
QStringList fileDialogNameFilters(const StrStoreW& filterText);

// The focus widget of the active window, or null.
QWidget* activeWindowControl();
// Gives the control the focus unless it is null, hidden, disabled, takes no focus, or the
// application is ending.
void safeSetFocus(QWidget* control);
// True when the widget with the keyboard focus is the control or lies inside it.
bool isFocusInside(const QWidget* control);
