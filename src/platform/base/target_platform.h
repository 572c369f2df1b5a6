#pragma once

#include <QString>

// Which phone platform the module behaves as. The desktop build picks it at start
// (option or EKYC_PLATFORM), and tests switch it to run both phone branches.
enum class TargetPlatform { Android, iOS, Other };

namespace PlatformQuery {

TargetPlatform current();
void setCurrent(TargetPlatform platform);
bool isIOS();
bool isAndroid();

// "ios", "android" or anything else (Other); case-insensitive.
TargetPlatform parse(const QString& name);
QString name(TargetPlatform platform);

}  // namespace PlatformQuery
