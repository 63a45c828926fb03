# Shared build conventions: one INTERFACE target of options linked by every
# target, one library per source folder, one test executable per folder.

add_library(oz_options INTERFACE)
target_compile_features(oz_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(oz_options INTERFACE
  -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual -Wmissing-declarations -Wvla)
target_include_directories(oz_options INTERFACE ${PROJECT_SOURCE_DIR})
# A program records only the shared libraries it calls into: each one linked
# but unused would still be loaded at every start (the tools' start time is
# mostly that), and ICU and libsecret are opened on first use instead.
target_link_options(oz_options INTERFACE LINKER:--as-needed)
# Test suites build with warnings as errors, so the warning count stays at
# zero: a warning in a test is as often a test that checks nothing.
# The sanitizer build is left out: its instrumentation makes GCC 12 report
# uninitialised values inside the standard library (std::regex, std::function)
# that are not there.
add_library(oz_test_options INTERFACE)
if(NOT OZ_SANITIZE)
  target_compile_options(oz_test_options INTERFACE -Werror)
endif()
if(OZ_SANITIZE)
  # float-cast-overflow is not part of "undefined" in GCC: a double too large
  # for the integer it becomes (a date, a size from a file) must still fail.
  target_compile_options(oz_options INTERFACE
    -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(oz_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()

# Libraries that form the core. Checked at the end of configuration so that a
# Qt dependency creeping into one of them fails the build rather than shipping.
set_property(GLOBAL PROPERTY OZ_CORE_TARGETS "")

function(oz_optional_subdirectory dir)
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
    add_subdirectory(${dir})
  endif()
endfunction()

# oz_library(<name> [CORE] SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(oz_library name)
  cmake_parse_arguments(A "CORE" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_SOURCES)
    add_library(${name} STATIC ${A_SOURCES})
    target_link_libraries(${name} PUBLIC oz_options ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  else()
    # Headers only so far.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE oz_options ${A_DEPS})
  endif()
  if(A_CORE)
    set_property(GLOBAL APPEND PROPERTY OZ_CORE_TARGETS ${name})
  endif()
endfunction()

# oz_test_suite(<label> [QT] [NAME <name>] SOURCES ... [DEPS ...])
# One GoogleTest executable per source folder, labelled with the folder's name
# (its path under tests/ for a folder inside another outside ui/, such as
# vault/crypto) so that `ctest -L <label>` runs just that folder. NAME names
# the executable (tests_<name>) when a folder has several or its label holds a
# slash. QT suites get moc and
# a main that starts a QApplication on the offscreen platform with the kit's
# pinned fonts, so widget tests need no display and see the same pixels on
# every machine (see testing/qt/QtTestMain.cpp).
function(oz_test_suite label)
  cmake_parse_arguments(A "QT" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SOURCES)
    return()
  endif()
  if(NOT A_NAME)
    set(A_NAME ${label})
  endif()
  set(exe tests_${A_NAME})
  add_executable(${exe} ${A_SOURCES})
  if(A_QT)
    set_target_properties(${exe} PROPERTIES AUTOMOC ON AUTORCC ON)
    target_link_libraries(${exe} PRIVATE oz_qt_options oz_test_options oz_testing oz_qt_test_main Qt6::Test ${A_DEPS}
                          GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${exe} PRIVATE oz_options oz_test_options oz_testing ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  # NO_PRETTY_VALUES: a test's name is GoogleTest's own. Otherwise a case
  # named by its suite's name generator gets the same name again, as the
  # printed parameter, after it.
  gtest_discover_tests(${exe}
    PROPERTIES LABELS ${label} ENVIRONMENT QT_QPA_PLATFORM=offscreen
    DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endfunction()

# --- GUI conventions (only when OZ_BUILD_APP is on) ---
# oz_qt_options: what every Qt target compiles with. Texts must be spelled as
# QString literals (u"..."_s) or come from the language engine, never cast
# silently from char*; signal connections may not narrow numbers.
# oz_ui_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A GUI folder's library: moc, rcc and uic on; Qt Widgets and the given GUI
# libraries public; the core libraries (PRIVATE_DEPS) private, so a screen's
# public header never hands core types to its users by accident.
function(oz_define_qt_options)
  add_library(oz_qt_options INTERFACE)
  target_link_libraries(oz_qt_options INTERFACE oz_options Qt6::Widgets)
  target_compile_definitions(oz_qt_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_NO_URL_CAST_FROM_STRING)
endfunction()

function(oz_ui_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON AUTOUIC ON)
  target_link_libraries(${name} PUBLIC oz_qt_options Qt6::Widgets ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# oz_ui_program(<name> SOURCES ... [DEPS ...]): a GUI executable.
function(oz_ui_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  target_link_libraries(${name} PRIVATE oz_qt_options ${A_DEPS})
endfunction()

# oz_benchmark(<name> SOURCES ... [DEPS ...]): built by default, never run by the tests.
function(oz_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${A_SOURCES})
  target_link_libraries(bench_${name} PRIVATE oz_options ${A_DEPS})
endfunction()

function(_oz_links_qt target out)
  set(${out} FALSE PARENT_SCOPE)
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS libs ilibs)
    if(lib MATCHES "Qt[0-9]*::")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${lib} AND lib MATCHES "^oz_")
      _oz_links_qt(${lib} sub)
      if(sub)
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

function(oz_check_core_has_no_qt)
  get_property(core GLOBAL PROPERTY OZ_CORE_TARGETS)
  foreach(t IN LISTS core)
    _oz_links_qt(${t} has)
    if(has)
      message(FATAL_ERROR "${t} is a core library and must not link Qt")
    endif()
  endforeach()
endfunction()
