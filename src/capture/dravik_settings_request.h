#pragma once

#include <QString>
#include <QVariant>

#include "helpers/app_config.h"
#include "platform/base/result.h"
#include "platform/method_channel.h"

// The front card screen asks the host for the Dravik base URL and credentials ("set_config" on
// channel "init_channel"). Neither credential ever reaches the log: not in the result line,
// not in the text of a reading failure.
namespace DravikSettingsRequest {

struct Settings {
  AppConfig::Text dravikUrl, dravikTokenKey, dravikXCsrfToken;
};

// The three members of the reply; absent or null members are unset. Fails when the reply is
// no text, no JSON, no object, or a member is neither a text nor null; the error text never
// quotes the reply.
Result<Settings> read(const QVariant& reply);

// The reply as the "SET-CONFIG result " line shows it: an object with the credentials masked,
// anything else only by its size.
QString logText(const ChannelReply& reply);

// Sends the request without waiting; a readable answer replaces the three stored values
// through AppConfig::setConfigDravik, anything else leaves them as they were.
void getConfig();

}  // namespace DravikSettingsRequest
