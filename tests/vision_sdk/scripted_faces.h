#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "ai_service/detector.h"
#include "fake_interpreter.h"

namespace vision::testing {

// A face the scripted detector reports, as fractions of the analysed picture.
struct ScriptedFace {
  double xMin, yMin, width, height;
  std::vector<Landmark> landmarks;  // six, or empty for points at the box centre
  double rawScore = 10.0;
};

// Raw detector outputs (boxes, scores) that decode to the given faces; face i sits on anchor `anchorFor(i)`.
inline std::vector<std::vector<float>> detectorOutputs(const std::vector<ScriptedFace>& faces) {
  static const std::vector<Anchor> anchors = getAnchors(Detector::anchors());
  std::vector<float> boxes(896 * 16, 0.0f);
  std::vector<float> scores(896, -10.0f);
  for (size_t i = 0; i < faces.size(); ++i) {
    const int k = static_cast<int>(37 + 97 * i) % 896;
    const Anchor& a = anchors[k];
    const ScriptedFace& f = faces[i];
    float* row = &boxes[static_cast<size_t>(k) * 16];
    row[0] = static_cast<float>((f.xMin + f.width / 2 - a.xCenter) * 256);
    row[1] = static_cast<float>((f.yMin + f.height / 2 - a.yCenter) * 256);
    row[2] = static_cast<float>(f.width * 256);
    row[3] = static_cast<float>(f.height * 256);
    for (int p = 0; p < 6; ++p) {
      const Landmark l = f.landmarks.size() == 6 ? f.landmarks[p]
                                                 : Landmark{f.xMin + f.width / 2, f.yMin + f.height / 2};
      row[4 + 2 * p] = static_cast<float>((l.x - a.xCenter) * 256);
      row[5 + 2 * p] = static_cast<float>((l.y - a.yCenter) * 256);
    }
    scores[k] = static_cast<float>(f.rawScore);
  }
  return {boxes, scores};
}

// Detector fake that answers each run with the next scripted face list (none when the script is used up).
class FaceScript {
 public:
  void push(std::vector<ScriptedFace> faces) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(faces));
  }
  std::vector<std::vector<float>> next() {
    std::lock_guard lock(mutex_);
    std::vector<ScriptedFace> faces;
    if (!queue_.empty()) {
      faces = std::move(queue_.front());
      queue_.pop_front();
    }
    return detectorOutputs(faces);
  }

  std::shared_ptr<FakeInterpreter> makeInterpreter() {
    return std::make_shared<FakeInterpreter>(std::vector<int>{1, 256, 256, 3},
                                             std::vector<std::vector<int>>{{1, 896, 16}, {1, 896, 1}},
                                             [this](const std::vector<float>&) { return next(); });
  }

 private:
  std::mutex mutex_;
  std::deque<std::vector<ScriptedFace>> queue_;
};

// A classifier fake that always answers with `scores` (changeable between runs).
class ScoreScript {
 public:
  explicit ScoreScript(int count, int side = 224) : count_(count), side_(side) {}
  void set(std::vector<float> scores) {
    std::lock_guard lock(mutex_);
    scores_ = std::move(scores);
  }
  void setOneHot(int index) {
    std::vector<float> s(count_, 0.01f);
    s[index] = 0.9f;
    set(s);
  }
  std::shared_ptr<FakeInterpreter> makeInterpreter() {
    return std::make_shared<FakeInterpreter>(std::vector<int>{1, side_, side_, 3},
                                             std::vector<std::vector<int>>{{1, count_}}, [this](const std::vector<float>&) {
                                               std::lock_guard lock(mutex_);
                                               return std::vector<std::vector<float>>{scores_};
                                             });
  }

 private:
  int count_;
  int side_;
  std::mutex mutex_;
  std::vector<float> scores_;
};

}  // namespace vision::testing
