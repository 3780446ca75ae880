// Test helper: reads a JSON text with Python's json module, a real JSON parser.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/testsupport.h"

namespace orvane::test {

inline bool pythonJsonAvailable() { return std::system("python3 -c 'import json' >/dev/null 2>&1") == 0; }

// The code points of the JSON string held by utf8Json, as "XXXX XXXX ...", or "ERROR" when
// Python cannot read it.
inline std::string parseJsonStringWithPython(const std::string& utf8Json) {
  TempDir dir;
  writeFileBytes(dir / "in.json", utf8Json);
  std::string command = "python3 -c \"import json,sys; s=json.load(open(sys.argv[1],encoding='utf-8')); "
                        "print(' '.join('%04X' % ord(c) for c in s))\" '" +
                        (dir / "in.json").string() + "' 2>/dev/null || echo ERROR";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "ERROR";
  std::string out;
  char chunk[256];
  while (fgets(chunk, sizeof chunk, pipe)) out += chunk;
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace orvane::test
