#include "platform/url_opener.h"

#include <QDesktopServices>

#include "platform/base/settings.h"
#include "platform/base/target_platform.h"

namespace {

class DesktopOpener : public UrlOpener::Implementation {
 public:
  bool canLaunch(const QUrl& url) override { return UrlOpener::isOpenableScheme(url); }
  bool launch(const QUrl& url) override { return canLaunch(url) && QDesktopServices::openUrl(url); }
};

std::unique_ptr<UrlOpener::Implementation>& slot() {
  static std::unique_ptr<UrlOpener::Implementation> impl = std::make_unique<DesktopOpener>();
  return impl;
}

}  // namespace

bool UrlOpener::canLaunch(const QUrl& url) { return slot()->canLaunch(url); }
bool UrlOpener::launch(const QUrl& url) { return slot()->launch(url); }

void UrlOpener::setImplementation(std::unique_ptr<Implementation> implementation) {
  slot() = implementation ? std::move(implementation) : std::make_unique<DesktopOpener>();
}

bool UrlOpener::isOpenableScheme(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme();
  if (scheme == QLatin1String("tel")) return !url.path().isEmpty();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool UrlOpener::isAllowedRemoteLink(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  const QString host = url.host().toLower();
  return url.scheme() == QLatin1String("http") && (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"));
}

QString UrlOpener::documentAddress(const QString& address) {
  if (!PlatformQuery::isAndroid() || !address.endsWith(QLatin1String(".pdf"))) return address;
  return ModuleSettings::current().documentViewerPrefix + address;
}

bool UrlOpener::openDocument(const QString& address, Check check) {
  const QString shown = documentAddress(address);
  if (!canLaunch(QUrl(check == Check::Address ? address : shown))) return false;
  launch(QUrl(shown));
  return true;
}
