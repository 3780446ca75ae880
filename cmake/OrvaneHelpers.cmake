# Helpers shared by the layer, test, fuzz and benchmark folders.

# Python runs the build's scripts (cmake/unity-groups.py, run for every library and test program as
# the build is configured). Found once here: inside a function its result would stay in the function,
# and each call would look for it again. The system's Python (tools/install-deps.sh installs it) comes
# before one a version manager puts first on the PATH, whose wrapper costs half a second a start.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Precompiled headers. Most of the compile time of a source that draws with Qt goes into reading the
# same standard, Qt and GoogleTest headers again; each library precompiles the ones its sources
# share, once, and every test program of a kind reuses one set built once (tests/CMakeLists.txt).
# Only outside headers are precompiled, never the project's own, so that a source still has to include
# what it uses. -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them.
set(ORVANE_PCH_STD <algorithm> <atomic> <chrono> <cstdint> <cstring> <deque> <filesystem> <functional>
  <map> <memory> <mutex> <optional> <set> <string> <string_view> <thread> <unordered_map> <utility> <vector>)
set(ORVANE_PCH_QTCORE <QByteArray> <QCoreApplication> <QDir> <QElapsedTimer> <QFileInfo> <QHash> <QList>
  <QMap> <QObject> <QPointer> <QRegularExpression> <QString> <QStringList> <QThread> <QTimer> <QUrl> <QVariant>)
set(ORVANE_PCH_QTWIDGETS ${ORVANE_PCH_QTCORE} <QAction> <QApplication> <QCheckBox> <QClipboard> <QCloseEvent>
  <QComboBox> <QDialog> <QDockWidget> <QDropEvent> <QEvent> <QFileDialog> <QGuiApplication> <QHBoxLayout>
  <QHeaderView> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMainWindow> <QMenu> <QMenuBar> <QMimeData>
  <QMouseEvent> <QPainter> <QPlainTextEdit> <QPushButton> <QSplitter> <QStatusBar> <QStyle> <QTabBar>
  <QTabWidget> <QToolBar> <QToolButton> <QTreeWidget> <QVBoxLayout> <QWidget>)

