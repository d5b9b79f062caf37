/*
 * Turns Value trees into text of the form "return ..." and back, in a Lua-like syntax that admits
 * data only. deserialize checks the input size, then a Reader goes through the text by recursive
 * descent: read_value picks a reader by the next character, and tables call back into read_value.
 * The first failure stores a message with its position, and an empty optional travels up to
 * deserialize. Writing mirrors this, with write_value and write_table calling each other. Both
 * directions share one list of reserved words, so that a key written bare can be read bare.
 */
#include "engine/core/serialize.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace tessera {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_name_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_name_char(char c) {
    return is_name_start(c) || is_digit(c);
}
int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Used by both directions: the writer puts these words in brackets as keys, as in ["end"] = 1,
// because the reader refuses them bare.
constexpr std::string_view RESERVED[] = {"and",   "break", "do",       "else", "elseif", "end",
                                         "false", "for",   "function", "goto", "if",     "in",
                                         "local", "nil",   "not",      "or",   "repeat", "return",
                                         "then",  "true",  "until",    "while"};

bool is_reserved(std::string_view name) {
    for (auto r : RESERVED)
        if (r == name) return true;
    return false;
}

bool is_identifier(std::string_view s) {
    if (s.empty() || !is_name_start(s[0])) return false;
    for (char c : s)
        if (!is_name_char(c)) return false;
    return !is_reserved(s);
}

// Holds a view of the text and a reference to the limits, so both must outlive it. i_ is the one
// cursor: an item's reader starts at its first character and on success leaves the cursor just
// behind it; whitespace between items is the caller's to skip.
class Reader {
  public:
    Reader(std::string_view text, const SerializeLimits& limits) : s_(text), limits_(limits) {}

    // An empty result means failure, while "return nil" succeeds with a nil Value inside the
    // optional.
    std::optional<Value> read_document() {
        skip_space();
        if (!consume_word("return")) return fail("expected \"return\"");
        skip_space();
        if (at_end()) return fail("expected a value after \"return\"");
        auto v = read_value(0);
        if (!v) return std::nullopt;
        skip_space();
        if (!at_end()) return fail("unexpected text after the value");
        return v;
    }

    const std::string& error() const { return error_; }

