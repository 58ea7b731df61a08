#pragma once

#include "model/TimeEntry.h"
#include "support/Instant.h"

#include <QList>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace vok {

// A list of sessions held compactly, for the million sessions of an opened hours archive and
// its import plan: about 120 bytes a session and its note, where a TimeEntry alone takes 272
// and its id another hundred. Texts that repeat (computer, project, client, task) are held
// once; an id in canonical form as its sixteen bytes. Reading a session makes a TimeEntry
// exactly as it went in. Copies, and picks of some of the sessions, share the one storage:
// an archive and its plan hold the sessions once. A list is read from any thread; it changes
// (append, clear) only in the hands of one thread, and copies first when it shares.
class PackedEntries {
public:
    PackedEntries();
    PackedEntries(const QList<TimeEntry>& entries);
    PackedEntries(std::initializer_list<TimeEntry> entries);
    ~PackedEntries();
    PackedEntries(const PackedEntries&);
    PackedEntries(PackedEntries&&) noexcept;
    PackedEntries& operator=(const PackedEntries&);
    PackedEntries& operator=(PackedEntries&&) noexcept;

    qsizetype size() const { return m_count; }
    qsizetype count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    // The session at `i`, made afresh: a const value, so that a change to it cannot look as
    // though it changed the list.
    const TimeEntry at(qsizetype i) const;
    const TimeEntry operator[](qsizetype i) const { return at(i); }
    const TimeEntry first() const { return at(0); }

    void append(const TimeEntry& entry);
    void clear();

    // The sessions at the given positions of this list, in that order, sharing its storage.
    PackedEntries picked(const std::vector<std::uint32_t>& positions) const;

    // Fields read without making the whole session.
    QString id(qsizetype i) const;
    Instant startedAt(qsizetype i) const;
    std::optional<Instant> endedAt(qsizetype i) const;
    bool isOpen(qsizetype i) const { return !endedAt(i); }
    // Whether the sessions at i and j have the same id, and which id sorts first (by the
    // ids' texts).
    bool sameId(qsizetype i, qsizetype j) const;
    bool idLess(qsizetype i, qsizetype j) const;
    // Tracked seconds of all sessions, open ones counted up to `now`.
    double seconds(Instant now) const;

    QList<TimeEntry> toList() const;

    // Session by session, as TimeEntry compares.
    bool operator==(const PackedEntries& other) const;
    friend bool operator==(const PackedEntries& packed, const QList<TimeEntry>& list);

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TimeEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = const TimeEntry;

        const_iterator() = default;
        const_iterator(const PackedEntries* list, qsizetype at)
            : m_list(list)
            , m_at(at) {}
        const TimeEntry operator*() const { return m_list->at(m_at); }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        const PackedEntries* m_list = nullptr;
        qsizetype m_at = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_count}; }

private:
    struct Storage;
    std::uint32_t row(qsizetype i) const {
        return m_picked.empty() ? std::uint32_t(i) : m_picked[std::size_t(i)];
    }
    // Makes the storage this list's own, holding exactly its sessions in order.
    void detach();

    std::shared_ptr<Storage> m_storage;
    std::vector<std::uint32_t> m_picked; // rows of the storage; empty: rows 0 to m_count
    qsizetype m_count = 0;
};

} // namespace vok
