#!/bin/sh
# halvemorrin-fit --dxf read back by a DXF library (Debian's python3-ezdxf,
# which scripts/install-deps.sh installs): skipped, saying why, where no
# Python has it.
set -eu
fit=$1
script=$(dirname "$0")/dxf_ezdxf_check.py

for python in /usr/bin/python3 python3; do
    if command -v "$python" >/dev/null 2>&1 && "$python" -c 'import ezdxf' 2>/dev/null; then
        exec "$python" "$script" "$fit"
    fi
done
echo "SKIP: no python3 with the ezdxf module (apt-get install python3-ezdxf)"
exit 77
