# AddressSanitizer and UndefinedBehaviorSanitizer for the development build.
if(CSSFILTER_SANITIZE)
  set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${sanitizers})
  add_link_options(${sanitizers})
endif()
