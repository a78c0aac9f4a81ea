# AddressSanitizer and UndefinedBehaviorSanitizer for the development build.
if(CSSFILTER_SANITIZE)
  set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${sanitizers})
  add_link_options(${sanitizers})
endif()

# ThreadSanitizer for the tsan preset; it cannot be combined with the two above.
option(CSSFILTER_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
if(CSSFILTER_SANITIZE_THREAD)
  if(CSSFILTER_SANITIZE)
    message(FATAL_ERROR "CSSFILTER_SANITIZE_THREAD and CSSFILTER_SANITIZE exclude each other")
  endif()
  set(thread_sanitizer -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${thread_sanitizer})
  add_link_options(${thread_sanitizer})
endif()
