add_compile_options(-Wall -Wextra)
if(ORVESSA_WERROR)
  add_compile_options(-Werror)
endif()
