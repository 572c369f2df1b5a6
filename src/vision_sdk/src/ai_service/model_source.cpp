#include "ai_service/model_source.h"

#include <QFile>
#include <QFileInfo>
#include <mutex>

#include "platform/base/assets.h"
#include "utils/sdk_process.h"

namespace vision::ModelSource {

namespace {
struct State {
  std::mutex mutex;
  QString directory;
  Factory factory;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

void setDirectory(const QString& dir) {
  std::lock_guard lock(state().mutex);
  state().directory = dir;
}

QString directory() {
  std::lock_guard lock(state().mutex);
  return state().directory;
}

void setFactory(Factory factory) {
  std::lock_guard lock(state().mutex);
  state().factory = std::move(factory);
}

bool readModel(const QString& modelPath, std::vector<uint8_t>* bytes, QString* error) {
  const QString dir = directory();
  QByteArray data;
  if (!dir.isEmpty()) {
    const QString file = dir + QLatin1Char('/') + QFileInfo(modelPath).fileName();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
      if (error) *error = QStringLiteral("Unable to load asset: ") + file;
      return false;
    }
    data = f.readAll();
  } else {
    const QString key = QStringLiteral("assets/") + modelPath;
    const auto loaded = Assets::load(key);
    if (!loaded) {
      if (error) *error = QStringLiteral("Unable to load asset: ") + key;
      return false;
    }
    data = *loaded;
  }
  bytes->assign(data.cbegin(), data.cend());
  return true;
}

namespace {
std::unique_ptr<nnrt::Interpreter> defaultCreate(const QString& modelPath, const nnrt::InterpreterOptions& options,
                                                 QString* error) {
  std::vector<uint8_t> bytes;
  if (!readModel(modelPath, &bytes, error)) return nullptr;
  std::string reason;
  auto interpreter = nnrt::Interpreter::create(std::move(bytes), options, &reason);
  if (!interpreter && error) *error = QString::fromStdString(reason);
  return interpreter;
}
}  // namespace

std::unique_ptr<nnrt::Interpreter> makeInterpreter(const QString& modelPath, const nnrt::InterpreterOptions& options,
                                                   QString* error) {
  Factory factory;
  {
    std::lock_guard lock(state().mutex);
    factory = state().factory;
  }
  QString reason;
  std::unique_ptr<nnrt::Interpreter> interpreter =
      factory ? factory(modelPath, options, &reason) : defaultCreate(modelPath, options, &reason);
  if (interpreter) {
    std::string allocError;
    if (!interpreter->allocateTensors(&allocError)) {
      reason = QString::fromStdString(allocError);
      interpreter.reset();
    }
  }
  if (!interpreter && error) *error = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
  return interpreter;
}

nnrt::Interpreter* createInterpreter(const QString& modelPath, const nnrt::InterpreterOptions& options,
                                     QString* error) {
  std::unique_ptr<nnrt::Interpreter> interpreter = makeInterpreter(modelPath, options, error);
  return interpreter ? SdkProcess::instance().keepInterpreter(std::move(interpreter)) : nullptr;
}

}  // namespace vision::ModelSource
