# Third-party libraries shared by several targets, found once.
find_package(Threads REQUIRED)

# nlohmann/json is header-only. A cross build must never see the host's /usr/include, so the
# headers are exposed through a folder that holds nothing else.
find_package(nlohmann_json 3.10 QUIET)
if(NOT nlohmann_json_FOUND)
  set(_velmora_json_root ${CMAKE_BINARY_DIR}/third_party/json/include)
  if(NOT EXISTS ${_velmora_json_root}/nlohmann)
    file(MAKE_DIRECTORY ${_velmora_json_root})
    file(CREATE_LINK /usr/include/nlohmann ${_velmora_json_root}/nlohmann SYMBOLIC)
  endif()
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_velmora_json_root})
endif()

if(NOT WIN32)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  # The Secret Service client for saved passwords (global: the keyring tests use it too).
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET GLOBAL libsecret-1)
endif()
