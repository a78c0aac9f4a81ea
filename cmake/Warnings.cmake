# Compiler warnings shared by every target of the project.
add_library(cssfilter_warnings INTERFACE)
target_compile_options(cssfilter_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  $<$<BOOL:${CSSFILTER_WERROR}>:-Werror>)
