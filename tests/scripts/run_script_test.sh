#!/bin/sh
# scripts/run.sh called from another folder: the program must start in the
# caller's folder, so that a points file named relative to it is found, and
# the default example must be found wherever the caller is. The build is
# stubbed out: a copy of the script runs in a scratch tree whose "program"
# reports where it runs and what it was given.
set -eu
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

root="$scratch/repo"
mkdir -p "$root/scripts" "$root/build/release/shell" "$root/examples" "$scratch/bin" "$scratch/caller"
cp "$source_dir/scripts/run.sh" "$root/scripts/run.sh"
printf '#!/bin/sh\nexit 0\n' > "$root/scripts/install-deps.sh"
printf '#!/bin/sh\nexit 0\n' > "$scratch/bin/cmake"
cat > "$root/build/release/shell/halvemorrin" <<'PROGRAM'
#!/bin/sh
echo "cwd=$(pwd)"
for a in "$@"; do
    if [ -f "$a" ]; then echo "found=$a"; else echo "missing=$a"; fi
done
PROGRAM
chmod +x "$root/scripts/run.sh" "$root/scripts/install-deps.sh" "$scratch/bin/cmake" \
    "$root/build/release/shell/halvemorrin"
echo "1" > "$root/examples/circle.txt"
echo "1" > "$scratch/caller/other.txt"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cd "$scratch/caller"
out=$(PATH="$scratch/bin:$PATH" QT_QPA_PLATFORM=offscreen "$root/scripts/run.sh" other.txt)
echo "$out" | grep -qx "cwd=$scratch/caller" || fail "the program did not start in the caller's folder: $out"
echo "$out" | grep -qx "found=other.txt" || fail "other.txt was not found from the caller's folder: $out"

out=$(PATH="$scratch/bin:$PATH" QT_QPA_PLATFORM=offscreen "$root/scripts/run.sh")
echo "$out" | grep -qx "found=$root/examples/circle.txt" || fail "the default example was not found: $out"

# Without a display it says how to start the program instead.
if err=$(PATH="$scratch/bin:$PATH" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$root/scripts/run.sh" other.txt 2>&1); then
    fail "started without a display: $err"
fi
echo "$err" | grep -q "xvfb-run -a $root/build/release/shell/halvemorrin other.txt" ||
    fail "no xvfb-run line: $err"
echo "run.sh passes"
