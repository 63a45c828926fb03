# Sourced by run-demo.sh and test.sh: the one way they configure build/gui, so
# whichever runs second finds the first one's objects compiled (same flags,
# same generator) and builds only what is still missing. Line tables only
# (-g1): failures and sanitizer reports still name file and line, and the
# builds take about a quarter less time than with full debug information.
# shellcheck shell=bash
oz_build_flags=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
