#include "script_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <iostream>
#include <limits>
#include <string>

#include "desktop_host.h"
#include "platform/web_view.h"
#include "platform/navigator.h"
#include "screen_audit.h"
#include "ui_driver.h"

using JsonLines::Json;
using JsonLines::utf8;

namespace {

constexpr int kDefaultTimeoutMs = 5000;
constexpr int kPollMs = 20;

QString text(const Json& command, const char* key) {
  const auto it = command.find(key);
  return it != command.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool hasText(const Json& command, const char* key) {
  const auto it = command.find(key);
  return it != command.end() && it->is_string();
}

int number(const Json& command, const char* key, int fallback) {
  const auto it = command.find(key);
  return it != command.end() && it->is_number() ? it->get<int>() : fallback;
}

}  // namespace

ScriptRunner::ScriptRunner(DesktopHost* host, QWidget* window, Navigator* navigator, QObject* parent)
    : QObject(parent), host_(host), window_(window), navigator_(navigator) {
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, [this] {
    if (condition_ && condition_()) {
      stopWaiting();
      succeed();
    }
  });
  deadline_.setSingleShot(true);
  deadline_.setTimerType(Qt::PreciseTimer);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    const QString what = waitingFor_;
    stopWaiting();
    fail(QStringLiteral("timed out waiting for ") + what);
  });
}

ScriptRunner::~ScriptRunner() {
  // A reader blocked on stdin cannot be woken; the process is ending anyway.
  if (reader_.joinable()) reader_.detach();
}

bool ScriptRunner::start(const QString& source, QString* error) {
  if (source == QLatin1String("-")) {
    QPointer<ScriptRunner> self(this);
    reader_ = std::thread([self] {
      std::string line;
      while (std::getline(std::cin, line)) {
        const QString text = QString::fromStdString(line);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, text] {
          if (self) self->addLine(text);
        });
      }
      QMetaObject::invokeMethod(QCoreApplication::instance(), [self] {
        if (self) self->endOfInput();
      });
    });
    return true;
  }
  QFile file(source);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("Cannot read script ") + source + QStringLiteral(": ") + file.errorString();
    return false;
  }
  startWithLines(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')));
  return true;
}

void ScriptRunner::startWithLines(const QStringList& lines) {
  for (const QString& line : lines) addLine(line);
  endOfInput();
}

void ScriptRunner::addLine(const QString& line) {
  ++lineCount_;
  const QString trimmed = line.trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) return;
  pending_.emplace_back(lineCount_, trimmed);
  if (!busy_) QTimer::singleShot(0, this, &ScriptRunner::runNext);
}

void ScriptRunner::endOfInput() {
  inputEnded_ = true;
  if (!busy_) QTimer::singleShot(0, this, &ScriptRunner::runNext);
}

void ScriptRunner::runNext() {
  if (busy_ || done_) return;
  if (pending_.empty()) {
    if (inputEnded_) {
      done_ = true;
      emit finished(0);
    }
    return;
  }
  auto [lineNumber, line] = pending_.front();
  pending_.pop_front();
  currentLine_ = lineNumber;
  currentCmd_.clear();
  busy_ = true;
  Json command;
  try {
    command = Json::parse(line.toStdString());
  } catch (const Json::exception& e) {
    fail(QStringLiteral("not a JSON object: ") + QString::fromUtf8(e.what()));
    return;
  }
  if (!command.is_object() || !hasText(command, "cmd")) {
    fail(QStringLiteral("a command is a JSON object with a text member \"cmd\""));
    return;
  }
  currentCmd_ = text(command, "cmd");
  run(command);
}

