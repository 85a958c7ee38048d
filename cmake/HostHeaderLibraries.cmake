# In a cross build the header-only libraries still come from the build machine's packages,
# but their include folder (/usr/include) must not reach the cross compiler, or the host's C
# library headers would shadow the target's. Each library's own folder is linked into the
# build tree and offered under the target name its package config would give.
set(QZR_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${QZR_HOST_HEADERS})

function(qzr_host_header_library target folder)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: install the package that provides ${target}")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${QZR_HOST_HEADERS}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${QZR_HOST_HEADERS})
endfunction()

qzr_host_header_library(CLI11::CLI11 CLI)
qzr_host_header_library(nlohmann_json::nlohmann_json nlohmann)
set(CLI11_FOUND TRUE)
set(nlohmann_json_FOUND TRUE)
