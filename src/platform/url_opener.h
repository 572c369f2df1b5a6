#pragma once

#include <QUrl>
#include <memory>

// Opens addresses outside the module. Tests install a double of their own.
class UrlOpener {
 public:
  class Implementation {
   public:
    virtual ~Implementation() = default;
    virtual bool canLaunch(const QUrl& url) = 0;
    virtual bool launch(const QUrl& url) = 0;
  };

  UrlOpener() = delete;

  static bool canLaunch(const QUrl& url);
  static bool launch(const QUrl& url);
  // nullptr restores the default (the desktop's handler of the URL scheme).
  static void setImplementation(std::unique_ptr<Implementation> implementation);
};
