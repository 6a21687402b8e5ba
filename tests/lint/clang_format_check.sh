#!/bin/bash
# Fails when a C++ file of the tree is not formatted as .clang-format says.
# usage: clang_format_check.sh CLANG_FORMAT SOURCE_DIR
set -u
clang_format=$1 root=$2
cd "$root" || exit 1
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'standin/*.cpp' 'standin/*.h' \
    'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' 'tools/*.cpp' 'tools/*.h')
else
  mapfile -t files < <(find src tests standin bench fuzz tools -name '*.cpp' -o -name '*.h' | sort)
fi
unformatted=()
for f in "${files[@]}"; do
  "$clang_format" --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "not formatted (run: $clang_format -i <file>):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
echo "clang-format: ${#files[@]} files formatted"
