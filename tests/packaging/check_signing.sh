#!/usr/bin/env bash
# The Windows packages are signed when the environment names a certificate and its key, and
# only then: a throwaway self-signed certificate signs volmo.exe (in the zip) and the MSI,
# osslsigncode verifies both against it, two signed builds give the same bytes, and the signed
# volmo.exe still runs under Wine. Without a certificate nothing is signed; with half of one,
# the package is not made.
#   check_signing.sh WINDOWS_BUILD_DIR VERSION WINE WINEPREFIX
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
wine=$3
export WINEPREFIX=$4 WINEDEBUG=-all
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export SOURCE_DATE_EPOCH=1000000000
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Volmo test signer" \
  -addext extendedKeyUsage=codeSigning -keyout "$scratch/key.pem" -out "$scratch/cert.pem" \
  2>/dev/null
# packages NAME [VARIABLE=VALUE...]: cpack into $scratch/NAME with that environment; volmo.exe
# unpacked beside the packages.
packages() {
  local name=$1
  shift
  (cd "$build" && env "$@" cpack -B "$scratch/$name" >"$scratch/$name.log" 2>&1) || return 1
  unzip -q "$scratch/$name/volmo-$version-win64.zip" volmo.exe -d "$scratch/$name"
}
# verify NAME: osslsigncode verifies both files of $scratch/NAME against the certificate.
verify() {
  local file
  for file in "$scratch/$1/volmo.exe" "$scratch/$1/volmo-$version-win64.msi"; do
    osslsigncode verify -CAfile "$scratch/cert.pem" -in "$file" >"$scratch/verify.log" 2>&1 ||
      return 1
    grep -q 'Subject: /CN=Volmo test signer' "$scratch/verify.log" || return 1
  done
}

packages unsigned
! verify unsigned || fail "signed without a certificate"
grep -q 'No signature found' "$scratch/verify.log" || fail "$(cat "$scratch/verify.log")"

signing=(VOLMO_SIGN_CERT="$scratch/cert.pem" VOLMO_SIGN_KEY="$scratch/key.pem")
packages signed "${signing[@]}" || fail "signing failed: $(cat "$scratch/signed.log")"
verify signed || fail "the signature does not verify: $(cat "$scratch/verify.log")"
echo "osslsigncode verify: $(tail -n 1 "$scratch/verify.log")"
packages again "${signing[@]}" || fail "signing failed: $(cat "$scratch/again.log")"
for file in "volmo-$version-win64.zip" "volmo-$version-win64.msi"; do
  cmp "$scratch/signed/$file" "$scratch/again/$file" || fail "two signed builds differ: $file"
done
banner=$("$wine" "$scratch/signed/volmo.exe" | head -n 1) || true
[ "$banner" = $'Volmo Version 1, 0, 0, 2\r' ] || fail "signed volmo.exe under Wine: $banner"

! packages half VOLMO_SIGN_CERT="$scratch/cert.pem" || fail "packed with a certificate but no key"
grep -q 'signing needs both VOLMO_SIGN_CERT and VOLMO_SIGN_KEY' "$scratch/half.log" ||
  fail "$(cat "$scratch/half.log")"
echo "signed and verified"