  private:
    bool at_end() const { return i_ >= s_.size(); }
    // Past the end this gives '\0', so lookahead needs no bounds check. A zero byte inside the
    // text looks the same, which is why the end itself is tested with at_end().
    char peek(size_t ahead = 0) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }

    void skip_space() {
        while (!at_end() && is_space(s_[i_])) ++i_;
    }

    // A word that is not the start of a longer name.
    bool consume_word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return false;
        if (is_name_char(peek(w.size()))) return false;
        i_ += w.size();
        return true;
    }

    // Returns nullopt so that a caller can write return fail(...) whatever its optional holds. The
    // position is that of i_ at the call, so where the cursor stands when a check fails decides
    // what the message points at.
    std::nullopt_t fail(std::string_view what) {
        if (error_.empty()) {
            size_t line = 1, col = 1;
            for (size_t k = 0; k < i_ && k < s_.size(); ++k) {
                if (s_[k] == '\n') {
                    ++line;
                    col = 1;
                } else {
                    ++col;
                }
            }
            error_ = std::string(what) + " at line " + std::to_string(line) + ", column " +
                     std::to_string(col);
        }
        return std::nullopt;
    }

    // Counted before the value is made, so that a refused text never holds more than the limit.
    bool count_value() {
        // With max_values = 3, {1, 2} passes: the table and its two items make three. One more
        // item is the fourth and fails.
        if (++values_ <= limits_.max_values) return true;
        fail("more than " + std::to_string(limits_.max_values) + " values");
        return false;
    }

    // Chooses by the first characters, so no branch has to be undone. depth is the number of
    // tables already open around this value: the root passes 0, so a flat table is depth 1.
    std::optional<Value> read_value(size_t depth) {
        if (!count_value()) return std::nullopt;
        char c = peek();
        if (c == '{') return read_table(depth + 1);
        if (c == '"' || c == '\'') {
            auto s = read_quoted();
            if (!s) return std::nullopt;
            return Value(std::move(*s));
        }
        if (c == '[' && (peek(1) == '[' || peek(1) == '=')) {
            auto s = read_long_string();
            if (!s) return std::nullopt;
            return Value(std::move(*s));
        }
        // The sign is handled here and not in the literal, so "- 5", "-math.huge" and "-1/0" all
        // work, while "--5" fails at the second minus.
        if (c == '-') {
            ++i_;
            skip_space();
            auto n = read_unsigned_number();
            if (!n) return std::nullopt;
            return Value(-*n);
        }
        if (is_digit(c) || c == '.' || (c == 'm' && s_.substr(i_, 4) == "math")) {
            auto n = read_unsigned_number();
            if (!n) return std::nullopt;
            return Value(*n);
        }
        if (consume_word("nil")) return Value();
        if (consume_word("true")) return Value(true);
        if (consume_word("false")) return Value(false);
        if (is_name_start(c)) return fail("names and code are not data");
        if (at_end()) return fail("unexpected end of text");
        return fail("unexpected character");
    }

    // A number literal without sign: decimal, hexadecimal, math.huge, or the 1/0 and 0/0
    // spellings of infinity and not-a-number.
    std::optional<double> read_unsigned_number() {
        if (consume_word("math")) {
            // The cursor is on the dot, so peek(5) is the character behind ".huge": "math.huger"
            // and "math.pi" are both refused.
            if (peek() == '.' && s_.substr(i_ + 1, 4) == "huge" && !is_name_char(peek(5))) {
                i_ += 5;
                return std::numeric_limits<double>::infinity();
            }
            return fail("names and code are not data");
        }
        size_t start = i_;
        double value = 0;
        if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
            auto v = read_hex();
            if (!v) return std::nullopt;
            value = *v;
        } else {
            while (is_digit(peek())) ++i_;
            if (peek() == '.') {
                ++i_;
                while (is_digit(peek())) ++i_;
            }
            size_t mantissa_end = i_;
            // At least one digit is needed: no progress at all or a lone "." fails, while "5." and
            // ".5" go on.
            if (mantissa_end == start || (mantissa_end == start + 1 && s_[start] == '.'))
                return fail("malformed number");
            if (peek() == 'e' || peek() == 'E') {
                ++i_;
                if (peek() == '+' || peek() == '-') ++i_;
                if (!is_digit(peek())) return fail("malformed number");
                while (is_digit(peek())) ++i_;
            }
            std::string_view lit = s_.substr(start, i_ - start);
            auto res = std::from_chars(lit.data(), lit.data() + lit.size(), value);
            if (res.ptr != lit.data() + lit.size()) return fail("malformed number");
            // Out-of-range literals read as infinity or zero, as their nearest doubles.
            if (res.ec == std::errc::result_out_of_range) {
                bool tiny = false;
                size_t e = lit.find_first_of("eE");
                if (e != std::string_view::npos && lit.substr(e + 1).starts_with('-')) tiny = true;
                value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
            } else if (res.ec != std::errc()) {
                return fail("malformed number");
            }
        }
        if (is_name_char(peek()) || peek() == '.') return fail("malformed number");
        // Only "1/0" and "0/0" are data; every other division is code.
        size_t save = i_;
        skip_space();
        if (peek() == '/') {
            std::string_view lit = s_.substr(start, save - start);
            ++i_;
            skip_space();
            // The comparison is on the spelling and not the value, so "1.0/0" is refused, and the
            // lookahead refuses "1/0.5" and "1/05".
            if ((lit == "1" || lit == "0") && peek() == '0' && !is_name_char(peek(1)) &&
                peek(1) != '.') {
                ++i_;
                return lit == "1" ? std::numeric_limits<double>::infinity()
                                  : std::numeric_limits<double>::quiet_NaN();
            }
            return fail("operators are not data");
        }
        i_ = save;
        return value;
    }

    // Gathers the digits as if there were no point and corrects through a power of two. "0x1.8p1"
    // gives 1 * 16 + 8 = 24, exp = -4 + 1 = -3, and 24 * 2^-3 = 3.
    std::optional<double> read_hex() {
        i_ += 2;
        double value = 0;
        bool any = false;
        int exp = 0;
        while (is_hex(peek())) {
            value = value * 16 + hex_value(peek());
            any = true;
            ++i_;
        }
        if (peek() == '.') {
            ++i_;
            while (is_hex(peek())) {
                value = value * 16 + hex_value(peek());
                exp -= 4;
                any = true;
                ++i_;
            }
        }
        if (!any) return fail("malformed number");
        if (peek() == 'p' || peek() == 'P') {
            ++i_;
            bool neg = false;
            if (peek() == '+' || peek() == '-') neg = s_[i_++] == '-';
            if (!is_digit(peek())) return fail("malformed number");
            int e = 0;
            while (is_digit(peek())) {
                // Digits beyond this are consumed but not added, so e stays below 1000000 and
                // cannot overflow int.
                if (e < 100000) e = e * 10 + (peek() - '0');
                ++i_;
            }
            exp += neg ? -e : e;
        }
        return std::ldexp(value, exp);
    }

    std::optional<std::string> read_quoted() {
        char quote = s_[i_++];
        std::string out;
        while (true) {
            if (at_end()) return fail("unterminated string");
            char c = s_[i_];
            if (c == quote) {
                ++i_;
                return out;
            }
            if (c == '\n' || c == '\r') return fail("unterminated string");
            if (c != '\\') {
                out += c;
                ++i_;
                continue;
            }
            ++i_;
            if (at_end()) return fail("unterminated string");
            char e = s_[i_];
            switch (e) {
                case 'n':
                    out += '\n';
                    ++i_;
                    break;
                case 't':
                    out += '\t';
                    ++i_;
                    break;
                case 'r':
                    out += '\r';
                    ++i_;
                    break;
                case 'a':
                    out += '\a';
                    ++i_;
                    break;
                case 'b':
                    out += '\b';
                    ++i_;
                    break;
                case 'f':
                    out += '\f';
                    ++i_;
                    break;
                case 'v':
                    out += '\v';
                    ++i_;
                    break;
                case '\\':
                    out += '\\';
                    ++i_;
                    break;
                case '"':
                    out += '"';
                    ++i_;
                    break;
                case '\'':
                    out += '\'';
                    ++i_;
                    break;
                case '\n':
                case '\r': {
                    // A line break (of either pair order) after a backslash is kept as one '\n'.
                    ++i_;
                    char n = peek();
                    // Only the other half of a pair is swallowed: \r\n becomes one '\n', while in
                    // \n\n the second stays and is then refused as a raw line break.
                    if ((n == '\n' || n == '\r') && n != e) ++i_;
                    out += '\n';
                    break;
                }
                case 'x': {
                    ++i_;
                    if (!is_hex(peek()) || !is_hex(peek(1))) return fail("bad \\x escape");
                    out += static_cast<char>(hex_value(peek()) * 16 + hex_value(peek(1)));
                    i_ += 2;
                    break;
                }
                default: {
                    if (!is_digit(e)) return fail("bad escape in string");
                    int v = 0;
                    // Takes up to three digits and leaves a fourth as text: \0651 gives 65, the
                    // letter A, followed by the character 1.
                    for (int k = 0; k < 3 && is_digit(peek()); ++k) v = v * 10 + (s_[i_++] - '0');
                    if (v > 255) return fail("decimal escape too large");
                    out += static_cast<char>(v);
                    break;
                }
            }
        }
    }

    // The number of '=' signs in the opening must recur in the closing, so [=[a]]b]=] holds
    // "a]]b". No escapes are read: the bytes between are copied as they stand.
    std::optional<std::string> read_long_string() {
        size_t level = 0;
        ++i_;  // first '['
        while (peek() == '=') {
            ++level;
            ++i_;
        }
        if (peek() != '[') return fail("malformed long string");
        ++i_;
        if (peek() == '\n' || peek() == '\r') {
            char first = s_[i_++];
            if ((peek() == '\n' || peek() == '\r') && peek() != first) ++i_;
        }
        std::string close = "]" + std::string(level, '=') + "]";
        size_t end = s_.find(close, i_);
        if (end == std::string_view::npos) {
            i_ = s_.size();
            return fail("unterminated long string");
        }
        std::string out(s_.substr(i_, end - i_));
        i_ = end + close.size();
        return out;
    }

    // depth counts this table, so max_depth = 1 admits a flat table and refuses one inside it.
    // This check also bounds the recursion, because read_value nests only through here.
    std::optional<Value> read_table(size_t depth) {
        if (depth > limits_.max_depth) return fail("tables nested too deeply");
        ++i_;  // '{'
        Value t = Value::table();
        // Positional items are applied after the keyed ones, so they win over an explicit [n].
        std::vector<std::pair<double, Value>> items;
        double next_index = 1;
        while (true) {
            skip_space();
            if (at_end()) return fail("unterminated table");
            if (peek() == '}') {
                ++i_;
                break;
            }
            // "[[" and "[=" start a long string, which is a positional item; any other '[' opens
            // an explicit key. A long string as key therefore needs a space, as in [ [[a]] ].
            if (peek() == '[' && peek(1) != '[' && peek(1) != '=') {
                ++i_;
                skip_space();
                auto key = read_value(depth);
                if (!key) return std::nullopt;
                skip_space();
                if (peek() != ']') return fail("expected \"]\"");
                ++i_;
                skip_space();
                if (peek() != '=') return fail("expected \"=\"");
                ++i_;
                skip_space();
                auto val = read_value(depth);
                if (!val) return std::nullopt;
                // The key is judged after its value has been read, so the reported position lies
                // behind the value. NaN is refused because it does not equal even itself and so
                // could not be looked up.
                if (key->is_nil()) return fail("nil table key");
                if (key->is_table()) return fail("table as a table key");
                if (key->is_number() && std::isnan(key->as_number())) return fail("NaN table key");
                t.set(*key, std::move(*val));
            } else if (is_name_start(peek()) && name_assignment_ahead()) {
                // A name without a single '=' behind it goes to the last branch instead, which is
                // how {true} becomes an item.
                size_t start = i_;
                while (is_name_char(peek())) ++i_;
                std::string name(s_.substr(start, i_ - start));
                if (is_reserved(name)) return fail("reserved word as a key");
                if (!count_value()) return std::nullopt;
                skip_space();
                ++i_;  // '='
                skip_space();
                auto val = read_value(depth);
                if (!val) return std::nullopt;
                t.set(Value(name), std::move(*val));
            } else {
                auto val = read_value(depth);
                if (!val) return std::nullopt;
                // A nil item is kept and uses up its index, so {nil, 5} puts 5 at 2.
                items.emplace_back(next_index, std::move(*val));
                next_index += 1;
            }
            skip_space();
            if (peek() == ',' || peek() == ';') {
                ++i_;
            } else if (peek() != '}') {
                return fail(at_end() ? "unterminated table" : "expected \",\" or \"}\"");
            }
        }
        // {[2] = "x", "a", "b"} ends with "b" at 2. A nil item removes its index, so {[1] = "x",
        // nil} leaves nothing at 1.
        for (auto& [index, val] : items) {
            if (val.is_nil())
                t.as_table().erase(Value(index));
            else
                t.set(Value(index), std::move(val));
        }
        return t;
    }

    // name followed by a single '=' (not '==').
    bool name_assignment_ahead() const {
        size_t k = i_;
        while (k < s_.size() && is_name_char(s_[k])) ++k;
        while (k < s_.size() && is_space(s_[k])) ++k;
        return k < s_.size() && s_[k] == '=' && (k + 1 >= s_.size() || s_[k + 1] != '=');
    }

    std::string_view s_;
    const SerializeLimits& limits_;
    size_t values_ = 0;
    size_t i_ = 0;
    std::string error_;
};

