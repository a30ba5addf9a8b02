# The engine, the game and the headless test sources compile in batches,
# each batch as one translation unit: every source parses much the same
# headers and instruments their inline code again, which was most of a cold
# sanitized build (nine batches of engine sources: 252 s of processor time
# as batches, 394 s apart).
#
# A target's sources, in the order of their paths, are cut into batches
# where a source's path hashes to a value below KESTRANE_UNITY_CUT in 256,
# and after KESTRANE_UNITY_BATCH sources at most. Where a batch starts depends on its own first source alone, so a
# source added, removed or renamed changes the batch it lies in, and no
# other; each batch is named after its first source.
#
# A name a source keeps to itself (an unnamed namespace, static, a constant)
# must differ from those of every other source of its target, whichever
# batch holds them: kestrane_local_names checks every pair before the
# target compiles. Sources marked SKIP_UNITY_BUILD_INCLUSION compile alone.
option(KESTRANE_UNITY_BUILD "Compile the engine, game and headless test sources in batches, each batch as one unit" ON)
# Each batch parses the engine's and the test framework's headers and
# compiles their inline code once more: under the sanitizers a headless
# test batch of two sources took 14 s of processor time, one of thirty-two
# 120 s. One cut in about forty sources and at most 48 to a batch, against
# one in twenty and 32, took the cold 64-bit build from 74 to 60
# processor-minutes (the headless tests 33 to 24, the engine 24 to 21);
# the largest batch needs 2.4 GB of memory to compile.
set(KESTRANE_UNITY_CUT 6 CACHE STRING "A batch starts where a source's path hashes below this, in 256")
set(KESTRANE_UNITY_BATCH 48 CACHE STRING "The most sources in one batch")

# kestrane_unity_batches(target [CUT n]): CUT 0 cuts a target of few
# sources only where a batch is full.
function(kestrane_unity_batches target)
  if(NOT KESTRANE_UNITY_BUILD)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 batches "" "CUT" "")
  if(NOT DEFINED batches_CUT)
    set(batches_CUT ${KESTRANE_UNITY_CUT})
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(batched "")
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    if(NOT path MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(alone "${path}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT alone)
      list(APPEND batched "${path}")
    endif()
  endforeach()
  list(SORT batched)
  set(size 0)
  foreach(path IN LISTS batched)
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
    string(SHA1 hash "${relative}")
    string(SUBSTRING "${hash}" 0 2 byte)
    math(EXPR value "0x${byte}")
    if(size EQUAL 0 OR value LESS batches_CUT OR size GREATER_EQUAL KESTRANE_UNITY_BATCH)
      string(REGEX REPLACE "\\.cpp$" "" group "${relative}")
      string(REGEX REPLACE "[^A-Za-z0-9]" "_" group "${group}")
      set(size 0)
    endif()
    set_source_files_properties("${path}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${group}")
    math(EXPR size "${size} + 1")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  if(TARGET kestrane_local_names)
    # The list goes in a file of its own, so that a failure's command line
    # stays short; it is written again only when the list changes.
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.local-names")
    set(list "${CMAKE_CURRENT_BINARY_DIR}/${target}.batched-sources")
    string(JOIN "\n" content ${batched})
    file(GENERATE OUTPUT "${list}" CONTENT "${content}\n")
    add_custom_command(OUTPUT "${stamp}"
      COMMAND kestrane_local_names "${CMAKE_SOURCE_DIR}" "${stamp}" ${target} "${list}"
      DEPENDS kestrane_local_names "${list}" ${batched}
      COMMENT "Checking that the sources of ${target} keep names of their own"
      VERBATIM)
    add_custom_target(${target}_local_names DEPENDS "${stamp}")
    add_dependencies(${target} ${target}_local_names)
  endif()
endfunction()
