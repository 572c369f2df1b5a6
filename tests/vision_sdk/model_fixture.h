#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <memory>

#include "ai_service/card_liveness.h"
#include "ai_service/detector.h"
#include "ai_service/face_liveness.h"
#include "ai_service/model_source.h"
#include "scripted_faces.h"

namespace vision::testing {

// Routes the SDK's model loading to scripted fakes for the length of a test.
class ScriptedModels : public ::testing::Test {
 protected:
  void SetUp() override {
    faces = std::make_shared<FaceScript>();
    faceScores = std::make_shared<ScoreScript>(5);
    cardScores = std::make_shared<ScoreScript>(26);
    detectorFake = faces->makeInterpreter();
    faceFake = faceScores->makeInterpreter();
    cardFake = cardScores->makeInterpreter();
    releases = std::make_shared<Releases>();
    ModelSource::setFactory([d = detectorFake, f = faceFake, c = cardFake, r = releases, this](
                                const QString& path, const nnrt::InterpreterOptions& options,
                                QString* error) -> std::unique_ptr<nnrt::Interpreter> {
      lastOptions = options;
      if (failLoads) {
        *error = QStringLiteral("scripted load failure");
        return nullptr;
      }
      auto counted = [r](const FakeInterpreter& fake) {
        ++r->models;
        if (fake.waitingRuns() > 0) ++r->whileRunning;
      };
      if (path == Detector::kModelPath) return std::make_unique<ForwardingInterpreter>(d, counted);
      if (path == FaceLiveness::kModelPath) return std::make_unique<ForwardingInterpreter>(f, counted);
      if (path == CardLiveness::kModelPath) return std::make_unique<ForwardingInterpreter>(c, counted);
      *error = QStringLiteral("unknown model ") + path;
      return nullptr;
    });
  }
  void TearDown() override { ModelSource::setFactory({}); }

  // Lets the pending model loads (and worker handshakes) complete.
  static void settle() { QCoreApplication::processEvents(); }

  // Interpreters the SDK has let go, and of those the ones a worker was still inside.
  struct Releases {
    std::atomic<int> models{0};
    std::atomic<int> whileRunning{0};
  };
  std::shared_ptr<Releases> releases;
  std::shared_ptr<FaceScript> faces;
  std::shared_ptr<ScoreScript> faceScores;
  std::shared_ptr<ScoreScript> cardScores;
  std::shared_ptr<FakeInterpreter> detectorFake, faceFake, cardFake;
  nnrt::InterpreterOptions lastOptions;
  bool failLoads = false;
};

}  // namespace vision::testing
