#pragma once

#include <QString>

#include "apis/models/json_reader.h"

// The members the module reads of a Dravik parse answer. A missing or null member takes its
// default (an answer without "statusCode" counts as accepted); a member of another JSON kind
// fails the whole reading. Other members are ignored here; the host receives them all.
struct DravikParseAnswer {
  QString errorType;
  QString errorDetail;
  qint64 statusCode = 0;
  QString statusMessage;
  QString statusMessageKey;
  QString cifNo;

  // 0: the back end accepted and read the picture.
  bool isAccepted() const { return statusCode == 0; }

  static DravikParseAnswer read(const Json& object);
  Json toJson() const;
};
