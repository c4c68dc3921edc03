#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The length of the valid UTF-8 sequence at text[i], or 0 when it is not one
// (overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// text as it may reach a terminal: a file name or a message that names one.
// What could steer the terminal or reorder what it shows is written as \xHH,
// byte by byte, the way a rejected line of a points file is shown: control
// characters (C0, DEL and the C1 controls U+0080 ... U+009F), the
// bidirectional embeddings, overrides and isolates (U+202A ... U+202E,
// U+2066 ... U+2069) and bytes that are not UTF-8. Everything else, the
// backslash included, stays as it is, so that text already shown that way
// comes through unchanged.
std::string ConsoleText(std::string_view text);
