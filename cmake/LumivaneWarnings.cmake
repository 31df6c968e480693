# Warning set shared by every target of ours; third-party headers come in as system headers.
add_library(lumivane_warnings INTERFACE)
target_compile_options(lumivane_warnings INTERFACE
  -Wall -Wextra -Wpedantic
  -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
  -Wfloat-conversion -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
  -Wmisleading-indentation
  $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond -Wduplicated-branches -Wlogical-op>
  $<$<BOOL:${LUMIVANE_WERROR}>:-Werror>)

if(LUMIVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every target of ours: warnings on, C++23.
function(lumivane_target target)
  target_link_libraries(${target} PRIVATE lumivane_warnings)
  target_compile_features(${target} PUBLIC cxx_std_23)
endfunction()
