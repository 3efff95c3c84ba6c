#!/usr/bin/env bash
# Sets the creation and last-saved times in an MSI's summary information to a given Unix time,
# in place: wixl writes the time of its run there, and nothing in msitools sets them, so
# without this no two builds of one package would give the same bytes.
#   msi_times.sh MSI UNIX_TIME
# An MSI is a compound file: the summary information is the stream "\005SummaryInformation",
# found through the directory and the sector tables; its property set holds the times as
# FILETIMEs (100 ns since 1601) under the ids 12 (created) and 13 (last saved).
set -euo pipefail
msi=$1
filetime=$((($2 + 11644473600) * 10000000))
fail() { echo "msi_times.sh: $msi: $*" >&2; exit 1; }

# u32 FILE OFFSET, u16 FILE OFFSET: little-endian integers.
u32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
u16() { od -An -tu2 -j"$2" -N2 "$1" | tr -d ' '; }

[ "$(od -An -tx1 -N8 "$msi" | tr -d ' ')" = d0cf11e0a1b11ae1 ] || fail "not a compound file"
sector=$((1 << $(u16 "$msi" 30)))
mini=$((1 << $(u16 "$msi" 32)))
cutoff=$(u32 "$msi" 56)
end_of_chain=4294967294

# next FILE_TABLE_SECTOR_LIST... : the sector after sector $1 in the sector allocation table.
next() {
  local per=$((sector / 4)) index=$(($1 / (sector / 4)))
  [ "$index" -lt 109 ] || fail "more sector tables than the header lists"
  local table
  table=$(u32 "$msi" $((76 + index * 4)))
  u32 "$msi" $(((table + 1) * sector + ($1 % per) * 4))
}
# chain START: the sectors of a chain, one a line.
chain() {
  local s=$1
  while [ "$s" != "$end_of_chain" ]; do
    echo "$s"
    s=$(next "$s")
  done
}

# The directory: 128-byte entries; the name in UTF-16LE, the first sector at 0x74, the size
# at 0x78. Entry 0 is the root, whose stream holds the small streams.
mapfile -t directory < <(chain "$(u32 "$msi" 48)")
name=$(printf '\005SummaryInformation\0' | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n')
root_start="" start="" size=""
for s in "${directory[@]}"; do
  for ((at = (s + 1) * sector; at < (s + 2) * sector; at += 128)); do
    if [ -z "$root_start" ]; then root_start=$(u32 "$msi" $((at + 116))); fi
    if [ "$(od -An -tx1 -j"$at" -N40 "$msi" | tr -d ' \n')" = "$name" ]; then
      start=$(u32 "$msi" $((at + 116)))
      size=$(u32 "$msi" $((at + 120)))
      break 2
    fi
  done
done
[ -n "$start" ] || fail "no summary information"

# chunks: the file offset of each piece of the stream, in order, $piece bytes each.
chunks=()
if [ "$size" -ge "$cutoff" ]; then
  piece=$sector
  for s in $(chain "$start"); do chunks+=($(((s + 1) * sector))); done
else
  # A small stream: its mini sectors are chained by the mini table and lie in the root's
  # stream.
  piece=$mini
  mapfile -t mini_table < <(chain "$(u32 "$msi" 60)")
  mapfile -t root < <(chain "$root_start")
  m=$start
  while [ "$m" != "$end_of_chain" ]; do
    at=$((m * mini))
    chunks+=($(((root[at / sector] + 1) * sector + at % sector)))
    at=$((m * 4))
    m=$(u32 "$msi" $(((mini_table[at / sector] + 1) * sector + at % sector)))
  done
fi
# offset K: the file offset of byte K of the stream.
offset() { echo $((chunks[$1 / piece] + $1 % piece)); }
stream_u32() { u32 "$msi" "$(offset "$1")"; }

# The property set: its one section's offset at 0x2C; in the section, the count at 4, then
# pairs of id and offset.
section=$(($(stream_u32 44)))
count=$(stream_u32 $((section + 4)))
patched=0
for ((i = 0; i < count; i++)); do
  id=$(stream_u32 $((section + 8 + i * 8)))
  [ "$id" = 12 ] || [ "$id" = 13 ] || continue
  value=$((section + $(stream_u32 $((section + 12 + i * 8)))))
  [ "$(stream_u32 "$value")" = 64 ] || fail "property $id is not a FILETIME"
  for ((b = 0; b < 8; b++)); do
    printf "\\x$(printf %02x $(((filetime >> (8 * b)) & 255)))" |
      dd of="$msi" bs=1 seek="$(offset $((value + 4 + b)))" conv=notrunc status=none
  done
  patched=$((patched + 1))
done
[ "$patched" = 2 ] || fail "found $patched of the two times"
