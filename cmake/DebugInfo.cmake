# Debug information without the bulk. Every test program links the same
# static libraries, and full DWARF copied into each of them made one build
# about 10 GB. The plain builds keep full information in split .dwo files
# beside the objects, where gdb finds it; the sanitizer builds keep line
# tables only, which is all a report's stack needs.
if(SANITIZE STREQUAL "")
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$")
    add_compile_options(-gsplit-dwarf)
  endif()
elseif(SANITIZE MATCHES "^(address|thread)$")
  add_compile_options(-g1)
endif()
