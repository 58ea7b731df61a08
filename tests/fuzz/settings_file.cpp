// The settings file, read when the store opens and rewritten on the next change.

#include "FuzzSupport.h"
#include "platform/Defaults.h"

#include <QTemporaryDir>

using namespace vok;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QTemporaryDir temp;
    fuzz::require(temp.isValid());
    const QString file = temp.filePath(QStringLiteral("settings.json"));
    fuzz::writeFile(file, fuzz::bytes(data, size));
    {
        Defaults defaults(file);
        for (const QString& key : defaults.keys()) {
            fuzz::require(defaults.object(key).has_value());
            defaults.integer(key);
            defaults.number(key);
            defaults.boolean(key);
            defaults.string(key);
            defaults.data(key);
        }
        defaults.setInteger(QStringLiteral("fuzz"), 25);
    }
    // Whatever was kept is written so that it reads back.
    Defaults again(file);
    fuzz::require(again.integer(QStringLiteral("fuzz")) == 25);
    return 0;
}
