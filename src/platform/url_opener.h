#pragma once

#include <QString>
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

  // The schemes the module hands on: web pages and phone numbers (http, https, tel).
  static bool isOpenableScheme(const QUrl& url);

  // An address taken from a back-end answer may be opened only over https; plain http only
  // on this machine (127.0.0.1, localhost), where the simulated back end runs.
  static bool isAllowedRemoteLink(const QUrl& url);

  // On Android a ".pdf" address goes through the online document viewer (the setting's
  // prefix followed by the address unchanged); elsewhere, and for other addresses, it stays.
  static QString documentAddress(const QString& address);

  // Which address the can-open check is asked about.
  enum class Check { Address, ShownAddress };
  // Opens a document link the way the screens do: asks whether the address (or the address as
  // shown, after the viewer prefix) can be opened, then opens the shown address. False when
  // it cannot be opened; nothing is opened then.
  static bool openDocument(const QString& address, Check check = Check::Address);
};
