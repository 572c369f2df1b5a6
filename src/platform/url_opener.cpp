#include "platform/url_opener.h"

#include <QDesktopServices>

namespace {

class DesktopOpener : public UrlOpener::Implementation {
 public:
  bool canLaunch(const QUrl& url) override { return url.isValid() && !url.scheme().isEmpty(); }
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
