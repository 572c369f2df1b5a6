#include "apis/network_picture.h"

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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

QHash<Key, QPixmap>& cache() {
  static QHash<Key, QPixmap> pictures;
  return pictures;
}
constexpr int kCacheSize = 32;

struct Waiting {
  QPointer<QObject> receiver;
  std::function<void(const QPixmap&)> done;
};

// Transfers under way, by address, with everyone waiting for each.
QHash<Key, QList<Waiting>>& pending() {
  static QHash<Key, QList<Waiting>> transfers;
  return transfers;
}

QNetworkReply* sendGet(const QUrl& url, NetworkPicture::Redirects redirects) {
  Result<QNetworkRequest> request = ApiNetwork::makeRequest(url, {});
  if (!request.ok()) return nullptr;
  if (redirects == NetworkPicture::Redirects::NoLessSafe)
    request.value().setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  return ApiNetwork::get(request.value());
}

}  // namespace

namespace NetworkPicture {

void fetch(const QString& url, Redirects redirects, QObject* receiver, std::function<void(const QPixmap&)> done) {
  const Key key = keyOf(url, redirects);
  if (auto known = cache().constFind(key); known != cache().constEnd()) {
    done(*known);
    return;
  }
  if (auto it = pending().find(key); it != pending().end()) {
    it->append({receiver, std::move(done)});
    return;
  }
  const std::optional<QUrl> wire = ApiNetwork::wireUrl(url);
  if (!wire) return;
  QNetworkReply* reply = sendGet(*wire, redirects);
  if (!reply) return;
  pending().insert(key, {{receiver, std::move(done)}});
  ApiNetwork::Limits limits;
  limits.wholeMs = ApiTimeouts::current().requestMs;
  limits.maxAnswerBytes = kMaxBytes;
  ApiNetwork::watch(reply, limits, [key](ApiNetwork::Outcome outcome) {
    const QList<Waiting> waiting = pending().take(key);
    if (outcome.end != ApiNetwork::End::Answer || outcome.answer.statusCode != 200) return;
    QPixmap pixmap;
    if (!pixmap.loadFromData(outcome.answer.body)) return;
    if (cache().size() >= kCacheSize) cache().clear();
    cache().insert(key, pixmap);
    for (const Waiting& w : waiting)
      if (w.receiver) w.done(pixmap);
  });
}

}  // namespace NetworkPicture
