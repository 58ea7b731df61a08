/*
 * Checks that a JSON object whose list is filled in from a function of the index comes out byte
 * for byte like the same object built as a whole tree. One helper makes an element, the other an
 * object around a list of them, so both sides share their content.
 */
#include "export/PrettyJsonList.h"

#include <gtest/gtest.h>

namespace vok {
namespace {

// Holds a slash, quotes, a line break, a non-ASCII letter, an empty array and nested values, so
// escaping and indentation inside the list are compared too.
JsonValue element(qsizetype i) {
    JsonValue object = JsonValue::object();
    object.insert(QStringLiteral("n"), static_cast<long long>(i));
    object.insert(QStringLiteral("text"), QStringLiteral("a/b \"q\"\nline \u00E9"));
    object.insert(QStringLiteral("list"), JsonValue(QStringList{QStringLiteral("x")}));
    object.insert(QStringLiteral("empty"), JsonValue::array());
    object.insert(QStringLiteral("inner"), JsonValue::object().insert(QStringLiteral("k"), 1.5));
    return object;
}

JsonValue envelope(qsizetype count) {
    JsonValue list = JsonValue::array();
    for (qsizetype i = 0; i < count; ++i)
        list.append(element(i));
    JsonValue object = JsonValue::object();
    object.insert(QStringLiteral("zeta"), JsonValue::object());
    object.insert(QStringLiteral("entries"), std::move(list));
    object.insert(QStringLiteral("aaa"), JsonValue::array());
    // Starts with the name of the filled list and is itself an empty array, yet must stay empty.
    object.insert(QStringLiteral("entriesToo"), JsonValue::array());
    return object;
}

TEST(PrettyJsonList, WritesTheSameBytesAsTheWholeTree) {
    // No elements, one without a separator, and several with separators.
    for (const qsizetype count : {0, 1, 3}) {
        const QByteArray whole = toJson(envelope(count), JsonFormat{true, true, false});
        EXPECT_EQ(prettyJsonWithList(envelope(0), "entries", count, 0, element), whole) << count;
    }
}

} // namespace
} // namespace vok
