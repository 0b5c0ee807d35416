# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads: the win32-thread
# variant has no std::thread). Libraries and headers are looked up only in the mingw-w64 sysroot
# and in TOVRIN_WINDOWS_DEPS, the prefix tools/build-windows-probe installs the static
# libsodium and libb2 into; programs link statically, so they need no DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The toolchain file is read again for every try_compile; carry the prefix along.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOVRIN_WINDOWS_DEPS)
if(NOT TOVRIN_WINDOWS_DEPS AND DEFINED ENV{TOVRIN_WINDOWS_DEPS})
    set(TOVRIN_WINDOWS_DEPS "$ENV{TOVRIN_WINDOWS_DEPS}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TOVRIN_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must not answer with the Linux libraries.
if(TOVRIN_WINDOWS_DEPS)
    set(ENV{PKG_CONFIG_LIBDIR} "${TOVRIN_WINDOWS_DEPS}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
endif()

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOVRIN_WINDOWS_SHARED_RUNTIME)
if(NOT TOVRIN_WINDOWS_SHARED_RUNTIME)
    set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
endif()

# ctest runs the Windows test programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine-run)
