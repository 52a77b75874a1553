# Cross build for s390x Linux with Debian's cross compiler (s390x-linux-gnu-g++)
# against Debian's multiarch packages of the dependencies (installed for the
# architecture by scripts/install-deps.sh); the programs run under
# qemu-user, so ctest runs the tests under emulation.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
# Libraries, CMake packages and arch-specific headers (gmp.h) come from the
# multiarch directories of the target: /usr/lib/s390x-linux-gnu, /usr/include/s390x-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/s390x-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# The target's dynamic loader and libraries are installed where the
# emulator finds them (multiarch), so no sysroot is needed.
find_program(REAL_QEMU qemu-s390x REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${REAL_QEMU})