void write_value(std::string& out, const Value& v);

// A bracketed string key begins with a quote, as serialize_string writes it, so the output does
// not start with "[[" here, which the reader would take for a long string.
void write_key(std::string& out, const Value& key) {
    if (key.is_string() && is_identifier(key.as_string())) {
        out += key.as_string();
        out += " = ";
        return;
    }
    out += '[';
    write_value(out, key);
    out += "] = ";
}

// `n` is the length of the table's list part (Value::list_size).
void write_table(std::string& out, const Table& t, size_t n) {
    out += '{';
    bool first = true;
    auto sep = [&] {
        if (!first) out += ", ";
        first = false;
    };
    for (size_t i = 1; i <= n; ++i) {
        sep();
        // The result of find is used unchecked, so n must be a length for which every index 1..n
        // is present.
        write_value(out, t.find(Value(static_cast<double>(i)))->second);
    }
    for (const auto& [key, val] : t) {
        // Nil and table keys, and NaN below, are left out because read_table would refuse the
        // whole text over them.
        if (val.is_nil() || key.is_nil() || key.is_table()) continue;
        if (key.is_number()) {
            double d = key.as_number();
            if (std::isnan(d)) continue;
            // With n = 3 the key 2 was written above and is skipped, while 2.5 and 5 are written
            // as [2.5] and [5].
            if (d >= 1 && d <= static_cast<double>(n) && d == std::floor(d)) continue;
        }
        sep();
        write_key(out, key);
        write_value(out, val);
    }
    out += '}';
}

