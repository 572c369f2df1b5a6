#include "platform/web_engine_flags.h"

#include <QList>

namespace WebEngineFlags {

namespace {

const QByteArray kDisableFeatures = "--disable-blink-features=";
const QByteArray kDisabled = "SharedWorker,WebTransport";
const QByteArray kPeerPolicy = "--force-webrtc-ip-handling-policy=";
// UDP only through a proxy: without one, none at all.
const QByteArray kNoPlainUdp = "disable_non_proxied_udp";

}  // namespace

QByteArray merged(const QByteArray& existing) {
  // The engine reads the last of a repeated switch: every list given is joined into one.
  QList<QByteArray> flags;
  QList<QByteArray> features;
  for (const QByteArray& flag : existing.split(' ')) {
    if (flag.isEmpty() || flag.startsWith(kPeerPolicy)) continue;
    if (!flag.startsWith(kDisableFeatures)) {
      flags.append(flag);
      continue;
    }
    for (const QByteArray& feature : flag.mid(kDisableFeatures.size()).split(','))
      if (!feature.isEmpty() && !features.contains(feature)) features.append(feature);
  }
  for (const QByteArray& feature : kDisabled.split(','))
    if (!features.contains(feature)) features.append(feature);
  flags.append(kDisableFeatures + features.join(','));
  flags.append(kPeerPolicy + kNoPlainUdp);
  return flags.join(' ');
}

void applyBeforeEngineStarts() {
  static const bool applied = [] {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", merged(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
    return true;
  }();
  (void)applied;
}

}  // namespace WebEngineFlags
