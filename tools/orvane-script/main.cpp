// orvane-script: runs user-function scripts outside a batch job, for testing them by hand.
#include <iostream>
#include <string>
#include <vector>

#include "tools/orvane-script/scriptrunner.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string out;
  int rc = runScriptCommand(args, out);
  std::cout << out;
  return rc;
}