void ScriptRunner::run(const Json& command) {
  const QString cmd = currentCmd_;

  if (cmd == QLatin1String("config")) {
    QString message;
    if (const auto json = command.find("json"); json != command.end()) {
      // A text goes as it is (to send broken messages); anything else is serialised.
      message = json->is_string() ? QString::fromStdString(json->get<std::string>()) : QString::fromStdString(json->dump());
    } else if (hasText(command, "file")) {
      QFile file(text(command, "file"));
      if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read ") + file.fileName());
      message = host_->configFromFileText(QString::fromUtf8(file.readAll()));
    } else {
      return fail(QStringLiteral("config needs \"json\" or \"file\""));
    }
    // A refused message is an answer, not a script failure: the script checks the output.
    host_->sendConfig(message, [this](bool) { succeed(); });
    return;
  }

  if (cmd == QLatin1String("tap") || cmd == QLatin1String("type")) {
    const QString name = text(command, "name");
    if (name.isEmpty()) return fail(cmd + QStringLiteral(" needs \"name\""));
    QWidget* widget = UiDriver::findVisible(window_, name);
    if (!widget) return fail(QStringLiteral("no visible widget named ") + name);
    if (cmd == QLatin1String("tap")) {
      tap(name, widget);
    } else {
      if (!hasText(command, "text")) return fail(QStringLiteral("type needs \"text\""));
      UiDriver::type(widget, text(command, "text"));
    }
    // Let the click's consequences (a page change) happen before the next command.
    QTimer::singleShot(0, this, &ScriptRunner::succeed);
    return;
  }

  if (cmd == QLatin1String("link")) {
    // The link of a rich-text label, which no click at the label's centre reliably hits.
    const QString name = text(command, "name");
    const QString href = text(command, "href");
    if (name.isEmpty() || href.isEmpty()) return fail(QStringLiteral("link needs \"name\" and \"href\""));
    auto* label = qobject_cast<QLabel*>(UiDriver::findVisible(window_, name));
    if (!label) return fail(QStringLiteral("no visible label named ") + name);
    if (!label->text().contains(QStringLiteral("href=\"") + href.toHtmlEscaped() + QLatin1Char('"')))
      return fail(name + QStringLiteral(" has no link to ") + href);
    // Under a dialog or a sheet the finger meets what covers the label, not the link.
    UiDriver::scrollIntoView(label);
    if (UiDriver::isReachable(label))
      emit label->linkActivated(href);
    else
      tap(name, label);
    QTimer::singleShot(0, this, &ScriptRunner::succeed);
    return;
  }

  if (cmd == QLatin1String("wait")) {
    const int timeoutMs = number(command, "timeout_ms", kDefaultTimeoutMs);
    if (hasText(command, "route")) {
      const QString route = text(command, "route");
      return waitFor([this, route] { return navigator_ && navigator_->topRouteName() == route; }, timeoutMs,
                     QStringLiteral("route ") + route);
    }
    if (hasText(command, "text")) {
      const QString wanted = text(command, "text");
      return waitFor([this, wanted] { return UiDriver::showsText(window_, wanted); }, timeoutMs,
                     QStringLiteral("text \"") + wanted + QLatin1Char('"'));
    }
    if (hasText(command, "visible")) {
      const QString name = text(command, "visible");
      return waitFor([this, name] { return UiDriver::findVisible(window_, name) != nullptr; }, timeoutMs,
                     QStringLiteral("a visible widget named ") + name);
    }
    return fail(QStringLiteral("wait needs \"route\", \"text\" or \"visible\""));
  }

  if (cmd == QLatin1String("key")) {
    const std::optional<Qt::Key> key = UiDriver::keyNamed(text(command, "key"));
    if (!key) return fail(QStringLiteral("key needs \"key\": Backspace, Enter or Escape"));
    QWidget* widget = nullptr;
    if (hasText(command, "name")) {
      widget = UiDriver::findVisible(window_, text(command, "name"));
      if (!widget) return fail(QStringLiteral("no visible widget named ") + text(command, "name"));
    }
    for (int i = qMax(1, number(command, "times", 1)); i > 0; --i) UiDriver::pressKey(widget, window_, *key);
    QTimer::singleShot(0, this, &ScriptRunner::succeed);
    return;
  }

  if (cmd == QLatin1String("paste")) {
    const QString name = text(command, "name");
    if (name.isEmpty() || !hasText(command, "text")) return fail(QStringLiteral("paste needs \"name\" and \"text\""));
    QWidget* widget = UiDriver::findVisible(window_, name);
    if (!widget) return fail(QStringLiteral("no visible widget named ") + name);
    UiDriver::paste(widget, text(command, "text"));
    QTimer::singleShot(0, this, &ScriptRunner::succeed);
    return;
  }

  if (cmd == QLatin1String("back")) {
    // The phone's own back action (Android's back button), not a back icon of a screen.
    if (!navigator_) return fail(QStringLiteral("the module's page stack is gone"));
    navigator_->back();
    QTimer::singleShot(0, this, &ScriptRunner::succeed);
    return;
  }

  if (cmd == QLatin1String("screenshot")) {
    const QString path = text(command, "path");
    if (path.isEmpty()) return fail(QStringLiteral("screenshot needs \"path\""));
    if (!window_) return fail(QStringLiteral("the window is gone"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!WebView::grabWithPages(window_).save(path)) return fail(QStringLiteral("cannot write ") + path);
    if (auditScreenshots_)
      if (const QStringList found = ScreenAudit::findings(window_); !found.isEmpty())
        return fail(path + QStringLiteral(" shows what it must not: ") + found.join(QStringLiteral("; ")));
    return succeed();
  }

  if (cmd == QLatin1String("sleep")) {
    QTimer::singleShot(qMax(0, number(command, "ms", 0)), this, &ScriptRunner::succeed);
    return;
  }

  if (cmd == QLatin1String("host_reply")) {
    const QString channel = text(command, "channel");
    if (channel.isEmpty() || !hasText(command, "value"))
      return fail(QStringLiteral("host_reply needs \"channel\" and \"value\""));
    host_->setReply(channel, text(command, "method"), DesktopHost::Reply::fromName(text(command, "value")));
    return succeed();
  }

  if (cmd == QLatin1String("quit")) {
    done_ = true;
    stopWaiting();
    emit finished(0);
    return;
  }

  if (const auto extra = extraCommands_.constFind(cmd); extra != extraCommands_.constEnd()) {
    const QString error = (*extra)(command);
    return error.isEmpty() ? succeed() : fail(error);
  }

  fail(QStringLiteral("unknown command ") + cmd);
}

void ScriptRunner::addCommand(const QString& name, ExtraCommand handler) { extraCommands_.insert(name, std::move(handler)); }

void ScriptRunner::succeed() {
  if (done_) return;
  busy_ = false;
  runNext();
}

void ScriptRunner::tap(const QString& name, QWidget* widget) {
  UiDriver::scrollIntoView(widget);
  if (!UiDriver::isReachable(widget)) {
    // Named after the nearest named widget of what took the tap (a toast, a dialog, the veil).
    QWidget* by = UiDriver::tapTarget(widget);
    while (by->objectName().isEmpty() && by->parentWidget()) by = by->parentWidget();
    Json line;
    line["type"] = "tap_covered";
    line["line"] = currentLine_;
    line["name"] = utf8(name);
    line["by"] = utf8(by->objectName().isEmpty() ? QString::fromLatin1(by->metaObject()->className()) : by->objectName());
    JsonLines::print(line);
  }
  UiDriver::tap(widget);
}

void ScriptRunner::fail(const QString& error) {
  if (done_) return;
  done_ = true;
  Json line;
  line["type"] = "script_error";
  line["line"] = currentLine_;
  line["cmd"] = currentCmd_.isEmpty() ? Json(nullptr) : Json(utf8(currentCmd_));
  line["error"] = utf8(error);
  JsonLines::print(line);
  emit finished(1);
}

int ScriptRunner::waitLimitMs(int timeoutMs) const {
  const double ms = qMax(0, timeoutMs) * qMax(1.0, 1.0 / clockScale_);
  return static_cast<int>(qMin<double>(ms, std::numeric_limits<int>::max()));
}

void ScriptRunner::waitFor(std::function<bool()> condition, int timeoutMs, const QString& what) {
  if (condition()) return succeed();
  condition_ = std::move(condition);
  waitingFor_ = what;
  poll_.start();
  deadline_.start(waitLimitMs(timeoutMs));
}

void ScriptRunner::stopWaiting() {
  poll_.stop();
  deadline_.stop();
  condition_ = nullptr;
}
