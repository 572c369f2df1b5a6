#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The application asset store. Keys are the module's asset names ("assets/models/x.tflite",
// "./assets/images/ic_back.png"); they resolve to the packaged Qt resources ":/assets/...".
namespace Assets {

// Resource path for a key: a leading "./" or "/" is dropped, ":/" is put in front.
QString resourcePath(const QString& key);

// Whole content of an asset, or nothing when the store does not hold it.
std::optional<QByteArray> load(const QString& key);

}  // namespace Assets
