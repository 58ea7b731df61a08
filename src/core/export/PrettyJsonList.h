#pragma once

#include "export/OutputBuffer.h"
#include "support/JsonWriter.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <utility>

namespace vok {

// Bytes copied into one buffer reserved up front (it grows only when the estimate was short).
class ByteSink {
public:
    explicit ByteSink(qsizetype capacity) { growOutputBuffer(m_bytes, capacity); }

    void append(const char* data, qsizetype size) {
        if (m_size + size > m_bytes.size())
            growOutputBuffer(m_bytes, std::max(2 * m_bytes.size(), m_size + size));
        std::memcpy(m_bytes.data() + m_size, data, size_t(size));
        m_size += size;
    }
    QByteArray take() {
        m_bytes.truncate(m_size);
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes;
    qsizetype m_size = 0;
};

// Appends one element of the list, written by the shared writer at depth 0, placed at depth 2
// after the ones before it.
template <typename Sink>
void appendPrettyListElement(Sink& out, const QByteArray& piece, bool first) {
    if (first)
        out.append("\n    ", 5);
    else
        out.append(",\n    ", 6);
    // Four more blanks after every indented break.
    const char* p = piece.constData();
    const char* const end = p + piece.size();
    while (p < end) {
        const auto* line = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!line) {
            out.append(p, end - p);
            break;
        }
        out.append(p, line - p);
        // The first break of an empty array or object stands alone on its line.
        const bool bare = line + 1 < end && line[1] == '\n';
        out.append("\n    ", bare ? 1 : 5);
        p = line + 1;
    }
}

// The pretty JSON of an object with an empty list under `key` (a member of the outermost
// object), cut where the list's elements go: `head` ends with its "[", and with elements in
// between, "\n  ]" and `tail` follow them. Without elements, `whole` is the object.
struct PrettyJsonFrame {
    QByteArray whole;
    qsizetype headSize = -1; // -1: the list was not found in the layout this relies on
    qsizetype tailFrom = 0;

    PrettyJsonFrame(const JsonValue& envelope, QByteArrayView key)
        : whole(toJson(envelope, JsonFormat{true, true, false})) {
        // Raw line breaks are never inside JSON strings, so this finds the member itself.
        const QByteArray marker = "\n  \"" + key.toByteArray() + "\" : [\n\n  ]";
        const qsizetype at = whole.indexOf(marker);
        if (at >= 0) {
            headSize = at + marker.size() - 5;
            tailFrom = at + marker.size();
        }
    }
    bool found() const { return headSize >= 0; }
    QByteArrayView head() const { return QByteArrayView(whole).first(headSize); }
    QByteArrayView tail() const { return QByteArrayView(whole).sliced(tailFrom); }
};

// Pretty JSON of an object whose member `key` is a long list, with every element written by
// the shared writer on its own: a list of 100,000 sessions never becomes one big tree, and the
// bytes are the same as writing the whole tree at once. `envelope` must be the object with an
// empty array under `key` (a member of the outermost object).
template <typename Element>
QByteArray prettyJsonWithList(JsonValue envelope, QByteArrayView key, qsizetype count,
                              qsizetype sizeHint, Element&& element) {
    const JsonFormat format{true, true, false};
    const PrettyJsonFrame frame(envelope, key);
    if (count == 0)
        return frame.whole;
    if (!frame.found()) {
        // Not the layout this relies on: write the whole tree rather than lose the list.
        for (JsonMember& member : envelope.toObject()) {
            if (member.key.toUtf8() != key)
                continue;
            member.value = JsonValue::array();
            member.value.toArray().reserve(size_t(count));
            for (qsizetype i = 0; i < count; ++i)
                member.value.append(element(i));
        }
        return toJson(envelope, format);
    }

    ByteSink out(frame.whole.size() + sizeHint);
    out.append(frame.head().data(), frame.head().size());
    for (qsizetype i = 0; i < count; ++i)
        appendPrettyListElement(out, toJson(element(i), format), i == 0);
    out.append("\n  ]", 4);
    out.append(frame.tail().data(), frame.tail().size());
    return out.take();
}

} // namespace vok
