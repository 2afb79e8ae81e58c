# Every test of a sanitizer build runs with the sanitizers' options, the end-to-end
# scripts' programs included (they inherit CTest's environment): CTest reads this
# file before it starts any test. Options already set in the environment win.
set(HOARDWRIGHT_LSAN_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/tests/support/lsan.supp)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/sanitizer-environment.cmake CONTENT [=[
if(NOT DEFINED ENV{ASAN_OPTIONS})
    set(ENV{ASAN_OPTIONS} "detect_leaks=1:check_initialization_order=1:strict_init_order=1")
endif()
if(NOT DEFINED ENV{UBSAN_OPTIONS})
    set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1")
endif()
if(NOT DEFINED ENV{LSAN_OPTIONS})
    # Leaks inside system libraries only; each entry says why.
    set(ENV{LSAN_OPTIONS} "suppressions='@HOARDWRIGHT_LSAN_SUPPRESSIONS@':print_suppressions=0")
endif()
]=] @ONLY)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
             ${CMAKE_BINARY_DIR}/sanitizer-environment.cmake)
