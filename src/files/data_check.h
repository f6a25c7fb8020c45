// The start-up test that the base archive is where the game expects it.
#pragma once

// Makes the home folder, sends the log to "lastlog.txt" there, then looks
// for "zzzz.saf" in each search folder and compares the RIPEMD-160 digest of
// its first 1 MiB with `expected_digest_hex` (40 hexadecimal digits, either
// letter case). True at the first match; false when none matches or the
// expected digest is not 40 hexadecimal digits.
bool game_data_check(const char* expected_digest_hex);
