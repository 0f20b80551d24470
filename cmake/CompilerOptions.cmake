# The one place that sets compiler options for every target of the project.

# An interface target `name` with the warnings and, when PLANEX_SANITIZE is on, the given
# sanitizers (a -fsanitize= list).
function(planex_define_options name sanitizers)
  add_library(${name} INTERFACE)
  target_compile_options(${name} INTERFACE -Wall -Wextra
    $<$<BOOL:${PLANEX_WARNINGS_AS_ERRORS}>:-Werror>)
  if(PLANEX_SANITIZE)
    set(flags -fsanitize=${sanitizers} -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_compile_options(${name} INTERFACE ${flags})
    target_link_options(${name} INTERFACE ${flags})
  endif()
endfunction()

planex_define_options(planex_options address,undefined)

# What a program linking a sanitizer build of the library must add to its own flags.
if(PLANEX_SANITIZE)
  set(PLANEX_CONSUMER_CXX_FLAGS "-fsanitize=address,undefined -fno-omit-frame-pointer")
elseif(PLANEX_SANITIZE_THREAD)
  set(PLANEX_CONSUMER_CXX_FLAGS "-fsanitize=thread -fno-omit-frame-pointer")
endif()

# Helper executables that run under an address-space limit (the mesh import helper) cannot
# carry AddressSanitizer, which reserves terabytes of address space at start and so cannot
# start under such a limit; sanitizer builds give them UndefinedBehaviorSanitizer alone.
planex_define_options(planex_limited_process_options undefined)

if(PLANEX_SANITIZE_THREAD)
  if(PLANEX_SANITIZE)
    message(FATAL_ERROR "PLANEX_SANITIZE_THREAD and PLANEX_SANITIZE cannot be combined")
  endif()
  set(PLANEX_THREAD_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(planex_options INTERFACE ${PLANEX_THREAD_SANITIZER_FLAGS})
  target_link_options(planex_options INTERFACE ${PLANEX_THREAD_SANITIZER_FLAGS})
endif()

if(PLANEX_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PLANEX_BUILD_FUZZERS needs clang (CXX=clang++)")
  endif()
  # Coverage feedback for the fuzzing engine in every target; the fuzz executables link the
  # engine itself.
  target_compile_options(planex_options INTERFACE -fsanitize=fuzzer-no-link)
  target_link_options(planex_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Applies the project's options to a target without exporting them to consumers.
function(planex_apply_options target)
  target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:planex_options>)
endfunction()

function(planex_apply_limited_process_options target)
  target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:planex_limited_process_options>)
endfunction()
