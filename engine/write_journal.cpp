/*
 * Turns store writes into one-line text records sent to a file descriptor, and turns such lines
 * back into entries. On the way out, Begin draws a number from a process-wide counter and the
 * caller hands it back to End, so both lines of a write carry the same SEQ; Line builds their text
 * and Put sends it. On the way in, ParseJournalLine walks a line with a Fields cursor that only
 * moves forward. The two directions share a format but no code, so a change to quoting, words or
 * value types has to be made in both.
 */
#include "engine/write_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace tq {

namespace {

// Process-wide, so the writes of several stores opened one after another stay in one order.
std::atomic<std::uint64_t> nextSeq{1};

const char* OpName(WriteJournal::Op op) {
    switch (op) {
        case WriteJournal::Op::Set: return "set";
        case WriteJournal::Op::Delete: return "delete";
        default: return "clear";
    }
}

const char* PhaseName(WriteJournal::Phase phase) {
    switch (phase) {
        case WriteJournal::Phase::Begin: return "begin";
        case WriteJournal::Phase::Done: return "done";
        default: return "failed";
    }
}

std::string FloatText(float f) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the fields of a line in turn.
class Fields {
public:
    explicit Fields(const std::string& line) : s_(line) {}

    bool AtEnd() const { return pos_ >= s_.size(); }

    // Takes the text up to the next blank or the line's end and leaves pos_ on that blank for the
    // next Separator call. Two blanks in a row give an empty word, which counts as a failure.
    bool Word(std::string& out) {
        if (!Separator()) return false;
        const std::size_t end = s_.find(' ', pos_);
        out = s_.substr(pos_, end == std::string::npos ? std::string::npos : end - pos_);
        pos_ = end == std::string::npos ? s_.size() : end;
        return !out.empty();
    }

    // Undoes JournalQuote and stops just past the closing quote, so blanks inside the quotes
    // belong to the field. On failure out may hold the part decoded so far.
    bool Quoted(std::string& out, std::string& error) {
        if (!Separator() || pos_ >= s_.size() || s_[pos_] != '"') {
            error = "a quoted field is missing";
            return false;
        }
        out.clear();
        for (++pos_; pos_ < s_.size(); ++pos_) {
            const char c = s_[pos_];
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (++pos_ >= s_.size()) break;
            const char e = s_[pos_];
            if (e == '\\' || e == '"') {
                out += e;
            } else if (e == 'x' && pos_ + 2 < s_.size() && HexDigit(s_[pos_ + 1]) >= 0 && HexDigit(s_[pos_ + 2]) >= 0) {
                // The two digits are the high and low half of one byte: \x1f gives 1 * 16 + 15 =
                // 31. Moving on by 2 lands on the last digit, and the loop's own ++pos_ steps past
                // it.
                out += static_cast<char>(HexDigit(s_[pos_ + 1]) * 16 + HexDigit(s_[pos_ + 2]));
                pos_ += 2;
            } else {
                error = std::string("unknown escape \\") + e;
                return false;
            }
        }
        error = "a closing \" is missing";
        return false;
    }

private:
    // Fields after the first stand after exactly one blank.
    bool Separator() {
        if (pos_ == 0) return true;
        if (pos_ >= s_.size() || s_[pos_] != ' ') return false;
        ++pos_;
        return true;
    }

    const std::string& s_;
    std::size_t pos_ = 0;
};

bool ReadValue(Fields& f, StoredValue& out, std::string& error) {
    std::string type, text;
    if (!f.Word(type)) {
        error = "the value's type is missing";
        return false;
    }
    // A string may contain blanks, so it is read as a quoted field rather than a word. The comma
    // expression stores it and yields true, and runs only once Quoted has succeeded.
    if (type == "string") return f.Quoted(text, error) && (out = text, true);
    if (!f.Word(text)) {
        error = "the " + type + " value is missing";
        return false;
    }
    const char* first = text.data();
    const char* last = first + text.size();
    if (type == "int") {
        std::int32_t i = 0;
        const auto r = std::from_chars(first, last, i);
        // from_chars stops at the first character that does not fit, so the end check is what
        // rejects 5x; the error code rejects 2147483648, one past the largest value.
        if (r.ec != std::errc() || r.ptr != last) {
            error = "\"" + text + "\" is not a 32-bit integer";
            return false;
        }
        out = i;
        return true;
    }
    if (type == "float") {
        float v = 0;
        const auto r = std::from_chars(first, last, v);
        if (r.ec != std::errc() || r.ptr != last) {
            error = "\"" + text + "\" is not a float";
            return false;
        }
        out = v;
        return true;
    }
    error = "unknown type \"" + type + "\"";
    return false;
}

}  // namespace

std::string JournalQuote(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (const char c : bytes) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as below 0x20; with it, UTF-8 text goes through unescaped.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string JournalValueText(const StoredValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) return "int " + std::to_string(*i);
    if (const auto* f = std::get_if<float>(&value)) return "float " + FloatText(*f);
    return "string " + JournalQuote(std::get<std::string>(value));
}

