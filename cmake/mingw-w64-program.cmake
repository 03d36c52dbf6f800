# Cross build of the whole program (window, PDF engine, remote explorer) for 64-bit Windows, linked
# statically against the libraries scripts/windows-deps builds. Use:
#   cmake -S . -B build-windows-program -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-program.cmake
#     -DVELMORA_WINDOWS_DEPS=$(scripts/windows-deps --print)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# Toolchain files are read again for every try_compile, which sees the environment only.
if(VELMORA_WINDOWS_DEPS)
  set(ENV{VELMORA_WINDOWS_DEPS} "${VELMORA_WINDOWS_DEPS}")
else()
  set(VELMORA_WINDOWS_DEPS "$ENV{VELMORA_WINDOWS_DEPS}")
endif()
if(NOT EXISTS "${VELMORA_WINDOWS_DEPS}/.velmora-complete")
  message(FATAL_ERROR "VELMORA_WINDOWS_DEPS must name a complete folder of scripts/windows-deps, not \"${VELMORA_WINDOWS_DEPS}\"")
endif()

set(_velmora_deps qt6 curl libssh qpdf qrencode jpeg mupdf mupdf-deps)
foreach(_part IN LISTS _velmora_deps)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VELMORA_WINDOWS_DEPS}/${_part})
endforeach()
# moc, rcc and uic are the host's (Debian's Qt of the same version).
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config (qpdf, libqrencode, MuPDF's libraries) reads the prefix and the MinGW tree only.
set(_velmora_pc)
foreach(_part IN LISTS _velmora_deps)
  list(APPEND _velmora_pc ${VELMORA_WINDOWS_DEPS}/${_part}/lib/pkgconfig)
endforeach()
list(APPEND _velmora_pc /usr/${VELMORA_MINGW_TRIPLE}/lib/pkgconfig)
list(JOIN _velmora_pc : _velmora_pc)
set(ENV{PKG_CONFIG_LIBDIR} "${_velmora_pc}")
set(ENV{PKG_CONFIG_PATH} "")

# Static archives only: Debian's MinGW zlib and libgcrypt also ship import libraries (*.dll.a),
# which would make the program need their DLLs. The platform files set the suffixes after this
# file, so the setting comes from a rules override, which is read after them.
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-static-only.cmake)

# GCC 12 reports -Wrestrict in libstdc++'s own string copies at -O2 and above (GCC bug 105329),
# where nothing overlaps; the engine tests' -O1 build keeps the warning.
set(CMAKE_CXX_FLAGS_INIT -Wno-restrict)

# What the libraries' pkg-config files leave out of a static link (qpdf's and MuPDF's libraries,
# libgcrypt under libssh, curl's and libssh's system libraries), at the end of every link line.
set(CMAKE_CXX_STANDARD_LIBRARIES
  "-L${VELMORA_WINDOWS_DEPS}/jpeg/lib -ljpeg -lz -lgcrypt -lgpg-error -lws2_32 -liphlpapi -lcrypt32 -lbcrypt -lsecur32 -lnormaliz -ldwrite -ld2d1 -lkernel32 -luser32 -lgdi32 -lwinspool -lshell32 -lole32 -loleaut32 -luuid -lcomdlg32 -ladvapi32")
set(CMAKE_C_STANDARD_LIBRARIES "${CMAKE_CXX_STANDARD_LIBRARIES}")
