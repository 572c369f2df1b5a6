#pragma once

#include <QList>
#include <QUrl>
#include <memory>

#include "platform/url_opener.h"

// Stands in for the system's URL handler: answers the can-open check by the module's scheme
// rule (or refuses everything), and records what it was asked and what it opened.
class RecordingUrlOpener : public UrlOpener::Implementation {
 public:
  struct Record {
    bool refuseAll = false;
    QList<QUrl> checked;
    QList<QUrl> opened;
  };

  // Installs a recorder and returns its record, valid until the next setImplementation.
  static Record* install(bool refuseAll = false) {
    auto opener = std::make_unique<RecordingUrlOpener>();
    Record* record = &opener->record_;
    record->refuseAll = refuseAll;
    UrlOpener::setImplementation(std::move(opener));
    return record;
  }

  bool canLaunch(const QUrl& url) override {
    record_.checked.append(url);
    return !record_.refuseAll && UrlOpener::isOpenableScheme(url);
  }
  bool launch(const QUrl& url) override {
    if (record_.refuseAll || !UrlOpener::isOpenableScheme(url)) return false;
    record_.opened.append(url);
    return true;
  }

 private:
  Record record_;
};
