# Finds the Debian libraries the engine calls, for the architecture being
# built (the i386 toolchain file points the searches at the multiarch and
# sysroot folders).
add_library(kestrane_deps INTERFACE)

macro(kestrane_find_lib var name)
  find_library(${var} NAMES ${name} ${ARGN} REQUIRED)
  target_link_libraries(kestrane_deps INTERFACE ${${var}})
endmacro()

find_path(BOX2D_INCLUDE_DIR box2d/box2d.h REQUIRED)
find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
if(DEFINED KESTRANE_I386_SYSROOT)
  # SOIL's i386 build lives only in the sysroot; its amd64 build sits in
  # /usr/lib, which the search must not take.
  find_path(SOIL_INCLUDE_DIR SOIL/SOIL.h PATHS ${KESTRANE_I386_SYSROOT}/usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_library(SOIL_LIBRARY SOIL PATHS ${KESTRANE_I386_SYSROOT}/usr/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
else()
  find_path(SOIL_INCLUDE_DIR SOIL/SOIL.h REQUIRED)
endif()
find_path(PNG_INCLUDE_DIR png.h REQUIRED)
find_path(ZIP_INCLUDE_DIR zip.h REQUIRED)
find_path(SFML_INCLUDE_DIR SFML/Window.hpp REQUIRED)
find_path(GLEW_INCLUDE_DIR GL/glew.h REQUIRED)
find_path(GLM_INCLUDE_DIR glm/glm.hpp REQUIRED)
find_path(AL_INCLUDE_DIR AL/al.h REQUIRED)
find_path(SNDFILE_INCLUDE_DIR sndfile.h REQUIRED)
target_include_directories(kestrane_deps SYSTEM INTERFACE
  ${BOX2D_INCLUDE_DIR} ${TINYXML_INCLUDE_DIR} ${SOIL_INCLUDE_DIR} ${PNG_INCLUDE_DIR} ${ZIP_INCLUDE_DIR}
  ${SFML_INCLUDE_DIR} ${GLEW_INCLUDE_DIR} ${GLM_INCLUDE_DIR} ${AL_INCLUDE_DIR}
  ${SNDFILE_INCLUDE_DIR})
# Debian builds TinyXML with its STL string support.
target_compile_definitions(kestrane_deps INTERFACE TIXML_USE_STL)

kestrane_find_lib(BOX2D_LIBRARY box2d)
kestrane_find_lib(TINYXML_LIBRARY tinyxml)
kestrane_find_lib(SOIL_LIBRARY SOIL)  # already found for i386: find_library keeps it
kestrane_find_lib(PNG_LIBRARY png16 png)
kestrane_find_lib(ZIP_LIBRARY zip)
kestrane_find_lib(Z_LIBRARY z)
kestrane_find_lib(SFML_WINDOW_LIBRARY sfml-window)
kestrane_find_lib(SFML_SYSTEM_LIBRARY sfml-system)
kestrane_find_lib(GLEW_LIBRARY GLEW)
kestrane_find_lib(GL_LIBRARY GL)
kestrane_find_lib(X11_LIBRARY X11)
kestrane_find_lib(XRANDR_LIBRARY Xrandr)
kestrane_find_lib(OPENAL_LIBRARY openal)
kestrane_find_lib(SNDFILE_LIBRARY sndfile)
find_package(Threads REQUIRED)
target_link_libraries(kestrane_deps INTERFACE Threads::Threads)
