#pragma once

#include <QPixmap>
#include <QString>
#include <functional>

class QObject;

// Pictures fetched by address, without headers or token, with the back-end clients' limits:
// the time-out of a request and a size cap. One transfer an address, shared by everyone
// waiting for it, which ends by its own limits whether or not anyone still waits; pictures
// fetched lately are kept in memory, so that screens rebuilt often fetch them once.
namespace NetworkPicture {

// Card pictures, icons and logos are a few hundred kilobytes at most.
constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

enum class Redirects {
  Refused,     // a redirect answer is no picture
  NoLessSafe,  // followed, but never from https to http
};

// Fetches the picture at `url` (an address without an http(s) host fetches nothing) and hands
// it to `done` on arrival, unless `receiver` is gone by then; a picture fetched lately is
// handed over at once, before this returns. Nothing is called when the picture cannot be
// fetched or read.
void fetch(const QString& url, Redirects redirects, QObject* receiver, std::function<void(const QPixmap&)> done);

// The partner's logo of the banner (EKycBanner::LogoFetch): it may sit behind a redirect
// (another host, http to https), which is followed, but never from https to http.
void fetchLogo(const QString& url, QObject* receiver, std::function<void(const QPixmap&)> done);

}  // namespace NetworkPicture
