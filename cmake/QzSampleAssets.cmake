# The staged sample tree: build/<preset>/stage/assets/ holds the text of assets/ copied and every
# file the asset tools generate beside it. The game, ./play and the tests read the staged tree.
#
#   qz_generated_assets(<name> OUTPUTS <paths below stage/assets> [BYPRODUCTS <files...>]
#                       COMMAND <cmd...> DEPENDS <files...>)
#
# adds one generator step (its command runs with the staged asset folder as working folder) to the
# `sample_assets` target; BYPRODUCTS are files it writes outside the tree (absolute paths).
# Generators must write the same bytes on every run.

set(QZ_STAGE_DIR ${CMAKE_BINARY_DIR}/stage)
set(QZ_STAGE_ASSETS ${QZ_STAGE_DIR}/assets)
# Every image artgen draws on one sheet, for a reviewer; beside the stage, not in the game's tree.
set(QZ_ART_CONTACT_SHEET ${CMAKE_BINARY_DIR}/art_contact_sheet.png)

file(GLOB_RECURSE qz_asset_texts CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/assets
  ${CMAKE_SOURCE_DIR}/assets/*)
set(qz_staged_texts "")
foreach(rel IN LISTS qz_asset_texts)
  set(out ${QZ_STAGE_ASSETS}/${rel})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/assets/${rel} ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/${rel} VERBATIM)
  list(APPEND qz_staged_texts ${out})
endforeach()
add_custom_target(sample_assets ALL DEPENDS ${qz_staged_texts})

# The files a generator's recipe names: the first word of every line that is not blank or a
# comment.
function(qz_recipe_outputs recipe out_var)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${recipe})
  file(STRINGS ${recipe} lines)
  set(outs "")
  foreach(line IN LISTS lines)
    # An "anim" line writes a strip and its description.
    if(line MATCHES "^[ \t]*anim[ \t]+([^ \t]+)")
      list(APPEND outs ${CMAKE_MATCH_1}.png ${CMAKE_MATCH_1}.xml)
    elseif(line MATCHES "^[ \t]*([^# \t][^ \t]*)")
      list(APPEND outs ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out_var} ${outs} PARENT_SCOPE)
endfunction()

function(qz_generated_assets name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "OUTPUTS;BYPRODUCTS;COMMAND;DEPENDS")
  set(outs "")
  foreach(rel IN LISTS arg_OUTPUTS)
    list(APPEND outs ${QZ_STAGE_ASSETS}/${rel})
  endforeach()
  add_custom_command(OUTPUT ${outs}
    BYPRODUCTS ${arg_BYPRODUCTS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QZ_STAGE_ASSETS}
    COMMAND ${arg_COMMAND}
    WORKING_DIRECTORY ${QZ_STAGE_ASSETS}
    DEPENDS ${arg_DEPENDS} VERBATIM)
  add_custom_target(sample_assets_${name} DEPENDS ${outs})
  add_dependencies(sample_assets sample_assets_${name})
endfunction()

# Generated binary fixtures of the tests, benchmarks and fuzz seeds live beside the build, not
# in the game's tree: the sound tests' tones (target `sound_test_tones`, tools/soundgen).
# qz_generated_test_files(<target> TOOL <tool target> RECIPE <recipe> FOLDER <folder>): the files a
# generator writes from a recipe into a folder beside the build (test data, benchmark inputs and
# fuzz seeds, not the game's asset tree), made by target <target>.
function(qz_generated_test_files target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TOOL;RECIPE;FOLDER" "")
  qz_recipe_outputs(${arg_RECIPE} names)
  set(outs "")
  foreach(name IN LISTS names)
    list(APPEND outs ${arg_FOLDER}/${name})
  endforeach()
  add_custom_command(OUTPUT ${outs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_FOLDER}
    COMMAND $<TARGET_FILE:${arg_TOOL}> ${arg_RECIPE} ${arg_FOLDER}
    DEPENDS ${arg_TOOL} ${arg_RECIPE} VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${outs})
endfunction()

set(QZ_SOUND_TONES_DIR ${CMAKE_BINARY_DIR}/testdata/sound)
set(QZ_IMAGE_TESTDATA_DIR ${CMAKE_BINARY_DIR}/testdata/images)
set(QZ_IMAGE_BENCHDATA_DIR ${CMAKE_BINARY_DIR}/testdata/images1024)
# The movie player's test movies (target `movie_test_files`, tools/moviegen).
set(QZ_MOVIE_TESTDATA_DIR ${CMAKE_BINARY_DIR}/testdata/movies)
# The 3D tests' model files, benchmark input and fuzz seeds (target `o3d_test_files`,
# tools/o3dgen).
set(QZ_O3D_TESTDATA_DIR ${CMAKE_BINARY_DIR}/testdata/models)
