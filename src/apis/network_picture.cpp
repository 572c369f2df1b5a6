#include "apis/network_picture.h"

#include <QCache>
#include <QHash>
#include <QList>
#include <QImage>
#include <QPointer>
#include <utility>

#include "apis/api_network.h"
#include "apis/api_timeouts.h"

namespace {

// An address fetched both ways is two pictures: a redirect may be one's and not the other's.
using Key = std::pair<QString, bool>;

Key keyOf(const QString& url, NetworkPicture::Redirects redirects) {
  return {url, redirects == NetworkPicture::Redirects::NoLessSafe};
}

// The pictures fetched last; when it is full the one least recently used goes, so that those
// on screen stay and a page built again shows them without fetching them again.
constexpr int kCacheSize = 32;
QCache<Key, QPixmap>& cache() {
  static QCache<Key, QPixmap> pictures(kCacheSize);
  return pictures;
}

struct Waiting {
  QPointer<QObject> receiver;
  std::function<void(const QPixmap&)> done;
};

// Transfers under way, by address, with everyone waiting for each.
QHash<Key, QList<Waiting>>& pending() {
  static QHash<Key, QList<Waiting>> transfers;
  return transfers;
}

// A redirect answer's next address, as a browser would follow it; nothing when it is none or
// not to be followed.
std::optional<QUrl> redirectTarget(const QUrl& from, const HttpAnswer& answer, NetworkPicture::Redirects redirects) {
  const int status = answer.statusCode;
  if (redirects != NetworkPicture::Redirects::NoLessSafe ||
      (status != 301 && status != 302 && status != 303 && status != 307 && status != 308))
    return std::nullopt;
  QByteArray location;
  for (const auto& [name, value] : answer.headers)
    if (name.compare("Location", Qt::CaseInsensitive) == 0) location = value;
  if (location.isEmpty()) return std::nullopt;
  const QUrl next = from.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
  if (from.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https")) return std::nullopt;
  return ApiNetwork::wireUrl(QString::fromUtf8(next.toEncoded()));
}

// Redirects followed for one picture at most.
constexpr int kMaxRedirects = 5;

void get(const Key& key, const QUrl& url, NetworkPicture::Redirects redirects, int redirectsLeft) {
  ApiNetwork::Limits limits;
  limits.wholeMs = ApiTimeouts::current().requestMs;
  limits.maxAnswerBytes = NetworkPicture::kMaxBytes;
  // The picture is decoded away from the UI thread.
  std::function<QImage(ApiNetwork::Outcome&)> decode = [](ApiNetwork::Outcome& outcome) {
    if (outcome.end == ApiNetwork::End::Answer && outcome.answer.statusCode == 200) return QImage::fromData(outcome.answer.body);
    return QImage();
  };
  const auto sent = ApiNetwork::send<QImage>(url, {}, std::nullopt, limits, std::move(decode),
                                             [key, url, redirects, redirectsLeft](ApiNetwork::Outcome outcome,
                                                                                  std::optional<QImage> image) {
    if (outcome.end == ApiNetwork::End::Answer && redirectsLeft > 0) {
      if (const std::optional<QUrl> next = redirectTarget(url, outcome.answer, redirects))
        return get(key, *next, redirects, redirectsLeft - 1);
    }
    const QList<Waiting> waiting = pending().take(key);
    if (!image || image->isNull()) return;
    const QPixmap pixmap = QPixmap::fromImage(*image);
    cache().insert(key, new QPixmap(pixmap));
    for (const Waiting& w : waiting)
      if (w.receiver) w.done(pixmap);
  });
  if (!sent.ok()) pending().remove(key);
}

}  // namespace

namespace NetworkPicture {

void fetch(const QString& url, Redirects redirects, QObject* receiver, std::function<void(const QPixmap&)> done) {
  const Key key = keyOf(url, redirects);
  if (const QPixmap* known = cache().object(key)) {
    const QPixmap picture = *known;  // `done` may fetch others, which can push this one out
    done(picture);
    return;
  }
  if (auto it = pending().find(key); it != pending().end()) {
    it->append({receiver, std::move(done)});
    return;
  }
  const std::optional<QUrl> wire = ApiNetwork::wireUrl(url);
  if (!wire) return;
  pending().insert(key, {{receiver, std::move(done)}});
  get(key, *wire, redirects, kMaxRedirects);
}

void fetchLogo(const QString& url, QObject* receiver, std::function<void(const QPixmap&)> done) {
  fetch(url, Redirects::NoLessSafe, receiver, std::move(done));
}

}  // namespace NetworkPicture