void write_value(std::string& out, const Value& v) {
    switch (v.type()) {
        case Value::Type::Nil:
            out += "nil";
            break;
        case Value::Type::Bool:
            out += v.as_bool() ? "true" : "false";
            break;
        case Value::Type::Number:
            out += serialize_number(v.as_number());
            break;
        case Value::Type::String:
            out += serialize_string(v.as_string());
            break;
        case Value::Type::Table:
            write_table(out, *v.table_ptr(), v.list_size());
            break;
    }
}

}  // namespace

// error may be null, and it is written only on failure. The size is checked before anything is
// read, so an oversized text costs no parsing.
std::optional<Value> deserialize(std::string_view text, std::string* error,
                                 const SerializeLimits& limits) {
    if (text.size() > limits.max_input) {
        if (error)
            *error = "input of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                     std::to_string(limits.max_input);
        return std::nullopt;
    }
    Reader reader(text, limits);
    auto v = reader.read_document();
    if (!v && error) *error = reader.error();
    return v;
}

std::string serialize(const Value& value) {
    std::string out = "return ";
    write_value(out, value);
    return out;
}

std::string serialize_number(double n) {
    if (std::isnan(n)) return "0/0";
    if (std::isinf(n)) return n > 0 ? "math.huge" : "-math.huge";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, res.ptr);
}

std::string serialize_string(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    // Unsigned, because a signed char above 127 would be negative, pass the c < 32 test and be
    // escaped; as it is, UTF-8 bytes go through unchanged.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 32 || c == 127) {
            // Three digits always, so a following digit cannot join the escape.
            char buf[5] = {'\\', static_cast<char>('0' + c / 100),
                           static_cast<char>('0' + c / 10 % 10), static_cast<char>('0' + c % 10),
                           0};
            // Byte 7 becomes \007, from 7 / 100 = 0, 7 / 10 % 10 = 0 and 7 % 10 = 7; the fifth
            // element ends the string for +=.
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

}  // namespace tessera
