#!/usr/bin/env bash
# Installs what the project needs, when it is missing: `install-deps.sh tool`
# what building and running the real tool takes (scripts/run.sh), and
# without an argument (or with `all`) that and what the tests, benchmarks and
# the browser test take as well (scripts/test.sh).
# Idempotent: prints one line when everything is present.
set -euo pipefail

set_name=${1:-all}
case "$set_name" in
  tool|all) ;;
  *) echo "install-deps: unknown set '$set_name' (tool or all)" >&2; exit 2 ;;
esac

# The library, the tool and its server.
packages=(cmake ninja-build clang libmpfr-dev libgmp-dev libintelrdfpmath-dev
          libcli11-dev nlohmann-json3-dev pkg-config libcpp-httplib-dev)
if [ "$set_name" = all ]; then
  # llvm-22-dev carries the peer library the small formats are compared with
  # (tests/peer): 7 packages, about 460 MB installed, a few seconds from the
  # mirror.  Without it that one test is not built.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
             python3 clang-format libpython3.11-testsuite llvm-22-dev
             libfmt-dev chromium chromium-driver libfast-float-dev
             gnuplot-nox python3-mpmath python3-dev python3-pybind11
             python3-numpy python3-pytest python3-pip python3-setuptools)
  # The browser test drives chromium from node; a machine without node gets
  # Debian's.
  if ! command -v npm >/dev/null 2>&1; then packages+=(nodejs npm); fi
fi

# The cross hosts (presets s390x, i686 and aarch64): Debian's cross
# compilers, qemu-user, and the dependencies' packages of each architecture
# (multiarch).  The header-only ones (CLI11, nlohmann-json) serve every
# architecture.  libc6 of the foreign architectures is pinned to the version
# of the native one: multiarch needs them equal, and the security archive
# may have a newer one for some architectures only.
native_arch=$(dpkg --print-architecture)
libc_version=$(dpkg-query -W -f='${Version}' "libc6:$native_arch")
cross_arches=(s390x)
if [ "${REAL_CROSS_ALL:-0}" = 1 ]; then cross_arches+=(i386 arm64); fi
declare -A cross_triplet=([s390x]=s390x-linux-gnu [i386]=i686-linux-gnu
                          [arm64]=aarch64-linux-gnu)
packages+=(qemu-user)
for a in "${cross_arches[@]}"; do
  packages+=("g++-${cross_triplet[$a]}" "libc6:$a=$libc_version")
  for p in libmpfr-dev libgmp-dev libintelrdfpmath-dev libgtest-dev \
           libgmock-dev libfmt-dev; do
    packages+=("$p:$a")
  done
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "${p%%=*}" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all dependencies present ($set_name)"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# Another apt-get (an unattended upgrade, a parallel build) may hold the lock
# for a while: wait for it.
for a in "${cross_arches[@]}"; do
  dpkg --print-foreign-architectures | grep -qx "$a" ||
    "${sudo_cmd[@]}" dpkg --add-architecture "$a"
done
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "install-deps: done"
