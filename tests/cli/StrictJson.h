/*
 * Checks JSON by recursive descent, with one method per grammar rule and no values built. All
 * methods share the position m_at: each starts there, moves past what it accepts and returns false
 * at a fault. Nothing backtracks after a failure, so the position Valid reports is where reading
 * stopped. Value chooses the rule by the first character and comes back to itself through Sequence
 * for arrays and objects.
 */
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A strict check of JSON text (RFC 8259), written apart from the program's
// writer and stricter than Qt's reader: no NaN or Infinity, no raw control
// character in a string, only valid UTF-8 (no overlong form, no surrogate),
// no \u escape of a lone surrogate, nothing after the value but blanks.
class StrictJson {
public:
    // True when `text` is exactly one JSON value; otherwise `where` is the
    // offset of the first fault.
    static bool Valid(std::string_view text, std::size_t* where = nullptr)
    {
        StrictJson parser(text);
        // Value skips the blanks before it, so only those after it are left. For "1 2" it stops
        // after the 1, Blanks moves to offset 2, and since the size is 3 the text is refused
        // there.
        const bool valid = parser.Value() && (parser.Blanks(), parser.m_at == text.size());
        if (!valid && where != nullptr)
            *where = parser.m_at;
        return valid;
    }

private:
    explicit StrictJson(std::string_view text) : m_text(text) {}

    bool More() const { return m_at < m_text.size(); }
    // The end reads as 0, which no rule accepts, so most callers need no check of their own. The
    // cast keeps bytes from 0x80 up positive for the range comparisons.
    unsigned char Peek() const { return More() ? static_cast<unsigned char>(m_text[m_at]) : 0; }
    void Blanks()
    {
        while (More() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++m_at;
    }
    // Moves only on a full match. What follows the word is left to the caller: "nullx" passes here
    // and is refused at the x.
    bool Literal(std::string_view word)
    {
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }
    bool Digits()
    {
        const std::size_t start = m_at;
        while (Peek() >= '0' && Peek() <= '9')
            ++m_at;
        return m_at > start;
    }
    bool Number()
    {
        if (Peek() == '-')
            ++m_at;
        // A leading zero must stand alone. For "01" the number ends after the 0, and the caller
        // then finds a 1 where a comma, a close or the end should be.
        if (Peek() == '0')
            ++m_at;
        else if (!(Peek() >= '1' && Peek() <= '9') || !Digits())
            return false;
        // The point needs a digit after it, so "1." is refused.
        if (Peek() == '.' && (++m_at, !Digits()))
            return false;
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_at;
            if (Peek() == '+' || Peek() == '-')
                ++m_at;
            if (!Digits())
                return false;
        }
        return true;
    }
    // Reads exactly four digits of either case, the highest first: "00e9" gives 14 * 16 + 9 = 233.
    bool Hex4(unsigned& value)
    {
        value = 0;
        for (int k = 0; k < 4; ++k, ++m_at) {
            const unsigned char c = Peek();
            const int digit = c >= '0' && c <= '9' ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            value = value * 16 + unsigned(digit);
        }
        return true;
    }
    // Called with the backslash already passed.
    bool Escape()
    {
        const unsigned char c = Peek();
        ++m_at;
        if (std::string_view("\"\\/bfnrt").find(char(c)) != std::string_view::npos && c != 0)
            return true;
        unsigned unit = 0;
        if (c != 'u' || !Hex4(unit))
            return false;
        // A low surrogate is valid only as the second half of a pair, which is read below; met
        // first, it is alone.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            unsigned low = 0;
            return Literal("\\u") && Hex4(low) && low >= 0xDC00 && low <= 0xDFFF;
        }
        return true;
    }
    bool Utf8()
    {
        const unsigned char lead = Peek();
        std::size_t length = 0;
        // Bounds for the second byte only; later ones may be anything from 0x80 to 0xBF. The
        // narrowed bounds shut out overlong forms (after E0 and F0), surrogates (after ED) and
        // code points above U+10FFFF (after F4). So E0 80 80 fails, as 80 is below A0.
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        ++m_at;
        for (std::size_t k = 1; k < length; ++k, ++m_at) {
            const unsigned c = Peek();
            if (!More() || c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
                return false;
        }
        return true;
    }
    bool String()
    {
        if (!Literal("\""))
            return false;
        for (;;) {
            if (!More())
                return false;
            const unsigned char c = Peek();
            if (c == '"') {
                ++m_at;
                return true;
            }
            // Refuses a raw newline or tab; these must be written as escapes.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                ++m_at;
                if (!Escape())
                    return false;
            } else if (c < 0x80) {
                ++m_at;
            } else if (!Utf8()) {
                return false;
            }
        }
    }
    // Called with m_at on the opening bracket. An empty list is accepted only before the first
    // item: after a comma `item` must succeed, so "[1,]" fails.
    template <typename Item>
    bool Sequence(char close, const Item& item)
    {
        ++m_at;
        Blanks();
        if (Peek() == static_cast<unsigned char>(close))
            return ++m_at, true;
        for (;;) {
            Blanks();
            if (!item())
                return false;
            Blanks();
            if (Peek() == static_cast<unsigned char>(close))
                return ++m_at, true;
            if (!Literal(","))
                return false;
        }
    }
    bool Value()
    {
        // Limits the recursion so that deeply nested input cannot exhaust the stack. Leaving
        // without the decrement does no harm, because a failure ends the whole check.
        if (++m_depth > 512)
            return false;
        Blanks();
        bool valid = false;
        switch (Peek()) {
        case '{':
            valid = Sequence('}', [this] { return String() && (Blanks(), Literal(":")) && Value(); });
            break;
        case '[':
            valid = Sequence(']', [this] { return Value(); });
            break;
        case '"':
            valid = String();
            break;
        case 't':
            valid = Literal("true");
            break;
        case 'f':
            valid = Literal("false");
            break;
        case 'n':
            valid = Literal("null");
            break;
        // Anything else must be a number, so NaN, a stray bracket and the end of the text all fail
        // here.
        default:
            valid = Number();
        }
        --m_depth;
        return valid;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    int m_depth = 0;
};
