# -DSANITIZE=address builds with AddressSanitizer and UBSan, -DSANITIZE=thread
# with ThreadSanitizer, -DSANITIZE=fuzzer the libFuzzer targets (clang only):
# every library with coverage for the fuzzer, AddressSanitizer and UBSan, and
# only the targets linked with the fuzzer's main.
set(SANITIZE "" CACHE STRING "address, thread or fuzzer")
if(SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(SANITIZE STREQUAL "fuzzer")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "the fuzz build needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Line tables are all a report's stack needs, at a fraction of the size.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined -gline-tables-only)
  add_link_options(-fsanitize=address,undefined)
elseif(NOT SANITIZE STREQUAL "")
  message(FATAL_ERROR "SANITIZE must be address, thread or fuzzer")
endif()
