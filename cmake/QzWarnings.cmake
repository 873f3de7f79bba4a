# Warnings for the project's own targets; third-party headers come in as system includes.
function(qz_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wnon-virtual-dtor -Wcast-align -Wunused
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    # In a unity batch every source is an included file, where GCC takes anonymous-namespace bases
    # (test fixtures) for a header's mistake.
    $<$<AND:$<BOOL:${QZ_UNITY}>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
endfunction()
