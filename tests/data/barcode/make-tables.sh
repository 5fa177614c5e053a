#!/usr/bin/env bash
# Makes the pattern-table resources in three encodings with iconv, independently of the application's
# code: UTF-8 with a byte-order mark, and UTF-16 little- and big-endian, each with its byte-order mark.
# The table holds a letter outside ASCII and one outside the basic plane (a surrogate pair in UTF-16).
# Run from this folder; it rewrites the Tessrin.IOS.Resources.* files.
set -euo pipefail
table='[{"pattern":"^Grüße-[0-9]+$","name":"Grüße 𝄞"}]'
prefix=Tessrin.IOS.Resources.

printf '\xef\xbb\xbf%s' "$table" >"${prefix}pattern-table-utf8.json"
printf '%s' "$table" | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"${prefix}pattern-table-utf16le.json"
printf '%s' "$table" | iconv -f UTF-8 -t UTF-16BE | { printf '\xfe\xff'; cat; } >"${prefix}pattern-table-utf16be.json"
# Broken UTF-16: a high surrogate with no low one after it, and an odd trailing byte.
printf '\xff\xfe[\x00\x3d\xd8]\x00' >"${prefix}broken-surrogate-utf16le.json"
printf '\xfe\xff\x00[\x00' >"${prefix}odd-length-utf16be.json"