# orvane_dependency_prefix(<out> <setting> <script> <what> [script arguments...]): the folder of a
# dependency the project builds or unpacks itself into the user's cache: the setting's value when given,
# otherwise the folder the script (run as the build is configured, at no cost once its result is cached)
# prints.
function(orvane_dependency_prefix out setting script what)
  if(${setting})
    set(${out} ${${setting}} PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/${script} ${ARGN}
    OUTPUT_VARIABLE _prefix OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${what} with ${script} failed (${_result})")
  endif()
  set(${out} ${_prefix} PARENT_SCOPE)
endfunction()

# Qt's headers define the words "slots", "signals", "emit", "foreach" and "forever" as macros. A source
# that includes no Qt header itself and uses one of them must not be given Qt's headers first.
function(orvane_qt_free_keywords src out)
  file(READ ${src} _text)
  set(_free FALSE)
  if(NOT _text MATCHES "#include <Q" AND _text MATCHES "[^A-Za-z0-9_](slots|signals|emit|foreach|forever)[^A-Za-z0-9_]")
    set(_free TRUE)
  endif()
  set(${out} ${_free} PARENT_SCOPE)
endfunction()

# orvane_precompile(<target> STD|QTCORE|QTWIDGETS): the target's sources share one precompiled set of
# the standard library's headers, with QtCore's or Qt Widgets' most used ones.
function(orvane_precompile target kind)
  set(_headers ${ORVANE_PCH_STD})
  if(kind STREQUAL "QTCORE")
    list(APPEND _headers ${ORVANE_PCH_QTCORE})
  elseif(kind STREQUAL "QTWIDGETS")
    list(APPEND _headers ${ORVANE_PCH_QTWIDGETS})
  endif()
  target_precompile_headers(${target} PRIVATE ${_headers})
  if(NOT kind STREQUAL "STD")
    get_target_property(_srcs ${target} SOURCES)
    get_target_property(_dir ${target} SOURCE_DIR)
    foreach(_src ${_srcs})
      if(_src MATCHES "\\.cpp$")
        get_filename_component(_abs ${_src} ABSOLUTE BASE_DIR ${_dir})
        orvane_qt_free_keywords(${_abs} _free)
        if(_free)
          set_source_files_properties(${_src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
      endif()
    endforeach()
  endif()
endfunction()

# orvane_unity_groups(<target> <size> <sources...>): the target compiles its sources several at a time as
# one translation unit (CMake's unity build), up to <size> in a group. Most of a source's compile time goes
# into what it shares with the others (the standard library's, Qt's and GoogleTest's inline functions and
# templates, made again for every unit); a group makes it once. Sources compiled together never share a
# file-level name (cmake/unity-groups.py). Without precompiled headers, or with a size of 1, each source is
# compiled alone, so that such a build still shows a source that does not include what it uses.
function(orvane_unity_groups target size)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS OR size LESS 2 OR NOT ARGN)
    return()
  endif()
  # A source that must not be given Qt's headers first (orvane_qt_free_keywords), which another source of
  # its group could include, is compiled alone, as is one already marked so.
  get_target_property(_dir ${target} SOURCE_DIR)
  set(_together)
  foreach(_src ${ARGN})
    get_filename_component(_abs ${_src} ABSOLUTE BASE_DIR ${_dir})
    get_source_file_property(_alone ${_abs} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT _alone)
      orvane_qt_free_keywords(${_abs} _alone)
      if(_alone)
        set_source_files_properties(${_abs} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      else()
        list(APPEND _together ${_abs})
      endif()
    endif()
  endforeach()
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/unity-groups.py ${size} ${CMAKE_SOURCE_DIR} ${_together}
    OUTPUT_VARIABLE _groups RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "cmake/unity-groups.py failed on the sources of ${target}")
  endif()
  # A source's group is a property of the source in its folder, not of the target: targets of one folder
  # that compile the same sources (the engine's variants) share the grouping, which is the same for the
  # same sources, so a group is named for the sources it was made from.
  string(MD5 _key "${_together}")
  string(SUBSTRING ${_key} 0 8 _key)
  string(REGEX MATCHALL "[^\n]+" _groups "${_groups}")
  foreach(_line ${_groups})
    string(REGEX REPLACE "^([0-9]+) (.*)$" "\\1;\\2" _fields "${_line}")
    list(GET _fields 0 _group)
    list(GET _fields 1 _src)
    set_source_files_properties(${_src} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${_key}_${_group})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # GCC warns when a class declared in a header has a member of a type of the source's anonymous
  # namespace (a pimpl defined in its source), unless the source is the unit's main file; in a group it no
  # longer is, though nothing else in the group can see that type.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

set(ORVANE_LAYER_UNITY_BATCH 8 CACHE STRING "Sources of a layer compiled together as one translation unit")

# orvane_add_layer(<target> DEPS <libs...>): a library of every .cpp in the current folder; static,
# or shared with ORVANE_SHARED_LAYERS (the test build), so that each of the many test programs links
# the layers by reference instead of carrying its own copy of them.
function(orvane_add_layer target)
  cmake_parse_arguments(ARG "WITH_SUBFOLDERS" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # WITH_SUBFOLDERS: a subfolder without a build file of its own is part of the layer (the main
  # window's command families); one with a build file is a library of its own.
  if(ARG_WITH_SUBFOLDERS)
    file(GLOB _subdirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(_dir IN LISTS _subdirs)
      if(IS_DIRECTORY ${_dir} AND NOT EXISTS ${_dir}/CMakeLists.txt)
        file(GLOB _more CONFIGURE_DEPENDS ${_dir}/*.cpp)
        list(APPEND _srcs ${_more})
      endif()
    endforeach()
  endif()
  if(_srcs)
    add_library(${target} ${ORVANE_LAYER_KIND} ${_srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if("Qt6::Widgets" IN_LIST ARG_DEPS)
      orvane_precompile(${target} QTWIDGETS)
    else()
      orvane_precompile(${target} STD)
    endif()
    # Shared layers (the test build) compile in groups. A static layer's sources are compiled alone: a
    # link takes from an archive only the units it needs (the engine library takes the URL parser from
    # the core layer and nothing more), and a unit of several sources would bring all of them.
    if(ORVANE_SHARED_LAYERS)
      orvane_unity_groups(${target} ${ORVANE_LAYER_UNITY_BATCH} ${_srcs})
      # A program installed from such a build loads them from its own folder, as they load each other.
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
      install(TARGETS ${target} LIBRARY DESTINATION lib/orvane)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# orvane_test_pch(<target> QT|PLAIN <source>): the test program reuses the precompiled headers of its kind
# (tests/CMakeLists.txt): QT for programs that link Qt (compiled as position-independent code, as Qt
# asks), PLAIN for the others. A program compiled with other definitions that those headers read
# (QT_NO_KEYWORDS) must not reuse them: GCC would read the headers again, and clang take them as built.
function(orvane_test_pch target kind src)
  if(kind STREQUAL "QT")
    get_filename_component(_abs ${src} ABSOLUTE)
    orvane_qt_free_keywords(${_abs} _free)
    if(NOT _free)
      target_precompile_headers(${target} REUSE_FROM orvane_test_pch_qt)
    endif()
  else()
    target_precompile_headers(${target} REUSE_FROM orvane_test_pch_plain)
  endif()
endfunction()

# orvane_test_moc(<target> <source>): a test program is one source; Qt's meta-object compiler has work
# in it only when that source declares a meta-object (Q_OBJECT and its kin), and then the source includes
# its own .moc file. Without one, AUTOMOC would still scan the program and compile an empty
# mocs_compilation.cpp with the precompiled headers, a few seconds of processor time per program, so it
# is turned off there.
function(orvane_test_moc target src)
  get_target_property(_automoc ${target} AUTOMOC)
  if(_automoc)
    get_filename_component(_abs ${src} ABSOLUTE)
    file(READ ${_abs} _text)
    if(NOT _text MATCHES "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
  endif()
endfunction()

# orvane_syntax_only(<folder>...): with ORVANE_TESTS_SYNTAX_ONLY, every program defined in the folders and
# their subfolders is compiled for its diagnostics only, without code, and not linked
# (cmake/syntax-only.sh). CI's second compiler checks the test and benchmark sources this way; the test
# build compiles, links and runs them.
function(orvane_syntax_only)
  foreach(_dir ${ARGN})
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_t ${_targets})
      get_target_property(_type ${_t} TYPE)
      if(_type STREQUAL "EXECUTABLE")
        get_target_property(_launcher ${_t} CXX_COMPILER_LAUNCHER)
        if(NOT _launcher)
          set(_launcher)
        endif()
        list(PREPEND _launcher ${CMAKE_SOURCE_DIR}/cmake/syntax-only.sh compile)
        set_target_properties(${_t} PROPERTIES CXX_COMPILER_LAUNCHER "${_launcher}"
          RULE_LAUNCH_LINK "${CMAKE_SOURCE_DIR}/cmake/syntax-only.sh link")
      endif()
    endforeach()
    get_property(_subdirs DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    if(_subdirs)
      orvane_syntax_only(${_subdirs})
    endif()
  endforeach()
endfunction()

# Test costs. CTest starts the tests of the highest COST first in a parallel run; without a COST
# and without timings of its own (a fresh build, as in CI) it starts them in the order they were
# added, so a test of a minute could start last and end the run long after the others.
# tests/test-costs.txt holds the measured seconds of the longest tests; orvane_test_cost(<name>)
# gives a test its line's value as COST, so that these start first and overlap the many short ones.
# The other tests get CTest's own timings from their second run on.
set_property(GLOBAL PROPERTY ORVANE_TEST_COSTS_USED "")
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/test-costs.txt)
  file(STRINGS ${CMAKE_SOURCE_DIR}/tests/test-costs.txt _lines REGEX "^[A-Za-z0-9_]+ +[0-9]+$")
  foreach(_line ${_lines})
    string(REGEX REPLACE " +" ";" _fields "${_line}")
    list(GET _fields 0 _name)
    list(GET _fields 1 _secs)
    set_property(GLOBAL PROPERTY ORVANE_TEST_COST_${_name} ${_secs})
    set_property(GLOBAL APPEND PROPERTY ORVANE_TEST_COSTS_LISTED ${_name})
  endforeach()
endif()

function(orvane_test_cost name)
  get_property(_cost GLOBAL PROPERTY ORVANE_TEST_COST_${name})
  if(_cost)
    set_tests_properties(${name} PROPERTIES COST ${_cost})
    set_property(GLOBAL APPEND PROPERTY ORVANE_TEST_COSTS_USED ${name})
  endif()
endfunction()

# Warns about lines of tests/test-costs.txt that name no test (a test renamed or removed).
function(orvane_check_test_costs)
  get_property(_listed GLOBAL PROPERTY ORVANE_TEST_COSTS_LISTED)
  get_property(_used GLOBAL PROPERTY ORVANE_TEST_COSTS_USED)
  foreach(_name ${_listed})
    if(NOT _name IN_LIST _used)
      message(WARNING "tests/test-costs.txt names ${_name}, which is no test of this build")
    endif()
  endforeach()
endfunction()

# Test programs. Most of a test source's compile time goes into the code it shares with the other
# sources of its folder (GoogleTest's, the standard library's and Qt's inline functions and templates,
# compiled again with the sanitizers in every source), and every program is a link of its own. So the
# sources of a folder are built into one program, compiled a few at a time as one translation unit
# (CMake's unity build; ORVANE_TEST_UNITY_BATCH sources each), and each source keeps its own CTest entry,
# <prefix>_<file stem>, which runs that program with --orvane_source=<file>: only the source's own tests
# run, in a process of their own, as when the source was a program of its own
# (tests/support/sourcemain.cpp). A source stays a program of its own when it declares a meta-object
# (Qt's meta-object compiler works per source), when it must not be given Qt's headers first
# (orvane_qt_free_keywords), or when it is named in ALONE (a program that tools or the README run by its
# name, or one built with settings of its own).
set(ORVANE_TEST_UNITY_BATCH 8 CACHE STRING "Test sources compiled together as one translation unit")

# The main that runs one source's tests, shared by every program built from several test sources.
function(orvane_test_main_library)
  if(NOT TARGET orvane_test_main)
    add_library(orvane_test_main STATIC ${CMAKE_SOURCE_DIR}/tests/support/sourcemain.cpp)
    target_link_libraries(orvane_test_main PUBLIC GTest::gtest)
  endif()
endfunction()

# _orvane_source_test_program(<program> <sources...>): a test program built from several test sources,
# whose main runs one source's tests at a time (tests/support/sourcemain.cpp); the program names its
# sources, so that its main can tell a source's tests from the others.
function(_orvane_source_test_program program)
  set(_names)
  foreach(_src ${ARGN})
    get_filename_component(_name ${_src} NAME)
    list(APPEND _names ${_name})
  endforeach()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${program}_sources.cpp.in
    "// The sources of this test program (tests/support/sourcemain.cpp).\n"
    "extern const char* const kOrvaneTestProgramSources;\n"
    "const char* const kOrvaneTestProgramSources = \"${_names}\";\n")
  configure_file(${CMAKE_CURRENT_BINARY_DIR}/${program}_sources.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/${program}_sources.cpp
    COPYONLY)
  add_executable(${program} ${ARGN} ${CMAKE_CURRENT_BINARY_DIR}/${program}_sources.cpp)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${program}_sources.cpp PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
  target_link_libraries(${program} PRIVATE orvane_test_main)
endfunction()

# orvane_test_program(<test name> <out-var>): the program target that holds the test of that CTest name
# (its own, or the program of its folder it was built into), for settings that its source needs:
# definitions, libraries and dependencies given to a program apply to every source in it.
function(orvane_test_program name out)
  get_property(_p GLOBAL PROPERTY ORVANE_TEST_PROGRAM_${name})
  if(NOT _p)
    message(FATAL_ERROR "${name} is no test program of this build")
  endif()
  set(${out} ${_p} PARENT_SCOPE)
endfunction()

# orvane_test_settings(<test name> [LIBS <libs...>] [DEFINITIONS <defs...>] [DEPENDS <targets...>]): what the
# test's source needs besides its folder's libraries, given to the program that holds it. A program built
# from several sources takes them for all of them, so a definition may not take two values in one
# program (such a source belongs in a GROUP or ALONE of its own, orvane_add_tests).
function(orvane_test_settings name)
  cmake_parse_arguments(ARG "" "" "LIBS;DEFINITIONS;DEPENDS" ${ARGN})
  orvane_test_program(${name} _p)
  if(ARG_LIBS)
    target_link_libraries(${_p} PRIVATE ${ARG_LIBS})
  endif()
  foreach(_def ${ARG_DEFINITIONS})
    string(REGEX MATCH "^[A-Za-z0-9_]+" _macro "${_def}")
    get_property(_was GLOBAL PROPERTY ORVANE_TEST_DEF_${_p}_${_macro} SET)
    if(_was)
      get_property(_old GLOBAL PROPERTY ORVANE_TEST_DEF_${_p}_${_macro})
      if(NOT _old STREQUAL _def)
        message(FATAL_ERROR "${name} defines ${_def}, and another source of ${_p} ${_old}")
      endif()
    else()
      set_property(GLOBAL PROPERTY ORVANE_TEST_DEF_${_p}_${_macro} "${_def}")
      target_compile_definitions(${_p} PRIVATE "${_def}")
    endif()
  endforeach()
  if(ARG_DEPENDS)
    add_dependencies(${_p} ${ARG_DEPENDS})
  endif()
endfunction()

# Registers a test of a test program with CTest, under the environment every test gets; ARGN are the
# program's arguments.
function(_orvane_register_test name program)
  add_test(NAME ${name} COMMAND ${program} ${ARGN})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "ORVANE_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR};ASAN_OPTIONS=halt_on_error=1:detect_leaks=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1;QT_QPA_PLATFORM=offscreen")
  orvane_test_cost(${name})
endfunction()

# orvane_add_tests(<prefix> [QT] LIBS <libs...> [ALONE <stems...>] [GROUPS <group>:<stem>...]):
# the *_test.cpp of the current folder, each registered with CTest under <prefix>_<file stem>; built
# into the program <prefix>_tests, or with GROUPS into <prefix>_<group> (sources that need settings
# the others must not get), or with ALONE as a program <prefix>_<stem> of their own.
# QT: the programs link Qt (see orvane_test_pch).
function(orvane_add_tests prefix)
  cmake_parse_arguments(ARG "QT" "" "LIBS;ALONE;GROUPS" ${ARGN})
  orvane_test_main_library()
  if(ARG_QT)
    set(_kind QT)
  else()
    set(_kind PLAIN)
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(_programs)
  foreach(_src ${_tests})
    get_filename_component(_stem ${_src} NAME_WE)
    set(_t ${prefix}_${_stem})
    file(READ ${_src} _text)
    set(_alone FALSE)
    if(_stem IN_LIST ARG_ALONE OR _text MATCHES "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
      set(_alone TRUE)
    elseif(ARG_QT)
      orvane_qt_free_keywords(${_src} _alone)
    endif()
    if(_alone)
      add_executable(${_t} ${_src})
      target_link_libraries(${_t} PRIVATE ${ARG_LIBS} orvane_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
      orvane_test_moc(${_t} ${_src})
      orvane_test_pch(${_t} ${_kind} ${_src})
      _orvane_register_test(${_t} ${_t})
      set_property(GLOBAL PROPERTY ORVANE_TEST_PROGRAM_${_t} ${_t})
      continue()
    endif()
    set(_program ${prefix}_tests)
    foreach(_g ${ARG_GROUPS})
      if(_g MATCHES "^([A-Za-z0-9_]+):${_stem}$")
        set(_program ${prefix}_${CMAKE_MATCH_1})
      endif()
    endforeach()
    # A source that sets up the process for all its tests (a QApplication made before the first test,
    # tests/app/widgettestapp.h) shares a program only with sources that do the same, so that no
    # source's tests run in a process set up for another's.
    if(_text MATCHES "#include \"tests/app/widgettestapp.h\"")
      set(_program ${_program}_widgetapp)
    endif()
    if(NOT _program IN_LIST _programs)
      list(APPEND _programs ${_program})
      set(_sources_of_${_program})
    endif()
    list(APPEND _sources_of_${_program} ${_src})
    _orvane_register_test(${_t} ${_program} --orvane_source=${_stem}.cpp)
    set_property(GLOBAL PROPERTY ORVANE_TEST_PROGRAM_${_t} ${_program})
  endforeach()
  foreach(_program ${_programs})
    _orvane_source_test_program(${_program} ${_sources_of_${_program}})
    target_link_libraries(${_program} PRIVATE ${ARG_LIBS} orvane_testsupport GTest::gtest GTest::gmock)
    # No source of it declares a meta-object.
    set_target_properties(${_program} PROPERTIES AUTOMOC OFF)
    orvane_unity_groups(${_program} ${ORVANE_TEST_UNITY_BATCH} ${_sources_of_${_program}})
    if(_kind STREQUAL "QT")
      target_precompile_headers(${_program} REUSE_FROM orvane_test_pch_qt)
    else()
      target_precompile_headers(${_program} REUSE_FROM orvane_test_pch_plain)
    endif()
  endforeach()
endfunction()

# orvane_add_fuzz_target(<name> SOURCE <file> [UNITS <files...>] LIBS <libs...>)
# The source defines LLVMFuzzerTestOneInput. With ORVANE_FUZZ it becomes a libFuzzer program
# fuzz_<name>; in the normal build it is linked with the replay driver and CTest runs it over
# tests/fuzz/corpus/<name>/, so every seed corpus is checked on every run. UNITS are a layer's own
# files that use nothing of the layer's Qt parts: the target compiles them itself and links the
# lower layers only, so that it does not wait for the Qt layers to build.
function(orvane_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE" "UNITS;LIBS" ${ARGN})
  set(_corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  if(ORVANE_FUZZ)
    add_executable(fuzz_${name} ${ARG_SOURCE} ${ARG_UNITS})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  else()
    # The replay driver is the same for every target: compiled once, linked into each program.
    if(NOT TARGET orvane_fuzz_replay_main)
      add_library(orvane_fuzz_replay_main OBJECT ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    endif()
    add_executable(fuzzreplay_${name} ${ARG_SOURCE} ${ARG_UNITS} $<TARGET_OBJECTS:orvane_fuzz_replay_main>)
    target_link_libraries(fuzzreplay_${name} PRIVATE ${ARG_LIBS})
    add_test(NAME fuzzreplay_${name} COMMAND fuzzreplay_${name} ${_corpus})
    # Targets that draw with Qt's widgets meet the system libraries' leaks that the other tests
    # suppress too.
    set_tests_properties(fuzzreplay_${name} PROPERTIES
      ENVIRONMENT "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  endif()
endfunction()

# orvane_add_screenshot_tests(<prefix> <group> [BESIDE_PROGRAM] SOURCES <files...> LIBS <libs...>
#                             [UNITS <files...>] [DEFINITIONS <defs...>] [DEPENDS <targets...>]):
# test sources that write screenshots of windows, built into one program <prefix>_screenshot_group_<group>
# and compiled a few at a time as one translation unit, as the test programs of orvane_add_tests are
# (each such source compiled alone costs half a minute, nearly all of it in what the sources share).
# Each source keeps its CTest entry <prefix>_<file stem>, which runs the program with
# --orvane_source=<file>: only that source's tests, in a process of their own, under a real X server
# (Xvfb) when one can be started, else the offscreen platform. BESIDE_PROGRAM builds the program in the
# build's top folder, where it loads the real engine library and the scheme files as the program does.
# UNITS are sources of the program that hold no tests. No source may declare a meta-object (Qt's
# meta-object compiler works per source).
function(orvane_add_screenshot_tests prefix group)
  cmake_parse_arguments(ARG "BESIDE_PROGRAM" "" "SOURCES;UNITS;LIBS;DEFINITIONS;DEPENDS" ${ARGN})
  orvane_test_main_library()
  set(_program ${prefix}_screenshot_group_${group})
  set(_sources)
  foreach(_src ${ARG_SOURCES})
    get_filename_component(_abs ${_src} ABSOLUTE)
    file(READ ${_abs} _text)
    if(_text MATCHES "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
      message(FATAL_ERROR "${_src} declares a meta-object: give it a program of its own (orvane_add_screenshot_test)")
    endif()
    list(APPEND _sources ${_abs})
  endforeach()
  _orvane_source_test_program(${_program} ${_sources})
  if(ARG_UNITS)
    target_sources(${_program} PRIVATE ${ARG_UNITS})
    set_source_files_properties(${ARG_UNITS} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
  endif()
  target_link_libraries(${_program} PRIVATE ${ARG_LIBS} orvane_screenshots orvane_testsupport GTest::gtest)
  if(ARG_DEFINITIONS)
    target_compile_definitions(${_program} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${_program} ${ARG_DEPENDS})
  endif()
  if(ARG_BESIDE_PROGRAM)
    set_target_properties(${_program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  set_target_properties(${_program} PROPERTIES AUTOMOC OFF)
  orvane_unity_groups(${_program} ${ORVANE_TEST_UNITY_BATCH} ${_sources})
  target_precompile_headers(${_program} REUSE_FROM orvane_test_pch_qt)
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    set(_run ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${_program}>)
    set(_platform xcb)
  else()
    set(_run $<TARGET_FILE:${_program}>)
    set(_platform offscreen)
  endif()
  foreach(_src ${_sources})
    get_filename_component(_stem ${_src} NAME_WE)
    get_filename_component(_name ${_src} NAME)
    set(_t ${prefix}_${_stem})
    add_test(NAME ${_t} COMMAND ${_run} --orvane_source=${_name})
    set_tests_properties(${_t} PROPERTIES
      ENVIRONMENT "ORVANE_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR};ASAN_OPTIONS=halt_on_error=1:detect_leaks=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1;QT_QPA_PLATFORM=${_platform}")
    orvane_test_cost(${_t})
    set_property(GLOBAL PROPERTY ORVANE_TEST_PROGRAM_${_t} ${_program})
  endforeach()
endfunction()

# orvane_add_screenshot_test(<name> SOURCE <file> LIBS <libs...>): a test program that writes
# screenshots of windows, drawn by a real X server (Xvfb) when one can be started, else by the
# offscreen platform.
function(orvane_add_screenshot_test name)
  cmake_parse_arguments(ARG "" "SOURCE" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvane_screenshots orvane_testsupport GTest::gtest GTest::gtest_main)
  orvane_test_moc(${name} ${ARG_SOURCE})
  orvane_test_pch(${name} QT ${ARG_SOURCE})
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    add_test(NAME ${name} COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
    set(_platform xcb)
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(_platform offscreen)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "ORVANE_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR};ASAN_OPTIONS=halt_on_error=1:detect_leaks=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1;QT_QPA_PLATFORM=${_platform}")
  orvane_test_cost(${name})
endfunction()
