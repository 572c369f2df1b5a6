# Fails when a source file includes one of a higher layer, or when a step's state object
# includes a file of another step. Run as: cmake -DSRC_DIR=<src> -P include_layers.cmake
#
# Layers, lowest first; a file may include files of its own layer or of lower ones:
#   0 platform/base       the module's basics, free of the UI toolkit
#   1 platform, vision_sdk the UI toolkit's pieces and the analysis library
#   2 helpers, components, utils
#   3 apis                the back-end clients and their models
#   4 flow, shell         the onboarding record and the way out to the host
#   5 the steps           step_one ekyc_otp step_two step_three capture step_four success
#   6 splash, main.cpp    the route table and start-up, which build every step's screens
# A folder that is not named here fails too: a new folder takes its place in this table.
cmake_minimum_required(VERSION 3.25)
if(NOT SRC_DIR)
  message(FATAL_ERROR "SRC_DIR is not set")
endif()
get_filename_component(SRC_DIR "${SRC_DIR}" ABSOLUTE)
set(VISION_DIR "${SRC_DIR}/vision_sdk/src")

set(STEPS step_one ekyc_otp step_two step_three capture step_four success)

# Sets `out_layer` to the layer of `rel` (a path under src/) and `out_unit` to its folder.
function(layer_of rel out_layer out_unit)
  string(REGEX MATCH "^[^/]+" top "${rel}")
  set(unit "${top}")
  if(rel MATCHES "^platform/base/")
    set(layer 0)
    set(unit "platform/base")
  elseif(top STREQUAL "platform" OR top STREQUAL "vision_sdk")
    set(layer 1)
  elseif(top MATCHES "^(helpers|components|utils)$")
    set(layer 2)
  elseif(top STREQUAL "apis")
    set(layer 3)
  elseif(top MATCHES "^(flow|shell)$")
    set(layer 4)
  elseif(top IN_LIST STEPS)
    set(layer 5)
  elseif(top STREQUAL "splash" OR NOT rel MATCHES "/")
    set(layer 6)
  else()
    set(layer "")
  endif()
  set(${out_layer} "${layer}" PARENT_SCOPE)
  set(${out_unit} "${unit}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SRC_DIR}" "${SRC_DIR}/*.h" "${SRC_DIR}/*.cpp")
set(faults "")
set(checked 0)
foreach(rel IN LISTS files)
  layer_of("${rel}" from_layer from_unit)
  if(from_layer STREQUAL "")
    string(APPEND faults "  ${rel}: its folder has no layer\n")
    continue()
  endif()
  get_filename_component(dir "${SRC_DIR}/${rel}" DIRECTORY)
  # Quoted includes are looked up beside the file, then on the include path; the analysis
  # library looks in its own tree first.
  if(from_unit STREQUAL "vision_sdk")
    set(roots "${dir}" "${VISION_DIR}" "${SRC_DIR}")
  else()
    set(roots "${dir}" "${SRC_DIR}" "${VISION_DIR}")
  endif()
  file(STRINGS "${SRC_DIR}/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(from_name "${rel}" NAME_WE)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
    set(target "")
    foreach(root IN LISTS roots)
      if(EXISTS "${root}/${inc}")
        file(RELATIVE_PATH target "${SRC_DIR}" "${root}/${inc}")
        break()
      endif()
    endforeach()
    if(target STREQUAL "" OR target MATCHES "^\\.\\.")
      continue()  # the toolkit's, the system's or a generated file
    endif()
    math(EXPR checked "${checked} + 1")
    layer_of("${target}" to_layer to_unit)
    if(to_layer STREQUAL "")
      string(APPEND faults "  ${rel} includes ${target}, whose folder has no layer\n")
    elseif(to_layer GREATER from_layer)
      string(APPEND faults
        "  ${rel} (${from_unit}, layer ${from_layer}) includes ${target} (${to_unit}, layer ${to_layer})\n")
    elseif(from_layer EQUAL 5 AND to_layer EQUAL 5 AND NOT from_unit STREQUAL to_unit
           AND from_name MATCHES "_notifier$")
      string(APPEND faults "  ${rel}: a step's state object includes ${target} of step ${to_unit}\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against the layers (cmake/include_layers.cmake):\n${faults}")
endif()
list(LENGTH files count)
message(STATUS "include layers: ${count} files, ${checked} includes of the module's own, none upward")
