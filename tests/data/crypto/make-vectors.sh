#!/usr/bin/env bash
# Makes the known-answer vectors for the stored-value format with the openssl command line, independently
# of the application's code: PBKDF2 (HMAC-SHA-1, salt "Tessrin!", 300 iterations, 32-byte key), then
# AES-256-CBC with PKCS#7 padding under a fixed IV; stored form is Base64(ciphertext) ";" Base64(IV).
# Run from this folder; it rewrites the .tsv files (tab-separated, '#' starts a comment line).
set -euo pipefail
salt_hex=5465737372696e21 # "Tessrin!"
iterations=300

derive() {
  openssl kdf -keylen 32 -kdfopt digest:SHA1 -kdfopt "pass:$1" -kdfopt "hexsalt:$salt_hex" \
    -kdfopt "iter:$iterations" PBKDF2 | tr -d ':' | tr 'A-F' 'a-f'
}

{
  echo "# password<TAB>derived key (hex), made by make-vectors.sh"
  for password in "correct-horse" "Grüße 𝄞 ünïcode" "p"; do
    printf '%s\t%s\n' "$password" "$(derive "$password")"
  done
} >derived-keys.tsv

{
  echo "# password<TAB>stored text<TAB>plain text it decrypts to, made by make-vectors.sh"
  while IFS=$'\t' read -r password iv plain; do
    key=$(derive "$password")
    cipher=$(printf '%s' "$plain" | openssl enc -aes-256-cbc -K "$key" -iv "$iv" -nosalt | base64 -w0)
    iv64=$(printf '%s' "$iv" | xxd -r -p | base64 -w0)
    printf '%s\t%s;%s\t%s\n' "$password" "$cipher" "$iv64" "$plain"
  done <<'ROWS'
correct-horse	000102030405060708090a0b0c0d0e0f	4006381333931
correct-horse	f0e1d2c3b4a5968778695a4b3c2d1e0f	exactly sixteen!
Grüße 𝄞 ünïcode	0123456789abcdeffedcba9876543210	Grüße aus Tessrin, 42 €
ROWS
} >stored-values.tsv

{
  echo "# password<TAB>stored first<TAB>stored second<TAB>first<TAB>second: a stored user pair, made by make-vectors.sh"
  password="correct-horse"
  key=$(derive "$password")
  stored() {
    printf '%s;%s' "$(printf '%s' "$2" | openssl enc -aes-256-cbc -K "$key" -iv "$1" -nosalt | base64 -w0)" \
      "$(printf '%s' "$1" | xxd -r -p | base64 -w0)"
  }
  first="Anna.Meier@Example.ORG"
  second="Wohnort: Zürich"
  printf '%s\t%s\t%s\t%s\t%s\n' "$password" "$(stored 00112233445566778899aabbccddeeff "$first")" \
    "$(stored ffeeddccbbaa99887766554433221100 "$second")" "$first" "$second"
} >user-pair.tsv

{
  echo "# text<TAB>Base64 of its SHA-512 digest, made by make-vectors.sh"
  for text in "hello" "Grüße"; do
    printf '%s\t%s\n' "$text" "$(printf '%s' "$text" | openssl dgst -sha512 -binary | base64 -w0)"
  done
} >sha512.tsv
