# Helpers shared by the layer, test, fuzz and benchmark folders.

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

# orvane_add_layer(<target> DEPS <libs...>): a library of every .cpp in the current folder; static,
# or shared with ORVANE_SHARED_LAYERS (the test build), so that each of the many test programs links
# the layers by reference instead of carrying its own copy of them.
function(orvane_add_layer target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_srcs)
    add_library(${target} ${ORVANE_LAYER_KIND} ${_srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if("Qt6::Widgets" IN_LIST ARG_DEPS)
      orvane_precompile(${target} QTWIDGETS)
    else()
      orvane_precompile(${target} STD)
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

# orvane_add_tests(<prefix> [QT] LIBS <libs...>): one test program per *_test.cpp in the current folder,
# each registered with CTest under <prefix>_<file stem>. QT: the programs link Qt (see orvane_test_pch).
function(orvane_add_tests prefix)
  cmake_parse_arguments(ARG "QT" "" "LIBS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(_src ${_tests})
    get_filename_component(_stem ${_src} NAME_WE)
    set(_t ${prefix}_${_stem})
    add_executable(${_t} ${_src})
    target_link_libraries(${_t} PRIVATE ${ARG_LIBS} orvane_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    orvane_test_moc(${_t} ${_src})
    if(ARG_QT)
      orvane_test_pch(${_t} QT ${_src})
    else()
      orvane_test_pch(${_t} PLAIN ${_src})
    endif()
    add_test(NAME ${_t} COMMAND ${_t})
    set_tests_properties(${_t} PROPERTIES
      ENVIRONMENT "ORVANE_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR};ASAN_OPTIONS=halt_on_error=1:detect_leaks=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1;QT_QPA_PLATFORM=offscreen")
    orvane_test_cost(${_t})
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
    add_executable(fuzzreplay_${name} ${ARG_SOURCE} ${ARG_UNITS} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    target_link_libraries(fuzzreplay_${name} PRIVATE ${ARG_LIBS})
    add_test(NAME fuzzreplay_${name} COMMAND fuzzreplay_${name} ${_corpus})
    # Targets that draw with Qt's widgets meet the system libraries' leaks that the other tests
    # suppress too.
    set_tests_properties(fuzzreplay_${name} PROPERTIES
      ENVIRONMENT "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  endif()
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
