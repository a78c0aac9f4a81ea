# Compiles uses_header.c with the C compiler at every C level and with the C++ compiler at
# every C++ level, each time with -Wall -Wextra -pedantic -Werror, and fails on the first
# level that gives a diagnostic.
#   cmake -DC_COMPILER=... -DCXX_COMPILER=... -DINCLUDE=... -DSOURCE=... -DWORK=... -P check_header.cmake
file(MAKE_DIRECTORY ${WORK})
set(failed)
foreach(language c cxx)
  if(language STREQUAL c)
    set(compiler ${C_COMPILER})
    # c2x and c++2b: the names of C23 and C++23 that GCC 12 and Clang 14 both accept.
    set(levels c89 c99 c11 c17 c2x)
    set(as -xc)
  else()
    set(compiler ${CXX_COMPILER})
    set(levels c++98 c++11 c++14 c++17 c++20 c++2b)
    set(as -xc++)
  endif()
  foreach(level IN LISTS levels)
    execute_process(COMMAND ${compiler} -std=${level} -Wall -Wextra -pedantic -Werror -I${INCLUDE}
                            -c ${as} ${SOURCE} -o ${WORK}/uses_header_${level}.o
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0)
      message(STATUS "ok   -std=${level}")
    else()
      message(STATUS "FAIL -std=${level}:\n${output}")
      list(APPEND failed ${level})
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "the public header does not compile cleanly as: ${failed}")
endif()
