// The strict JSON readers every decoder is built on, over every member and element.

#include "FuzzSupport.h"
#include "support/JsonRead.h"

using namespace vok;

namespace {

// Parses the same bytes once as an object and once as an array. Members go through the readers
// that take a key and then, as bare values, through readValue, which array elements reach
// directly. Nesting is not followed: for {"a":[1]} the array is read as a value, but the 1 inside
// it is not visited. Each reader has a lambda of its own because an exception ends the lambda it
// is thrown in, and a shared one would skip the readers after it.
void readValue(const QJsonValue& value) {
    fuzz::tolerate([&] { stringValue(value, "value"); });
    fuzz::tolerate([&] { doubleValue(value, "value"); });
    fuzz::tolerate([&] { boolValue(value, "value"); });
    fuzz::tolerate([&] { intValue(value, "value"); });
    fuzz::tolerate([&] { intValue(value, "value", 0, 100); });
    fuzz::tolerate([&] { arrayValue(value, "value"); });
    fuzz::tolerate([&] { objectValue(value, "value"); });
    fuzz::tolerate([&] { dateValue(value, "value"); });
}

// The keys come from the object itself, so no reader here meets an absent member; the optional
// readers are run on present values of whatever type.
void readMembers(const QJsonObject& object) {
    for (const QString& key : object.keys()) {
        fuzz::tolerate([&] { requiredString(object, key); });
        fuzz::tolerate([&] { requiredDouble(object, key); });
        fuzz::tolerate([&] { requiredBool(object, key); });
        fuzz::tolerate([&] { requiredInt(object, key); });
        fuzz::tolerate([&] { requiredInt(object, key, -1, 1); });
        fuzz::tolerate([&] { requiredArray(object, key); });
        fuzz::tolerate([&] { requiredObject(object, key); });
        fuzz::tolerate([&] { requiredStringList(object, key); });
        fuzz::tolerate([&] { requiredDate(object, key); });
        fuzz::tolerate([&] { requiredUuid(object, key); });
        fuzz::tolerate([&] { optionalString(object, key); });
        fuzz::tolerate([&] { optionalDouble(object, key); });
        fuzz::tolerate([&] { optionalBool(object, key); });
        fuzz::tolerate([&] { optionalInt(object, key); });
        fuzz::tolerate([&] { optionalArray(object, key); });
        fuzz::tolerate([&] { optionalObject(object, key); });
        fuzz::tolerate([&] { optionalStringList(object, key); });
        fuzz::tolerate([&] { optionalDate(object, key); });
        fuzz::tolerate([&] { optionalUuid(object, key); });
        readValue(object.value(key));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    fuzz::tolerate([&] { readMembers(parseJsonObject(input)); });
    fuzz::tolerate([&] {
        for (const QJsonValue& element : parseJsonArray(input))
            readValue(element);
    });
    return 0;
}
