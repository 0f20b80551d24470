# The one place that sets compiler options for every target of the project.

# An interface target `name` with the warnings and, when PLANEX_SANITIZE is on, the given
# sanitizers (a -fsanitize= list).
function(planex_define_options name sanitizers)
  add_library(${name} INTERFACE)
  target_compile_options(${name} INTERFACE -Wall -Wextra)
  if(PLANEX_SANITIZE)
    set(flags -fsanitize=${sanitizers} -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_compile_options(${name} INTERFACE ${flags})
    target_link_options(${name} INTERFACE ${flags})
  endif()
endfunction()

planex_define_options(planex_options address,undefined)

# Helper executables that run under an address-space limit (the mesh import helper) cannot
# carry AddressSanitizer, which reserves terabytes of address space at start and so cannot
# start under such a limit; sanitizer builds give them UndefinedBehaviorSanitizer alone.
planex_define_options(planex_limited_process_options undefined)

# Applies the project's options to a target without exporting them to consumers.
function(planex_apply_options target)
  target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:planex_options>)
endfunction()

function(planex_apply_limited_process_options target)
  target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:planex_limited_process_options>)
endfunction()
