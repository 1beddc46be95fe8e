#!/usr/bin/env bash
# Builds the Debian package into build-package/ and prints its path:
#   scripts/package.sh            -> build-package/brelint_<version>_<arch>.deb
# Only the two programs and the files made from them are built; the tests
# are not (scripts/test.sh runs them, with the package test among them).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
# RelWithDebInfo is the build the tests run on (cpack strips it); GCC 12
# warns falsely at -O3 about std::string. CMAKE_SKIP_INSTALL_ALL_DEPENDENCY:
# cpack installs what is built below instead of building every test first.
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build build-package -j4 --target brelint brelint-devsim packaging_files
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls -t build-package/brelint_*.deb | head -n 1)
echo "$deb"
