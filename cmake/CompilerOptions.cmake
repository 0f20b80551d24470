# The one place that sets compiler options for every target of the project.
add_library(planex_options INTERFACE)
target_compile_options(planex_options INTERFACE -Wall -Wextra)

if(PLANEX_SANITIZE)
  set(PLANEX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                             -fno-omit-frame-pointer)
  target_compile_options(planex_options INTERFACE ${PLANEX_SANITIZER_FLAGS})
  target_link_options(planex_options INTERFACE ${PLANEX_SANITIZER_FLAGS})
endif()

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
