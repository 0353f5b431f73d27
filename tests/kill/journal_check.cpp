/*
 * Replays a session's journal over the save from before it and compares the outcome, key by key,
 * with the save found after the kill. ReadJournal turns the bytes into entries; CheckSave pairs
 * each begin with its end as an Op, applies the finished ones in begin order to get the expected
 * state, and keeps the others aside as open. A difference passes only when an open write explains
 * it; otherwise it counts as a lost write or an invented value. Two later passes look for a clear
 * or a transaction that landed in part.
 */
#include "tests/kill/journal_check.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <optional>
#include <set>

namespace tq::killtest {

namespace {

using Slot = std::optional<StoredValue>;  // a key's content: a value, or absent

bool SameSlot(const Slot& a, const Slot& b) {
    if (!a || !b) return !a && !b;
    return SameValue(*a, *b);
}

std::string DescribeSlot(const Slot& s) { return s ? Describe(*s) : "absent"; }

Slot At(const SaveState& s, const std::string& key) {
    auto it = s.find(key);
    if (it == s.end()) return std::nullopt;
    return it->second;
}

// One write of the session, built from its begin line; end stays None until a matching Done or
// Failed line comes, so None after the whole journal means in flight.
struct Op {
    JournalEntry begin;
    int group = 0;  // the transaction it commits with, numbered from 1; 0 when it commits alone
    enum class End { None, Done, Failed } end = End::None;

    // A clear counts as touching every key, whatever its key field holds.
    bool Touches(const std::string& key) const { return begin.op == WriteJournal::Op::Clear || begin.key == key; }
    // What the key holds once this write is applied (for a write that touches it).
    Slot Result() const {
        if (begin.op == WriteJournal::Op::Set) return begin.value;
        return std::nullopt;
    }
    std::string Name() const {
        switch (begin.op) {
            case WriteJournal::Op::Set: return fmt::format("write #{} (set {})", begin.seq, Describe(begin.value));
            case WriteJournal::Op::Delete: return fmt::format("write #{} (delete)", begin.seq);
            default: return fmt::format("write #{} (clear)", begin.seq);
        }
    }
};

void Apply(SaveState& s, const Op& op) {
    switch (op.begin.op) {
        case WriteJournal::Op::Set: s[op.begin.key] = op.begin.value; break;
        case WriteJournal::Op::Delete: s.erase(op.begin.key); break;
        case WriteJournal::Op::Clear: s.clear(); break;
    }
}

// The value matters for a set alone; a delete or a clear needs only the same op and key.
bool SameWrite(const JournalEntry& a, const JournalEntry& b) {
    return a.op == b.op && a.key == b.key && (a.op != WriteJournal::Op::Set || SameValue(a.value, b.value));
}

}  // namespace

bool SameValue(const StoredValue& a, const StoredValue& b) {
    // Values of different types are never equal, and this check is what makes the get<float> on b
    // below valid.
    if (a.index() != b.index()) return false;
    if (const auto* fa = std::get_if<float>(&a)) {
        const float fb = std::get<float>(b);
        if (std::isnan(*fa) || std::isnan(fb)) return std::isnan(*fa) && std::isnan(fb);
        // Comparing bits tells 0.0 from -0.0, which == would call equal.
        return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(fb);
    }
    return a == b;
}

std::string Describe(const StoredValue& v) {
    std::string text = JournalValueText(v);
    // A text of 110 bytes is shown whole; one of 500 becomes its first 100 bytes and "...(500
    // bytes)".
    if (text.size() > 120) text = text.substr(0, 100) + fmt::format("...({} bytes)", text.size());
    return text;
}

// Stops at the first line that does not parse and returns false with its number in error; out then
// still holds the entries read before it.
bool ReadJournal(const std::string& bytes, Journal& out, std::string& error) {
    out = Journal{};
    std::size_t start = 0;
    int lineNo = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            out.tornTail = true;
            break;
        }
        ++lineNo;
        JournalEntry e;
        std::string why;
        if (!ParseJournalLine(bytes.substr(start, end - start), e, why)) {
            error = fmt::format("journal line {}: {}", lineNo, why);
            return false;
        }
        if (e.kind == JournalEntry::Kind::Open) ++out.opens;
        if (e.kind == JournalEntry::Kind::Change) out.lastChange = static_cast<long long>(e.seq);
        out.entries.push_back(std::move(e));
        start = end + 1;
    }
    return true;
}

