/*
 * Keeps the one phone platform the process behaves as, in an atomic that threads can read and
 * switch without a lock. Its first value is parsed from the environment, and setCurrent replaces
 * it.
 */
#include "platform/base/target_platform.h"

#include <QtGlobal>
#include <atomic>

namespace {
TargetPlatform initialPlatform() {
  return PlatformQuery::parse(qEnvironmentVariable("EKYC_PLATFORM"));
}
std::atomic<TargetPlatform>& platformSlot() {
  // Runs on first use only, so a later change of the variable has no effect.
  static std::atomic<TargetPlatform> slot{initialPlatform()};
  return slot;
}
}  // namespace

namespace PlatformQuery {

TargetPlatform current() { return platformSlot().load(); }
void setCurrent(TargetPlatform platform) { platformSlot().store(platform); }
bool isIOS() { return current() == TargetPlatform::iOS; }
bool isAndroid() { return current() == TargetPlatform::Android; }

TargetPlatform parse(const QString& name) {
  // Surrounding blanks are dropped as well; an unset variable ends up as Other.
  const QString n = name.trimmed().toLower();
  if (n == QLatin1String("ios")) return TargetPlatform::iOS;
  if (n == QLatin1String("android")) return TargetPlatform::Android;
  return TargetPlatform::Other;
}

QString name(TargetPlatform platform) {
  switch (platform) {
    case TargetPlatform::iOS: return QStringLiteral("ios");
    case TargetPlatform::Android: return QStringLiteral("android");
    case TargetPlatform::Other: break;
  }
  return QStringLiteral("other");
}

}  // namespace PlatformQuery
