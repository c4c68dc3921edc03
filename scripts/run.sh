#!/bin/sh
# Installs what is missing, builds the release preset and starts the
# program on the example circle; arguments are passed on to the program
# (another points file, --help, --version). A file named relative to the
# folder the script is called from is found there.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
(
    cd "$root"
    scripts/install-deps.sh
    cmake --preset release
    cmake --build --preset release --target halvemorrin
)

if [ "$#" -eq 0 ]; then
    set -- "$root/examples/circle.txt"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    case "$1" in
    -h | --help | -v | --version) ;;
    *)
        echo "There is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
        echo "Run the program on a virtual X display instead:" >&2
        echo "    xvfb-run -a $root/build/release/shell/halvemorrin $*" >&2
        exit 1
        ;;
    esac
fi

# The program runs in the caller's folder, so relative names mean what
# the caller meant.
exec "$root/build/release/shell/halvemorrin" "$@"
