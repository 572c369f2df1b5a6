#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// Ordered header list: raw headers go out in this order.
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// What every request and upload of the back-end clients delivers.
struct HttpAnswer {
  int statusCode = 0;
  HeaderList headers;
  QByteArray body;
};