std::unique_ptr<WriteJournal> WriteJournal::FromEnvironment(std::string& error) {
    // Clearing error first lets a caller tell the null results apart: empty text means no journal
    // was asked for, otherwise it holds the reason.
    error.clear();
    const char* spec = std::getenv(kEnvironmentVariable);
    if (spec == nullptr || *spec == '\0') return nullptr;
    const std::string text = spec;
    int fd = -1;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), fd);
    // The whole text has to be a number to count as a descriptor: 3 does, while 3x is opened as a
    // file path.
    if (r.ec == std::errc() && r.ptr == text.data() + text.size()) {
        if (fd < 0 || ::fcntl(fd, F_GETFD) < 0) {
            error = std::string(kEnvironmentVariable) + "=" + text + ": no such open file descriptor";
            return nullptr;
        }
        return std::make_unique<WriteJournal>(fd, false);
    }
    // O_APPEND puts each write at the file's current end, after lines from earlier runs; O_CLOEXEC
    // closes the descriptor in programs this process executes.
    fd = ::open(text.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::string(kEnvironmentVariable) + ": cannot open \"" + text + "\": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<WriteJournal>(fd, true);
}

WriteJournal::~WriteJournal() {
    if (owned_) ::close(fd_);
}

void WriteJournal::Put(const std::string& line) {
    // One call for the whole line where the kernel allows it; a journal that cannot be written is
    // not the store's failure, so errors end the line quietly.
    const char* p = line.data();
    std::size_t left = line.size();
    // write may take only part of the line, so the rest goes in a further call. A signal arriving
    // before any byte was written gives EINTR, and the same bytes are tried again.
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void WriteJournal::Opened(const std::string& path) { Put("open " + JournalQuote(path) + "\n"); }

void WriteJournal::Together(std::size_t count) { Put("together " + std::to_string(count) + "\n"); }

void WriteJournal::FileChange(long long number, const char* call, const char* path) {
    Put("change " + std::to_string(number) + " " + call + " " + JournalQuote(path) + "\n");
}

// A clear gets no key and a delete no value, even when the caller passes one. Setting hp to the
// integer 5 as write 7 gives: begin 7 set "hp" int 5
void WriteJournal::Line(Phase phase, std::uint64_t seq, Op op, const std::string* key, const StoredValue* value) {
    std::string line = PhaseName(phase);
    line += ' ';
    line += std::to_string(seq);
    line += ' ';
    line += OpName(op);
    if (op != Op::Clear && key != nullptr) line += ' ' + JournalQuote(*key);
    if (op == Op::Set && value != nullptr) line += ' ' + JournalValueText(*value);
    line += '\n';
    Put(line);
}

std::uint64_t WriteJournal::Begin(Op op, const std::string* key, const StoredValue* value) {
    const std::uint64_t seq = nextSeq.fetch_add(1);
    Line(Phase::Begin, seq, op, key, value);
    return seq;
}

void WriteJournal::End(std::uint64_t seq, bool committed, Op op, const std::string* key, const StoredValue* value) {
    Line(committed ? Phase::Done : Phase::Failed, seq, op, key, value);
}

bool ParseJournalLine(const std::string& line, JournalEntry& out, std::string& error) {
    // A reused entry must not keep the key or value of an earlier line. After a failure out may be
    // partly filled, so use it only when the result is true.
    out = JournalEntry{};
    Fields f(line);
    std::string word;
    if (!f.Word(word)) {
        error = "an empty line";
        return false;
    }
    const auto number = [&](const char* what) {
        std::string text;
        // When there is no word, r is a default result whose error code means success;
        // text.empty() is what catches that case.
        const auto r = f.Word(text) ? std::from_chars(text.data(), text.data() + text.size(), out.seq) : std::from_chars_result{};
        if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) {
            error = std::string(what) + " is missing or not a number";
            return false;
        }
        return true;
    };
    if (word == "open") {
        out.kind = JournalEntry::Kind::Open;
        if (!f.Quoted(out.key, error)) return false;
    } else if (word == "together") {
        out.kind = JournalEntry::Kind::Together;
        if (!number("the count of writes")) return false;
    } else if (word == "change") {
        out.kind = JournalEntry::Kind::Change;
        if (!number("the change's number")) return false;
        if (!f.Word(out.call) || (out.call != "write" && out.call != "sync" && out.call != "truncate" && out.call != "delete")) {
            error = "the call is missing or unknown";
            return false;
        }
        if (!f.Quoted(out.key, error)) return false;
    } else {
        if (word == "begin")
            out.kind = JournalEntry::Kind::Begin;
        else if (word == "done")
            out.kind = JournalEntry::Kind::Done;
        else if (word == "failed")
            out.kind = JournalEntry::Kind::Failed;
        else {
            error = "unknown line kind \"" + word + "\"";
            return false;
        }
        if (!number("the sequence number")) return false;
        std::string op;
        if (!f.Word(op)) {
            error = "the operation is missing";
            return false;
        }
        if (op == "set") {
            out.op = WriteJournal::Op::Set;
            if (!f.Quoted(out.key, error) || !ReadValue(f, out.value, error)) return false;
        } else if (op == "delete") {
            out.op = WriteJournal::Op::Delete;
            if (!f.Quoted(out.key, error)) return false;
        } else if (op == "clear") {
            out.op = WriteJournal::Op::Clear;
        } else {
            error = "unknown operation \"" + op + "\"";
            return false;
        }
    }
    // Even a single leftover blank is an error: "begin 4 clear" followed by a space fails here,
    // because pos_ still stands on that blank.
    if (!f.AtEnd()) {
        error = "unexpected text after the line's fields";
        return false;
    }
    return true;
}

}  // namespace tq
