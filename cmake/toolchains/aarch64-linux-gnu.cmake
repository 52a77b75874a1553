# Cross build for aarch64 Linux with Debian's cross compiler (aarch64-linux-gnu-g++)
# against Debian's multiarch packages of the dependencies (installed for the
# architecture by scripts/install-deps.sh); the programs run under
# qemu-user, so ctest runs the tests under emulation.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Libraries, CMake packages and arch-specific headers (gmp.h) come from the
# multiarch directories of the target: /usr/lib/aarch64-linux-gnu, /usr/include/aarch64-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# The target's dynamic loader and libraries are installed where the
# emulator finds them (multiarch), so no sysroot is needed.
find_program(REAL_QEMU qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${REAL_QEMU})
