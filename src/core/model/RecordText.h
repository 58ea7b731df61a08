#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace vok {

// Records compare the texts people typed by canonical equivalence ("é" precomposed equals "e"
// with a combining accent); their hashes must agree with that.
bool sameText(QStringView a, QStringView b);
bool sameTexts(const QStringList& a, const QStringList& b);
size_t textHash(const QString& text, size_t seed = 0) noexcept;

} // namespace vok
