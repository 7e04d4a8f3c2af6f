#!/usr/bin/env bash
# Fails when a source file includes a folder above its own layer, printing each such include.
# The layers, from the top down; a file may include its own folder and any folder below it:
#   app/ -> ui/ -> update/ -> session/ -> device/ -> protocol/ -> platform/
# resources/ (generated binary data) may be included from anywhere; tools/, tests/ and bench/
# stand beside the layers and are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(app ui update session device protocol platform)

rank() {
    local i
    for i in "${!layers[@]}"; do
        if [ "${layers[$i]}" = "$1" ]; then echo "$i"; return; fi
    done
    echo -1
}

status=0
for layer in "${layers[@]}"; do
    own=$(rank "$layer")
    while IFS= read -r file; do
        while IFS= read -r hit; do
            line=${hit%%:*}
            target=$(sed -E 's/^[^"]*"([^"/]+)\/.*$/\1/' <<<"${hit#*:}")
            other=$(rank "$target")
            if [ "$other" -ge 0 ] && [ "$other" -lt "$own" ]; then
                echo "$file:$line: $layer/ includes $target/, a layer above it:${hit#*:}"
                status=1
            fi
        done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$file" || true)
    done < <(find "$layer" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
done

if [ "$status" -ne 0 ]; then
    echo "Layer check failed: the includes above point upwards (order: ${layers[*]})." >&2
else
    echo "Layer check passed: every include points to its own layer or one below (${layers[*]})."
fi
exit "$status"
