# Debian's cross compiler for aarch64. The arm64 builds of XNNPACK and its neighbours are not
# multi-arch packages, so scripts/install-deps.sh unpacks them into a folder of their own
# (EKYC_AARCH64_SYSROOT) instead of installing them; the C library comes with the cross compiler.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT EKYC_AARCH64_SYSROOT)
  set(EKYC_AARCH64_SYSROOT "$ENV{EKYC_AARCH64_SYSROOT}")
endif()
if(NOT EKYC_AARCH64_SYSROOT)
  set(EKYC_AARCH64_SYSROOT /opt/ekyc-aarch64-sysroot)
endif()
set(EKYC_AARCH64_SYSROOT "${EKYC_AARCH64_SYSROOT}" CACHE PATH "Unpacked arm64 libraries")
set(_libs "${EKYC_AARCH64_SYSROOT}/usr/lib/aarch64-linux-gnu")

set(CMAKE_C_FLAGS_INIT "-isystem ${EKYC_AARCH64_SYSROOT}/usr/include")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${EKYC_AARCH64_SYSROOT}/usr/include")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${_libs} -Wl,-rpath-link,${_libs}")

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu "${EKYC_AARCH64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run through user-mode emulation.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /usr/aarch64-linux-gnu -E "LD_LIBRARY_PATH=${_libs}")