CheckResult CheckSave(const SaveState& before, const Journal& journal, const SaveState& after) {
    CheckResult r;
    std::vector<Op> ops;
    std::map<std::uint64_t, std::size_t> bySeq;
    int groups = 0;
    std::uint64_t groupLeft = 0;  // begins still to come of the transaction announced last
    for (const JournalEntry& e : journal.entries) {
        if (e.kind == JournalEntry::Kind::Open || e.kind == JournalEntry::Kind::Change) continue;
        if (e.kind == JournalEntry::Kind::Together) {
            if (groupLeft > 0) r.problems.push_back(fmt::format("the journal announces a transaction inside another"));
            ++groups;
            // A Together line carries its count of writes in seq. With a count of 3, the next
            // three begins get this group number and the fourth gets 0.
            groupLeft = e.seq;
            continue;
        }
        if (e.kind == JournalEntry::Kind::Begin) {
            // The map keeps an index, not a pointer, because ops may reallocate as it grows.
            if (!bySeq.emplace(e.seq, ops.size()).second) {
                r.problems.push_back(fmt::format("the journal begins write #{} twice", e.seq));
                continue;
            }
            ops.push_back({e, groupLeft > 0 ? groups : 0});
            if (groupLeft > 0) --groupLeft;
            continue;
        }
        if (groupLeft > 0) {
            r.problems.push_back("the journal ends a write before its transaction's writes all began");
            // Dropping the count reports the broken transaction once rather than at each following
            // end line.
            groupLeft = 0;
        }
        auto it = bySeq.find(e.seq);
        if (it == bySeq.end()) {
            r.problems.push_back(fmt::format("the journal ends write #{}, which never began", e.seq));
            continue;
        }
        Op& op = ops[it->second];
        // Catches a second end for the same write and an end whose op, key or value differs from
        // the begin.
        if (op.end != Op::End::None || !SameWrite(op.begin, e)) {
            r.problems.push_back(fmt::format("the journal's end of write #{} does not match its beginning", e.seq));
            continue;
        }
        op.end = e.kind == JournalEntry::Kind::Done ? Op::End::Done : Op::End::Failed;
    }

    // What the save holds with every returned write applied, in the order they began; the writes
    // without a "done" may each have landed or not.
    SaveState expected = before;
    std::map<std::string, const Op*> lastDone;
    const Op* lastClear = nullptr;
    std::vector<const Op*> open;
    for (const Op& op : ops) {
        if (op.end == Op::End::Done) {
            Apply(expected, op);
            ++r.writesChecked;
            if (op.begin.op == WriteJournal::Op::Clear) {
                // A finished clear outdates the earlier writers, so a key not written since is
                // traced to the clear in the messages.
                lastDone.clear();
                lastClear = &op;
            } else {
                lastDone[op.begin.key] = &op;
            }
            continue;
        }
        if (op.end == Op::End::Failed) {
            ++r.failedWrites;
            r.problems.push_back(fmt::format("{} of {} failed while the session ran", op.Name(), JournalQuote(op.begin.key)));
        } else {
            ++r.inFlight;
        }
        // Failed writes join the ones in flight here: the problem is already recorded, and their
        // value in the save is still accepted as explained.
        open.push_back(&op);
    }

    // Every key that a state or a write names gets compared, so a value that turns up in after
    // alone is seen too.
    std::set<std::string> keys;
    for (const SaveState* s : std::initializer_list<const SaveState*>{&before, &after, &expected})
        for (const auto& [k, v] : *s) keys.insert(k);
    for (const Op& op : ops)
        if (op.begin.op != WriteJournal::Op::Clear) keys.insert(op.begin.key);

    for (const std::string& key : keys) {
        const Slot got = At(after, key);
        const Slot want = At(expected, key);
        if (SameSlot(got, want)) continue;
        bool allowed = false;
        // With Coins=100 returned and Coins=150 in flight, the save may hold 100 (matched above)
        // or 150 (matched here).
        for (const Op* p : open) allowed = allowed || (p->Touches(key) && SameSlot(got, p->Result()));
        if (allowed) continue;

        // Which write should have left `want` there, and whether `got` is a state the key had.
        std::string source = "its value from before the session";
        if (auto it = lastDone.find(key); it != lastDone.end())
            source = it->second->Name() + ", which returned";
        else if (lastClear != nullptr)
            source = lastClear->Name() + ", which returned";
        bool earlier = SameSlot(got, At(before, key));
        for (const Op& op : ops) earlier = earlier || (op.Touches(key) && SameSlot(got, op.Result()));
        const std::string what = fmt::format("key {}: the save holds {}, expected {} from {}", JournalQuote(key),
                                             DescribeSlot(got), DescribeSlot(want), source);
        // Continuing with 100 returned: 90 left by an earlier write, or no key at all, is a lost
        // write; 999 that nothing stored is an invented value.
        if (!got || earlier) {
            ++r.lostWrites;
            r.problems.push_back("lost write: " + what);
        } else {
            ++r.inventedValues;
            r.problems.push_back("invented value: " + what);
        }
    }

    // A clear in flight lands whole or not at all.
    for (const Op* p : open) {
        if (p->begin.op != WriteJournal::Op::Clear || p->end != Op::End::None) continue;
        int kept = 0, cleared = 0;
        for (const auto& [key, value] : expected) {
            bool otherOpen = false;
            // A key that another open write also touches proves nothing about this clear and is
            // left out.
            for (const Op* q : open) otherOpen = otherOpen || (q != p && q->Touches(key));
            if (otherOpen) continue;
            (At(after, key) ? kept : cleared) += 1;
        }
        // If expected has three keys and after keeps one of them, the clear reached only two,
        // which is a partial landing.
        if (kept > 0 && cleared > 0) {
            ++r.lostWrites;
            r.problems.push_back(fmt::format("{} in flight landed in part: {} keys cleared, {} kept", p->Name(), cleared, kept));
        }
    }

    // A transaction in flight lands whole or not at all: among its writes whose key no other write
    // in flight touches, some landed and some did not means the kill split it.
    std::map<int, std::vector<const Op*>> inFlightGroups;
    for (const Op* p : open)
        if (p->group != 0 && p->end == Op::End::None) inFlightGroups[p->group].push_back(p);
    for (const auto& [group, members] : inFlightGroups) {
        ++r.transactionsInFlight;
        std::vector<std::string> landed, notLanded;
        for (const Op* p : members) {
            if (p->begin.op == WriteJournal::Op::Clear) continue;
            const std::string& key = p->begin.key;
            bool otherOpen = false;
            for (const Op* q : open) otherOpen = otherOpen || (q->group != group && q->Touches(key));
            // Equal old and new values look the same whether the write landed or not.
            if (otherOpen || SameSlot(p->Result(), At(expected, key))) continue;  // cannot tell
            const Slot got = At(after, key);
            if (SameSlot(got, p->Result())) landed.push_back(JournalQuote(key));
            else if (SameSlot(got, At(expected, key))) notLanded.push_back(JournalQuote(key));
        }
        if (!landed.empty() && !notLanded.empty()) {
            const auto join = [](const std::vector<std::string>& v) {
                std::string out;
                for (const auto& k : v) out += (out.empty() ? "" : ", ") + k;
                return out;
            };
            ++r.lostWrites;
            r.problems.push_back(fmt::format("a transaction of {} writes in flight landed in part: {} landed, {} did not",
                                             members.size(), join(landed), join(notLanded)));
        }
    }

    for (const Op* p : open) {
        if (p->end != Op::End::None) continue;
        if (p->begin.op == WriteJournal::Op::Clear) {
            // Counted only where it shows: a clear of an already empty save, or a set to the value
            // already expected, adds nothing.
            r.inFlightLanded += after.empty() && !expected.empty();
            continue;
        }
        const Slot result = p->Result();
        r.inFlightLanded += SameSlot(At(after, p->begin.key), result) && !SameSlot(At(expected, p->begin.key), result);
    }
    return r;
}

}  // namespace tq::killtest
