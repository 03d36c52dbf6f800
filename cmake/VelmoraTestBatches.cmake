# Test programs compile their files in batches: each batch is one translation unit that includes a
# few test files, so that GoogleTest's, Qt's and the JSON library's headers are read once per batch
# instead of once per file (about half of the tests' compile time). A batch names its files
# relative to tests/, so a checkout in another folder writes the same batches and finds them in the
# compiler cache. A file that must stay alone (one whose names would meet another file's) is listed
# in VELMORA_TEST_SOLO_FILES.
option(VELMORA_TEST_BATCHES "Compile the test programs' files in batches" ON)
set(VELMORA_TEST_BATCH_SIZE 6 CACHE STRING "Test files per batch")

# velmora_test_batches(OUT_VAR TARGET SOURCES...): the sources to compile for TARGET.
function(velmora_test_batches out_var target)
  if(NOT VELMORA_TEST_BATCHES)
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
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}/tests" "${absolute}")
    if(NOT relative MATCHES "\\.cpp$" OR relative IN_LIST VELMORA_TEST_SOLO_FILES)
      list(APPEND result "${source}")
      continue()
    endif()
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL VELMORA_TEST_BATCH_SIZE)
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
