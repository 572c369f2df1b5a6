#include "platform/base/assets.h"

#include <QFile>

namespace Assets {

QString resourcePath(const QString& key) {
  QString k = key;
  if (k.startsWith(QLatin1String(":/"))) return k;
  if (k.startsWith(QLatin1String("./"))) k.remove(0, 2);
  while (k.startsWith(QLatin1Char('/'))) k.remove(0, 1);
  return QStringLiteral(":/") + k;
}

std::optional<QByteArray> load(const QString& key) {
  QFile file(resourcePath(key));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

}  // namespace Assets
