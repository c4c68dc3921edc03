#!/bin/sh
# layers_test.sh <cmake> <source root> <the build's layer manifest>
#
# The build's layer check refuses a header of a higher layer and lets a
# lower or own one through; the manifest the build made lets no library
# use the headers of a layer above it.
set -u
cmake=$1 root=$2 manifest=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

fail() {
    echo "FAILED: $*" >&2
    failed=1
}

# A planted engine source with one include; the check's verdict and words.
check() {
    mkdir -p "$scratch/root/engine"
    printf '#include "%s"\nint planted;\n' "$1" > "$scratch/root/engine/Planted.cpp"
    printf 'halvemorrin_engine|engine/Planted.cpp|engine/Planted.cpp,engine/FitData.h\n' > "$scratch/manifest"
    "$cmake" -DMANIFEST="$scratch/manifest" -DROOT="$scratch/root" -P "$root/cmake/CheckLayers.cmake" \
        > "$scratch/out" 2>&1
}

for higher in cli/CommandLine.h document/CHalvemorrinDoc.h views/PlotWnd.h shell/CMainFrame.h; do
    if check "$higher"; then
        fail "an engine source that includes $higher passes the check"
    elif ! grep -q "engine/Planted.cpp (halvemorrin_engine) includes $higher" "$scratch/out"; then
        fail "the refusal of $higher does not name the source and the header:"
        cat "$scratch/out" >&2
    fi
done
check engine/FitData.h || fail "an engine source that includes its own header is refused: $(cat "$scratch/out")"
check boost/numeric/ublas/matrix.hpp || fail "a header of no layer is refused"

# What the build derived from its links: the engine uses no other folder,
# the points library nothing of the window's, the dialogs nothing of the
# document's own library, the command line nothing of the views' widgets.
allowed() {
    grep "^$1|" "$manifest" | cut -d'|' -f3 | tr ',' '\n'
}
[ -n "$(allowed halvemorrin_engine)" ] || fail "the manifest has no line for the engine"
allowed halvemorrin_engine | grep -v '^engine/' | sed 's/^/engine may use: /' | grep . >&2 && fail "the engine may use a higher layer"
allowed halvemorrin_points | grep -E '^(views|shell|cli)/|^document/CHalvemorrinDoc' | grep . >&2 &&
    fail "the points library may use the window's headers"
allowed halvemorrin_dialogs | grep -E '^document/CHalvemorrinDoc|^(views|shell|cli)/' | grep . >&2 &&
    fail "the dialogs may use the document's or a higher layer's headers"
allowed halvemorrin_cli | grep -E '^(shell)/|^views/(PointsGrid|CHalvemorrinView)' | grep . >&2 &&
    fail "the command line may use the window's headers"
exit $failed
