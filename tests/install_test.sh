#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user finds
# there: the installed program converts the installed sample as the build's
# own program does; the profiles lie in share/brelvik/profiles, where the
# program finds them from its own folder (bin/../share/brelvik/profiles);
# brelvik-plot runs from the prefix's bin; the manual pages of both render
# and man finds them by name in the prefix; the README's links to the
# documents and figures beside it work.  Then the .deb: its manual pages
# gzipped, the copyright file and changelog.gz that Debian's policy asks
# for, in the same layout under /usr, and a maintainer "Name <address>".
#
#   tests/install_test.sh <cmake> <build-dir> <cpack>
#
# Without man (man-db) or dpkg-deb and dpkg-shlibdeps (dpkg-dev), the checks
# that need them are left out and the test ends with status 77, which CTest
# reports as skipped.
set -euo pipefail
cmake=$1
build=$(cd "$2" && pwd)
cpack=$3
source_dir=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }
skipped=()

# Every folder of examples/profiles, with its two files, as in the sources,
# in <root>/share/brelvik/profiles; <root>/bin/../share/brelvik/profiles is
# the same folder.
check_profiles() {
  local root=$1 count=0 profile name file
  for profile in "$source_dir"/examples/profiles/*/; do
    name=$(basename "$profile")
    for file in brelvik.cnf README.md; do
      cmp -s "$profile/$file" "$root/share/brelvik/profiles/$name/$file" ||
        fail "$root: share/brelvik/profiles/$name/$file is not installed as in examples/profiles"
    done
    count=$((count + 1))
  done
  [ "$count" -gt 0 ] || fail "no profiles in $source_dir/examples/profiles"
  [ "$(cd "$root/bin/../share/brelvik/profiles" && ls | wc -l)" -eq "$count" ] ||
    fail "$root: bin/../share/brelvik/profiles does not hold the $count profiles, and only them"
}

# The manual page renders without a warning and shows its heading, the
# version and a text it must hold.
check_manual() {
  local page=$1 version=$2 heading=$3 text=$4
  if ! command -v man >/dev/null; then
    skipped+=("the rendering of $page (no man)")
    return
  fi
  MANWIDTH=80 man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err" || fail "man -l $page failed"
  [ ! -s "$work/man.err" ] || fail "man -l $page: $(cat "$work/man.err")"
  grep -q "^$heading" "$work/man.txt" || fail "man -l $page shows no $heading heading"
  grep -q "^$version " "$work/man.txt" || fail "man -l $page does not show the version $version"
  grep -qF -- "$text" "$work/man.txt" || fail "man -l $page does not say '$text'"
}

# man finds each page by its name in the prefix's manual folder.
check_manual_names() {
  local mandir=$1 name
  if ! command -v man >/dev/null; then
    skipped+=("man by name in $mandir (no man)")
    return
  fi
  for name in brelvik brelvik-plot; do
    [ "$(man -M "$mandir" -w "$name" 2>&1)" = "$mandir/man1/$name.1" ] ||
      fail "man -M $mandir -w $name: $(man -M "$mandir" -w "$name" 2>&1)"
  done
}

# Every relative link of the installed documents leads to an installed file,
# except those to the folders of the sources that only developers use.
check_links() {
  local docdir=$1 links=0 document target
  while IFS= read -r document; do
    while IFS= read -r target; do
      target=${target%%#*}
      case $target in ''|http://*|https://*|fuzz/*|bench/*) continue ;; esac
      [ -f "$(dirname "$document")/$target" ] ||
        fail "${document#"$docdir"/} links to $target, which is not installed beside it"
      links=$((links + 1))
    done < <(grep -o '](\([^)]*\))' "$document" | sed 's/^](\(.*\))$/\1/')
  done < <(find "$docdir" -name '*.md')
  [ "$links" -ge 5 ] || fail "only $links links checked in $docdir"
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for f in bin/brelvik bin/brelvik-plot share/man/man1/brelvik.1 share/man/man1/brelvik-plot.1 \
         share/doc/brelvik/README.md share/doc/brelvik/LICENSE share/doc/brelvik/CITATION.cff \
         share/doc/brelvik/examples/fall_sample.csv share/doc/brelvik/examples/brelvik.cnf; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
for f in bin/brelvik bin/brelvik-plot; do
  [ -x "$prefix/$f" ] || fail "not executable: $f"
done
version=$("$prefix/bin/brelvik" --version)  # "brelvik 1.0.0"
number=${version#brelvik }
grep -q "^\.TH BRELVIK 1 .*\"${version}\"" "$prefix/share/man/man1/brelvik.1" ||
  fail "the manual page does not carry the version '$version'"
grep -q "^\.TH BRELVIK-PLOT 1 .*\"${version}\"" "$prefix/share/man/man1/brelvik-plot.1" ||
  fail "brelvik-plot's manual page does not carry the version '$version'"
grep -qx "version: ${number}" "$prefix/share/doc/brelvik/CITATION.cff" ||
  fail "CITATION.cff does not carry the project's version $number"
check_profiles "$prefix"
check_manual "$prefix/share/man/man1/brelvik.1" "$version" 'BRELVIK(1)' share/brelvik/profiles
check_manual "$prefix/share/man/man1/brelvik-plot.1" "$version" 'BRELVIK-PLOT(1)' '--threshold HUNDREDTHS'
check_manual_names "$prefix/share/man"

# The helper, by the name the user types; --help needs no matplotlib.
# The installed program finds its profiles by name: listed, and one
# converting a tree of trials in its layout.
BRELVIK_PROFILES= "$prefix/bin/brelvik" --profile list >"$work/profiles.txt" 2>&1 ||
  fail "brelvik --profile list failed: $(cat "$work/profiles.txt")"
grep -q "^sisfall " "$work/profiles.txt" || fail "brelvik --profile list names no sisfall: $(cat "$work/profiles.txt")"
grep -q "(in $prefix/bin/../share/brelvik/profiles)" "$work/profiles.txt" ||
  fail "brelvik --profile list does not read the installed profiles: $(tail -1 "$work/profiles.txt")"
mkdir -p "$work/trials/SA01"
printf '   0,-256,   0,   0,   0,   0,   0,-1024,   0;\r\n' >"$work/trials/SA01/D01_SA01_R01.txt"
(cd "$work/trials" && "$prefix/bin/brelvik" --profile sisfall -q -r) >"$work/profile-run.txt" 2>&1 ||
  fail "brelvik --profile sisfall -r failed: $(cat "$work/profile-run.txt")"
[ -f "$work/trials/SA01/D01_SA01_R01_JUX.csv" ] || fail "brelvik --profile sisfall -r wrote no feature file"
"$prefix/bin/brelvik-plot" --help >"$work/plot-help.txt" 2>&1 ||
  fail "brelvik-plot --help failed: $(cat "$work/plot-help.txt")"
grep -q '^usage: brelvik-plot ' "$work/plot-help.txt" ||
  fail "brelvik-plot --help: $(head -1 "$work/plot-help.txt")"

docdir=$prefix/share/doc/brelvik
check_links "$docdir"

cp "$docdir/examples/fall_sample.csv" "$docdir/examples/brelvik.cnf" "$work/"
(cd "$work" && "$prefix/bin/brelvik" fall_sample.csv installed_JUX.csv >/dev/null)
(cd "$work" && "$build/brelvik" fall_sample.csv built_JUX.csv >/dev/null)
cmp "$work/installed_JUX.csv" "$work/built_JUX.csv"
[ "$(wc -l <"$work/installed_JUX.csv")" -eq 3001 ] || fail "unexpected row count"
echo "installed program converts the sample: $(wc -l <"$work/installed_JUX.csv") lines"

# The .deb.
if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/packages" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
  deb=$(echo "$work"/packages/brelvik_"$number"_*.deb)
  [ -f "$deb" ] || fail "no brelvik_${number}_*.deb: $(ls "$work/packages")"
  dpkg-deb -c "$deb" | awk '{ print $NF }' >"$work/deb-files.txt"
  for f in ./usr/bin/brelvik ./usr/bin/brelvik-plot ./usr/share/man/man1/brelvik.1.gz \
           ./usr/share/man/man1/brelvik-plot.1.gz \
           ./usr/share/doc/brelvik/copyright ./usr/share/doc/brelvik/changelog.gz \
           ./usr/share/doc/brelvik/README.md ./usr/share/doc/brelvik/docs/plotting.md; do
    grep -qx "$f" "$work/deb-files.txt" || fail "the .deb holds no $f"
  done
  for f in ./usr/share/man/man1/brelvik.1 ./usr/share/man/man1/brelvik-plot.1 ./usr/share/doc/brelvik/LICENSE; do
    ! grep -qx "$f" "$work/deb-files.txt" || fail "the .deb holds $f"
  done
  mkdir "$work/deb"
  dpkg-deb -x "$deb" "$work/deb"
  root=$work/deb/usr
  check_profiles "$root"
  check_links "$root/share/doc/brelvik"
  for f in "$root/share/man/man1/brelvik.1.gz" "$root/share/man/man1/brelvik-plot.1.gz" \
           "$root/share/doc/brelvik/changelog.gz"; do
    gzip -t "$f" || fail "${f#"$root"/} is not gzipped"
  done
  check_manual "$root/share/man/man1/brelvik.1.gz" "$version" 'BRELVIK(1)' share/brelvik/profiles
  check_manual "$root/share/man/man1/brelvik-plot.1.gz" "$version" 'BRELVIK-PLOT(1)' '--threshold HUNDREDTHS'
  # Debian's policy: the maintainer is a name and an address in angle brackets.
  maintainer=$(dpkg-deb -f "$deb" Maintainer)
  [[ $maintainer =~ ^[^\<\>]*[^\<\>\ ]\ \<[^@\<\>\ ]+@[^@\<\>\ ]+\.[a-z]+\>$ ]] ||
    fail "the .deb's Maintainer is not \"Name <address>\": $maintainer"
  head -1 "$root/share/doc/brelvik/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format"
  # The licence paragraph holds LICENSE's text from its permission notice on.
  awk 'text { print; next } previous == "" && $0 == "License: Expat" { text = 1 } { previous = $0 }' \
    "$root/share/doc/brelvik/copyright" | sed 's/^ //; s/^\.$//' >"$work/copyright-license.txt"
  sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE" | cmp -s - "$work/copyright-license.txt" ||
    fail "the copyright file's licence text differs from LICENSE"
  zcat "$root/share/doc/brelvik/changelog.gz" | sed -n 1p | grep -qF "brelvik ($number) " ||
    fail "changelog.gz does not start with the entry of version $number"
  echo "the .deb holds the gzipped manual pages, copyright, changelog.gz and the profiles"
else
  skipped+=("the .deb (no dpkg-deb or dpkg-shlibdeps: apt-get install dpkg-dev)")
fi

if [ ${#skipped[@]} -gt 0 ]; then
  printf 'install_test: not checked: %s\n' "${skipped[@]}"
  exit 77
fi
