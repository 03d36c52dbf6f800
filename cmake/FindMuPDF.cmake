# MuPDF as Debian ships it: static libraries only (libmupdf.a, libmupdf-third.a) with a stale
# mupdf.pc that lacks harfbuzz, so the libraries they need are named here and found through
# pkg-config. Defines MuPDF_FOUND and the target MuPDF::MuPDF.
find_package(PkgConfig QUIET)
find_path(MuPDF_INCLUDE_DIR mupdf/fitz.h)
find_library(MuPDF_LIBRARY NAMES mupdf)
find_library(MuPDF_THIRD_LIBRARY NAMES mupdf-third)
if(PkgConfig_FOUND)
  pkg_check_modules(MuPDF_DEPS QUIET IMPORTED_TARGET harfbuzz freetype2 jbig2dec libjpeg libopenjp2 gumbo mujs zlib)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MuPDF
  REQUIRED_VARS MuPDF_LIBRARY MuPDF_THIRD_LIBRARY MuPDF_INCLUDE_DIR MuPDF_DEPS_FOUND)

if(MuPDF_FOUND AND NOT TARGET MuPDF::MuPDF)
  add_library(MuPDF::MuPDF INTERFACE IMPORTED)
  set_target_properties(MuPDF::MuPDF PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${MuPDF_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES "${MuPDF_LIBRARY};${MuPDF_THIRD_LIBRARY};PkgConfig::MuPDF_DEPS;m")
endif()
mark_as_advanced(MuPDF_INCLUDE_DIR MuPDF_LIBRARY MuPDF_THIRD_LIBRARY)
