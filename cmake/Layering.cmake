# The floors of src/: each folder is one static library, and a library may use only those
# below it. cssfilter_check_layering() fails the configuration when the libraries' link
# graph has a cycle, or when a file of one folder includes a header of a folder whose
# library its own does not link (directly or through others), which a cycle of headers
# would otherwise hide.

# Folder of src/ -> its library.
set(_cssfilter_folder_libraries
  platform cssfilter_platform
  format cssfilter_format
  vocabulary cssfilter_vocabulary
  model cssfilter_model
  css cssfilter_reader
  import cssfilter_import
  export cssfilter_export
  filter cssfilter_core)

# The cssfilter_ libraries that `target` links directly.
function(_cssfilter_direct_links target out)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")  # a library of headers alone
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  set(result "")
  foreach(link IN LISTS links)
    if(link MATCHES "^cssfilter_" AND TARGET ${link} AND NOT link STREQUAL "cssfilter_warnings")
      list(APPEND result ${link})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Depth-first walk from `target`; `path` holds the libraries on the way to it.
function(_cssfilter_walk target path reached_var)
  if(target IN_LIST path)
    list(APPEND path ${target})
    list(JOIN path " -> " cycle)
    message(FATAL_ERROR "Link cycle among the libraries of src/: ${cycle}")
  endif()
  list(APPEND path ${target})
  set(reached ${${reached_var}})
  _cssfilter_direct_links(${target} links)
  foreach(link IN LISTS links)
    list(APPEND reached ${link})
    _cssfilter_walk(${link} "${path}" reached)
  endforeach()
  list(REMOVE_DUPLICATES reached)
  set(${reached_var} ${reached} PARENT_SCOPE)
endfunction()

function(cssfilter_check_layering source_dir)
  set(pairs ${_cssfilter_folder_libraries})
  while(pairs)
    list(POP_FRONT pairs folder library)
    set(folder_of_${library} ${folder})
    set(library_of_${folder} ${library})
  endwhile()

  set(pairs ${_cssfilter_folder_libraries})
  while(pairs)
    list(POP_FRONT pairs folder library)
    set(reached "")
    _cssfilter_walk(${library} "" reached)
    set(allowed ${folder})
    foreach(lib IN LISTS reached)
      if(DEFINED folder_of_${lib})
        list(APPEND allowed ${folder_of_${lib}})
      endif()
    endforeach()
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${source_dir}/${folder}/*.h ${source_dir}/${folder}/*.cpp
         ${source_dir}/${folder}/*.def)
    foreach(file IN LISTS files)
      file(STRINGS ${file} includes REGEX "^#include \"[a-z_]+/")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" used "${line}")
        if(DEFINED library_of_${used} AND NOT used IN_LIST allowed)
          message(FATAL_ERROR "${file} includes a header of ${used}/, "
                              "but ${library} does not link ${library_of_${used}}")
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()
