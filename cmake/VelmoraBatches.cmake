# Programs and the window's library compile their files in batches: each batch is one translation
# unit that includes a few source files, so that Qt's, GoogleTest's and the JSON library's headers
# are read once per batch instead of once per file (most of a file's compile time is spent in those
# headers). A batch names its files relative to a folder of the source tree, so a checkout in another
# folder writes the same batches and finds them in the compiler cache; CMake's own unity build
# writes absolute paths and would miss. A file that must stay alone (one whose file-local names would
# meet another file's) is listed in the solo list of its caller.
option(VELMORA_BATCHES "Compile the window's library and the test programs in batches" ON)
set(VELMORA_BATCH_SIZE 6 CACHE STRING "Source files per batch")

# velmora_batches(OUT_VAR TARGET BASE_DIR SOLO_FILES SOURCES...): the sources to compile for TARGET.
# BASE_DIR must be on TARGET's include path; SOLO_FILES is a list of paths relative to BASE_DIR.
# A batched file's header of the same name is kept in the result, where AUTOMOC finds it.
function(velmora_batches out_var target base_dir solo_files)
  if(NOT VELMORA_BATCHES)
    set(${out_var} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(result)
  set(content)
  set(count 0)
  set(index 0)
  foreach(source IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE
      OUTPUT_VARIABLE absolute)
    file(RELATIVE_PATH relative "${base_dir}" "${absolute}")
    if(NOT relative MATCHES "\\.cpp$" OR relative IN_LIST solo_files)
      list(APPEND result "${source}")
      continue()
    endif()
    string(REGEX REPLACE "\\.cpp$" ".h" header "${absolute}")
    if(EXISTS "${header}")
      list(APPEND result "${header}")
    endif()
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL VELMORA_BATCH_SIZE)
      _velmora_write_batch(batch "${target}" ${index} "${content}")
      list(APPEND result "${batch}")
      math(EXPR index "${index} + 1")
      set(content)
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    _velmora_write_batch(batch "${target}" ${index} "${content}")
    list(APPEND result "${batch}")
  endif()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

function(_velmora_write_batch out_var target index content)
  set(path "${CMAKE_CURRENT_BINARY_DIR}/${target}_batch_${index}.cpp")
  # Written only when it changes, so a new configure rebuilds nothing.
  file(CONFIGURE OUTPUT "${path}" CONTENT "${content}" @ONLY)
  set(${out_var} "${path}" PARENT_SCOPE)
endfunction()

# velmora_compile_in_batches(TARGET [SOLO file...]): compiles TARGET's files (under src/) in
# batches. Called after the last source is added; SOLO names files relative to src/.
function(velmora_compile_in_batches target)
  get_target_property(sources ${target} SOURCES)
  velmora_batches(sources ${target} ${PROJECT_SOURCE_DIR}/src "${ARGN}" ${sources})
  set_property(TARGET ${target} PROPERTY SOURCES ${sources})
endfunction()
