# The one place that sets compiler options for every target of the project.
add_library(planex_options INTERFACE)
target_compile_options(planex_options INTERFACE -Wall -Wextra)

if(PLANEX_SANITIZE)
  set(PLANEX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                             -fno-omit-frame-pointer)
  target_compile_options(planex_options INTERFACE ${PLANEX_SANITIZER_FLAGS})
  target_link_options(planex_options INTERFACE ${PLANEX_SANITIZER_FLAGS})
endif()

# Applies the project's options to a target without exporting them to consumers.
function(planex_apply_options target)
  target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:planex_options>)
endfunction()
