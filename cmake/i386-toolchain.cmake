# Cross build of the 32-bit deliverable on an x86-64 Debian machine: g++ with
# -m32 against Debian's multiarch i386 libraries, SOIL from a sysroot folder
# (its i386 package can't be co-installed). Its programs run natively, or
# under qemu-i386 where the kernel runs no 32-bit program
# (-DKESTRANE_32_RUN=emulated; scripts/test finds out which).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

if(NOT DEFINED KESTRANE_I386_SYSROOT)
  if(DEFINED ENV{KESTRANE_I386_SYSROOT})
    set(KESTRANE_I386_SYSROOT $ENV{KESTRANE_I386_SYSROOT})
  elseif(DEFINED ENV{KESTRANE_CACHE})
    set(KESTRANE_I386_SYSROOT $ENV{KESTRANE_CACHE}/i386-sysroot)
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(KESTRANE_I386_SYSROOT $ENV{XDG_CACHE_HOME}/kestrane/i386-sysroot)
  else()
    # Same place scripts/make-i386-sysroot unpacks into.
    set(KESTRANE_I386_SYSROOT $ENV{HOME}/.cache/kestrane/i386-sysroot)
  endif()
endif()
set(CMAKE_FIND_ROOT_PATH / ${KESTRANE_I386_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Only the i386 library folders, never the x86-64 ones.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
# How CTest and the test discovery start the 32-bit programs.
if(NOT DEFINED KESTRANE_32_RUN)
  if(DEFINED ENV{KESTRANE_32})
    set(KESTRANE_32_RUN $ENV{KESTRANE_32})
  else()
    set(KESTRANE_32_RUN native)
  endif()
endif()
if(KESTRANE_32_RUN STREQUAL "emulated")
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -L /)
elseif(NOT KESTRANE_32_RUN STREQUAL "native")
  message(FATAL_ERROR "KESTRANE_32_RUN is \"${KESTRANE_32_RUN}\"; it takes native or emulated")
endif()
# The SOIL library in the sysroot needs its own dependencies found at run time.
set(CMAKE_BUILD_RPATH ${KESTRANE_I386_SYSROOT}/usr/lib)
