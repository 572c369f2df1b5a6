#pragma once

#include <QString>
#include <QWidget>

// Stands in for a screen that is not built yet: its route name (and mode) centred.
class PlaceholderPage : public QWidget {
  Q_OBJECT
 public:
  explicit PlaceholderPage(const QString& text, QWidget* parent = nullptr);
  QString text() const { return text_; }

 private:
  QString text_;
};

// The page of a name neither the table nor the generator knows.
class NoRoutePage : public QWidget {
  Q_OBJECT
 public:
  explicit NoRoutePage(const QString& name, QWidget* parent = nullptr);
};
