#pragma once

#include <cstdint>
#include <string_view>

// How the two dialogs read what was typed into their edits. Both follow the
// rules users of the original desktop dialogs rely on, independent of the
// locale the program runs in.

// A dialog item's integer: optional blanks, an optional minus sign, decimal
// digits, optional blanks, and nothing else; the value must fit 32 bits.
// Returns false and leaves `value` alone otherwise ("", "+5", "1.0", "1e3",
// "- 5" and "12abc" all fail).
bool ParseDialogInteger(std::string_view text, std::int32_t& value);

// One double extracted as a classic-locale input stream extracts it: leading
// blanks skipped, a number with "." as the decimal point, anything after it
// ignored ("12abc" is 12). Returns false and leaves `value` alone when no
// number starts the text or it is out of range ("", "abc", "1e999").
bool ParseStreamDouble(std::string_view text, double& value);
