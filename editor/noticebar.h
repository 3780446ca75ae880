// NoticeBar: a notice shown as a bar inside the window, above the text, that never takes the
// keyboard focus: the text being typed keeps it while the bar shows, and no key goes to the bar.
// It closes with its close button or "Do not show this again", both by mouse only.
#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

class NoticeBar : public QFrame {
  Q_OBJECT
 public:
  explicit NoticeBar(QWidget* parent = nullptr);

  // Shows the text (plain text; its line breaks are kept) and the bar.
  void showNotice(const QString& text);
  QString text() const;
  // As tall as the text needs at the bar's width.
  QSize sizeHint() const override;

  QLabel* TextLabel;
  QToolButton* NotAgainButton;
  QToolButton* CloseButton;

 signals:
  // The bar was closed by the user; notAgain when "Do not show this again" closed it.
  void dismissed(bool notAgain);

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void followPalette();
};
