// Up and Down in a single-line edit box walk through the terms pressed before in it.
#pragma once

#include <QObject>

#include "history.h"

class QAbstractButton;
class QLineEdit;

namespace demo {

class TEditHistory : public QObject {
  Q_OBJECT

 public:
  // Lives as a child of Edit; a term is pressed by Enter in Edit or by a click of Button.
  TEditHistory(QLineEdit* Edit, QAbstractButton* Button);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Record();
  void Show(const std::optional<QString>& Entry);

  QLineEdit* FEdit;
  TTermHistory FHistory;
};

}  // namespace demo
