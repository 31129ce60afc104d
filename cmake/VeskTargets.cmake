# Shared settings for every target of the project: the language standard and
# the warnings are set per target, never globally.

add_library(vesk_warnings INTERFACE)
target_compile_options(vesk_warnings INTERFACE -Wall -Wextra -Wpedantic)
target_compile_features(vesk_warnings INTERFACE cxx_std_20)

# vesk_target_defaults(<target>): C++20, our warnings, no GNU extensions.
function(vesk_target_defaults target)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_link_libraries(${target} PRIVATE vesk_warnings)
endfunction()

# vesk_module_part(<target>): a static library linked into the plugin module,
# whose symbols stay hidden but for the module's two entries.
function(vesk_module_part target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
