# Read after CMake's platform files (CMAKE_USER_MAKE_RULES_OVERRIDE): library lookups find static
# archives only, never the import libraries of DLLs.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
