#pragma once

#include <QWidget>
#include <functional>

class EKycECorvaneButtons;
class QLabel;

// The premium block at the top of screen 4.2: the tier toggle and, while the step-four state
// holds the premium tier, the conditions of the premium segment with a link to its page.
// It reads the tier when the screen redraws it (refresh), and the toggle shows that tier too:
// what the toggle shows is what the page offers and the request asks for.
class EKycCorvaneInfo : public QWidget {
  Q_OBJECT
 public:
  explicit EKycCorvaneInfo(std::function<void(int index)> onChanged, QWidget* parent = nullptr);

  void refresh();
  // The premium conditions page, outside the module; a toast when it cannot be opened.
  void openSupportLink();

  EKycECorvaneButtons* toggle() const { return toggle_; }
  bool isPremiumInformationShown() const;
  QLabel* conditionsLink() const { return link_; }

  struct Condition {
    const char* title;
    const char* value;
    const char* unit;
  };
  static const Condition kConditions[4];

 private:
  EKycECorvaneButtons* toggle_;
  QWidget* information_;
  QLabel* link_;
};
