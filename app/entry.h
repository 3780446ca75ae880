// The program's entry: builds the application object, hands it the command line, lets the start-up
// routine decide whether this process goes on, creates the main window, runs the event loop, and
// tears everything down in a fixed order whichever way start-up ended. Exceptions of the start-up
// and of every event handler are shown in a message box: the platform's Exception with its message,
// anything else as "2017101300".
#pragma once

#include <QApplication>
#include <string>

#include "app/appservices.h"

// The program's QApplication: reports an exception that leaves an event handler and carries on.
class OrvaneApplication : public QApplication {
 public:
  OrvaneApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// What the entry is given by the program's main (or by a test).
struct EntryServices {
  AppFactories factories;
  StartupServices* startup = nullptr;         // null: start-up goes on, nothing is read
  MainWindowFactory* mainWindow = nullptr;    // null: no main window, no event loop
};

// Runs the program; returns its exit code. Uses the running QApplication when there is one (it
// should be an OrvaneApplication), else makes its own.
int runOrvane(int argc, char** argv, const EntryServices& services);

// The command line as one text: the arguments after the program name, joined with blanks, each
// quoted when it is empty or holds white space (a blank, tab, line break, form feed or vertical
// tab) or a quote (a quote inside is doubled).
std::u16string joinCommandLine(int argc, char** argv);

// Shows an exception's message the way the entry's guarded blocks do.
void showEntryException(const std::u16string& message);

// The help file: the program's folder followed by "/Documentation/dizurezoziri.voz"; empty before
// the entry set it.
const std::u16string& applicationHelpFile();
