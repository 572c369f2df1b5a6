#pragma once

#include <QString>
#include <QWidget>

// The page of a name neither the table nor the generator knows.
class NoRoutePage : public QWidget {
  Q_OBJECT
 public:
  explicit NoRoutePage(const QString& name, QWidget* parent = nullptr);
};
