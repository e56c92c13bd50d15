# Checks that every test's name is plain and stable: letters, digits and
# _ . / - (< > : for the types of typed tests), at most 200 characters.  A
# parameter printed into a name (a struct as its bytes, pointers included)
# would make names unreadable and different from one build to the next.
#
#   cmake -DCTEST=<ctest> -DBUILD=<build-dir> -P tests/check_test_names.cmake
execute_process(COMMAND "${CTEST}" -N --test-dir "${BUILD}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N failed (${status}):\n${listing}")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" entries "${listing}")
set(count 0)
set(bad "")
foreach(entry IN LISTS entries)
  math(EXPR count "${count} + 1")
  string(REGEX REPLACE "^Test +#[0-9]+: " "" name "${entry}")
  string(LENGTH "${name}" length)
  if(NOT name MATCHES "^[A-Za-z0-9_./<>:-]+$" OR length GREATER 200)
    string(APPEND bad "\n  ${entry}")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "ctest -N lists no test in ${BUILD}:\n${listing}")
endif()
if(bad)
  message(FATAL_ERROR "test names that are not plain, or longer than 200 characters:${bad}")
endif()
message(STATUS "${count} test names, all plain")
