#!/usr/bin/env bash
# Builds the Debian package build/quillmoor_<version>_<arch>.deb from the
# build tree (configured and built here as far as the package needs): the
# programs in /usr/bin, the plug-in, the video and DICOM modules, the English model and
# the start-up page in /usr/lib/quillmoor, the desktop entry, the icons and
# the manual pages. Depends comes from the binaries (dpkg-shlibdeps) plus what
# the programs need at run time without linking it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QM_BUILD_DIR:-build}

QM_BUILD_TARGETS="quillmoor quillmoor-cli ievision quillmoor-video quillmoor-dicom app_icons" scripts/build.sh

VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
ARCH=$(dpkg --print-architecture)
WORK="$BUILD_DIR/package"
ROOT="$WORK/root"
DEB="$BUILD_DIR/quillmoor_${VERSION}_${ARCH}.deb"
rm -rf "$WORK"
mkdir -p "$ROOT"
umask 022

DESTDIR="$PWD/$ROOT" cmake --install "$BUILD_DIR" --prefix /usr --strip >/dev/null
if [ ! -f "$ROOT/usr/lib/quillmoor/tessdata/eng.traineddata" ]; then
  echo "package: the English model is missing; run scripts/setup.sh first" >&2
  exit 1
fi
# The UNO glue is linked with RPATH in the build; the installed programs keep it
# (see packaging/lintian-overrides).

DOC="$ROOT/usr/share/doc/quillmoor"
mkdir -p "$DOC" "$ROOT/usr/share/lintian/overrides"
cp packaging/copyright "$DOC/copyright"
cp packaging/lintian-overrides "$ROOT/usr/share/lintian/overrides/quillmoor"
# A native package's changelog, dated by the last commit so rebuilds match.
DATE=$(git log -1 --format=%cD 2>/dev/null || date -R)
{
  echo "quillmoor ($VERSION) unstable; urgency=medium"
  echo
  echo "  * Release $VERSION."
  echo
  echo " -- Quillmoor maintainers <maintainers@users.noreply.c-seed-78851f59.example>  $DATE"
} | gzip -9n >"$DOC/changelog.gz"
find "$ROOT/usr/share/man" -type f -name '*.1' -exec gzip -9n {} +

# dpkg-shlibdeps wants a source package's control file where it runs.
mkdir -p "$WORK/shlibs/debian"
printf 'Source: quillmoor\n\nPackage: quillmoor\nArchitecture: any\n' >"$WORK/shlibs/debian/control"
mapfile -t ELF < <(find "$PWD/$ROOT" -type f \( -path '*/usr/bin/*' -o -name '*.so' \) | sort)
SHLIBS=$(cd "$WORK/shlibs" &&
  dpkg-shlibdeps -O -l/usr/lib/libreoffice/program "${ELF[@]}" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
# Started or loaded at run time without being linked: the Qt platform plug-ins
# (the window needs xcb) and Tesseract's script and orientation model.
DEPENDS="$SHLIBS, qt6-qpa-plugins, tesseract-ocr-osd"
# Only the export starts LibreOffice Writer (and the web links xdg-open); the
# rest works without them, and the office is large.
RECOMMENDS="libreoffice-writer, xdg-utils"

mkdir -p "$ROOT/DEBIAN"
SIZE=$(du -sk --exclude=DEBIAN "$ROOT" | cut -f1)
sed -e "s|@VERSION@|$VERSION|" -e "s|@ARCH@|$ARCH|" -e "s|@SIZE@|$SIZE|" \
  -e "s|@DEPENDS@|$DEPENDS|" -e "s|@RECOMMENDS@|$RECOMMENDS|" packaging/control.in \
  >"$ROOT/DEBIAN/control"
(cd "$ROOT" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$ROOT/DEBIAN/md5sums"
chmod 0644 "$ROOT/DEBIAN/control" "$ROOT/DEBIAN/md5sums"

rm -f "$DEB"
dpkg-deb --root-owner-group -Zxz --build "$ROOT" "$DEB" >/dev/null
echo "package: $DEB"
