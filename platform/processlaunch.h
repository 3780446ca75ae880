// Starting a program without a shell: an argument list, a working folder, standard streams on
// /dev/null, none of our descriptors inherited, and no zombie left (the program is not watched).
#pragma once

#include <string>
#include <vector>

// Starts argv[0] (a path) with argv in folder (empty: ours). 0 when the program runs, otherwise
// the errno of the step that failed (the folder, the start itself).
int startDetachedProgram(const std::vector<std::string>& argv, const std::string& folder);
// Runs argv[0] (a path) with argv, streams on /dev/null, and waits for it: its exit status, or -1
// when it could not be started or did not exit normally.
int runProgramAndWait(const std::vector<std::string>& argv);
