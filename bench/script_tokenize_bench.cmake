target_link_libraries(script_tokenize_bench PRIVATE orvane_script)
# The peer of a long argument list: Lua 5.4 loading a table constructor of as many integers (a Lua
# call takes at most a few hundred arguments).
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
target_link_libraries(script_tokenize_bench PRIVATE PkgConfig::LUA)
