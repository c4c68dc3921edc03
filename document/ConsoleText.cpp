/*
 * Walks a text one UTF-8 sequence at a time and builds a copy with the risky bytes spelled out.
 * ConsoleText asks Utf8SequenceLength for the size of the next character, then lets Steers choose
 * between escaping that character and copying it. Steers reads its bytes without a bounds check,
 * so it relies on a length confirmed beforehand.
 */
#include "document/ConsoleText.h"

namespace {

// A character whose bytes are shown as \xHH although it is valid UTF-8.
bool Steers(std::string_view text, std::size_t i, std::size_t length)
{
    const auto byte = [&text, i](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (length == 1)
        return byte(0) < 0x20 || byte(0) == 0x7F;
    // The C1 controls are C2 80 ... C2 9F in UTF-8; C2 A0, the no-break space, is the first to
    // pass.
    if (length == 2)
        return byte(0) == 0xC2 && byte(1) < 0xA0;
    if (length == 3 && byte(0) == 0xE2) {
        // U+202A ... U+202E are E2 80 AA ... AE; U+2066 ... U+2069 are
        // E2 81 A6 ... A9.
        return (byte(1) == 0x80 && byte(2) >= 0xAA && byte(2) <= 0xAE) ||
               (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9);
    }
    return false;
}

} // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // These bounds hold for the second byte only. E0 and F0 raise the lower one to shut out
    // overlong forms, ED lowers the upper one against surrogates, F4 against values past U+10FFFF.
    // So E0 80 AF fails, since 80 is below A0.
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned c = byte(i + k);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

std::string ConsoleText(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    const auto escape = [&shown](unsigned char c) {
        shown += "\\x";
        shown += kHex[c >> 4];
        shown += kHex[c & 0xF];
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            // Only one byte is given up, so a valid character right after a stray byte is still
            // recognised.
            escape(static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        if (Steers(text, i, length)) {
            for (std::size_t k = 0; k < length; ++k)
                escape(static_cast<unsigned char>(text[i + k]));
        } else {
            shown.append(text.data() + i, length);
        }
        i += length;
    }
    return shown;
}
