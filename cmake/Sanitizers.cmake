# Two extra build configurations, each in a build folder of its own (scripts/sanitize.sh,
# scripts/fuzz.sh):
#   CORVANTIS_SANITIZE  every library, program and test with AddressSanitizer and
#                       UndefinedBehaviorSanitizer; any report fails the test that caused it.
#   CORVANTIS_FUZZ      the libFuzzer targets of tests/fuzz (clang only), with everything they
#                       link instrumented for coverage and both sanitizers.
# Without either, tests/fuzz still builds each target as a small program that replays its
# seed corpus, so the checks the targets make run with every test run.
option(CORVANTIS_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(CORVANTIS_FUZZ "Build the libFuzzer targets (clang); implies the sanitizers" OFF)

if(CORVANTIS_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "CORVANTIS_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

if(CORVANTIS_SANITIZE OR CORVANTIS_FUZZ)
  # Undefined behaviour stops the program instead of printing and going on, so a test or a
  # fuzz run cannot pass over it.
  set(_corvantis_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Qt's own code is not instrumented; the checks of calls through function pointers and of
    # dynamic types would read its objects as foreign.
    list(APPEND _corvantis_sanitizers -fno-sanitize=function,vptr)
  else()
    list(APPEND _corvantis_sanitizers -fno-sanitize=vptr)
  endif()
  add_compile_options(${_corvantis_sanitizers})
  add_link_options(${_corvantis_sanitizers})
  if(CORVANTIS_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()
