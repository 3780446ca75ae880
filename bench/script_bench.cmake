# The script benchmark runs the interpreter (through the script runner's fake job) beside Lua 5.4.
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
target_link_libraries(script_bench PRIVATE orvane_scriptrunner PkgConfig::LUA)
